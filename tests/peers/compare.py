"""Compares the shipped calendars with the peers that cover them.

    compare.py --tool TALLYCAL [--calendars DIR] [--node-modules DIR] [CODE ...]
        For each calendar DIR/CODE.toml (every one in DIR without CODE) and each
        peer its DIR/CODE.peers.toml names, compares year by year, over the years
        of the calendar that the peer covers, which days are working days. Prints
        each difference the file does not list as a [[difference]] block to paste
        (class and reason "TODO"), each listed date that no longer differs
        ("stale"), and a summary line per calendar and peer. Exit status 1 if
        there is any unlisted or stale difference, 2 on a usage error, a calendar
        the tool refuses or a peer that cannot be loaded.

    compare.py --docs [--check] [--calendars DIR] PAGE
        Writes the catalogue table (code, name, years, as-of date, the listed
        differences per peer by class) between the markers of PAGE; with --check
        writes nothing and exits 1 when the table is not the one it would write.

Our working days come from `TALLYCAL calendar expand` (one run per calendar; a
calendar with working hours, which expand refuses, is expanded from a copy of its
source without them, as the hours change no day): a day is working when it is on one of the calendar's workdays and not one of its
holidays, or when it is one of its make-up days. A peer's day is working when it
is on one of our calendar's workdays and not one of the peer's holidays (for
QuantLib, when isBusinessDay says so). On our rest days only our make-up days are
compared, so a peer's holiday on our weekend is no difference.

The peers: python3-workalendar (a class path), python3-holidays
(holidays.CountryHoliday with prov and state), quantlib-python (an expression of
module QuantLib's names) and npm's date-holidays (country[.state[.region]], run
once for all calendars by npm/holidays.js beside this file, from --node-modules,
else TALLYCAL_PEERS_NPM, else BUILD/peers-npm/node_modules for the tool
BUILD/tools/tallycal, where CTest's peers.npm installs it). A peer that cannot be
loaded is an error, never a skip; so is a calendar without its .peers.toml.
"""

import argparse
import collections
import datetime
import importlib
import json
import os
import re
import subprocess
import sys
import tempfile
import tomllib

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = ("workalendar", "holidays", "quantlib", "date-holidays")
CLASSES = ("peer-omits-one-off", "peer-out-of-date", "peer-bug", "ambiguity")
WEEKDAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
QUANTLIB_YEARS = (1901, 2199)
BEGIN = "<!-- catalogue: begin (written by tests/peers/compare.py --docs) -->"
END = "<!-- catalogue: end -->"


class Failure(Exception):
    """A calendar or peer that cannot be compared at all (exit 2)."""


def read_toml(path):
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError) as e:
        raise Failure("%s: %s" % (path, e))


def codes_in(folder):
    return sorted(name[:-5] for name in os.listdir(folder)
                  if name.endswith(".toml") and not name.endswith(".peers.toml"))


def holiday_sets(folder, source, seen=()):
    """The holiday sets a source can use: its own and those of the shipped
    calendars it names with `shipped = [...]`."""
    sets = {}
    for code in source.get("shipped", []):
        if code not in seen:
            sets.update(holiday_sets(folder, read_toml(os.path.join(folder, code + ".toml")),
                                     seen + (code,)))
    sets.update(source.get("holidays", {}))
    return sets


class Calendar:
    """A shipped calendar as its source describes it: code, name, years (those
    that every set it uses covers), as-of date."""

    def __init__(self, folder, code):
        self.code = code
        self.path = os.path.join(folder, code + ".toml")
        source = read_toml(self.path)
        entries = [c for c in source.get("calendar", []) if c.get("code") == code]
        if len(entries) != 1:
            raise Failure("%s: no [[calendar]] with code = %r" % (self.path, code))
        entry = entries[0]
        self.name = entry.get("name", "")
        sets = holiday_sets(folder, source)
        years = []
        for name in entry.get("use", []):
            if name not in sets:
                raise Failure("%s: calendar %s uses %r, which no set names" % (self.path, code, name))
            if "years" in sets[name]:
                years.append(sets[name]["years"])
        if not years:
            raise Failure("%s: calendar %s uses no set with years" % (self.path, code))
        self.years = (max(y[0] for y in years), min(y[1] for y in years))
        self.as_of = source.get("about", {}).get("as_of")
        self.peers_path = os.path.join(folder, code + ".peers.toml")
        self.peers = read_toml(self.peers_path) if os.path.exists(self.peers_path) else {}


HOURS_KEYS = ("timezone", "hours", "hours_on", "special_hours", "hours_until")


def without_hours(path):
    """The text of the source at `path` without the working-hours keys of its
    [[calendar]] tables; None when it has none. Each key's value is cut to where
    its brackets close, and the result must read as the source less those keys."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    kept, depth, in_calendar, cut = [], 0, False, False
    key = re.compile(r"\s*(%s)\s*=" % "|".join(HOURS_KEYS))
    for line in lines:
        code = re.sub(r'"[^"]*"', '""', line).partition("#")[0]
        if depth == 0:
            if re.match(r"\s*\[", code) and "=" not in code:
                in_calendar = code.strip() == "[[calendar]]"
            if not (in_calendar and key.match(code)):
                kept.append(line)
                continue
            cut = True
        depth += code.count("[") + code.count("{") - code.count("]") - code.count("}")
    if not cut:
        return None
    text = "".join(kept)
    expected = read_toml(path)
    for entry in expected.get("calendar", []):
        for k in HOURS_KEYS:
            entry.pop(k, None)
    if tomllib.loads(text) != expected:
        raise Failure("%s: the source without its working hours does not read as the rest" % path)
    return text


def working_days(tool, calendar):
    """Our calendar from `calendar expand`: (workdays as weekday numbers,
    holidays, make-up days, names by date)."""
    env = dict(os.environ, TALLYCAL_CALENDARS=os.path.dirname(calendar.path))
    days_only = without_hours(calendar.path)
    with tempfile.TemporaryDirectory() as folder:
        path = calendar.path
        if days_only is not None:
            path = os.path.join(folder, os.path.basename(calendar.path))
            with open(path, "w", encoding="utf-8") as f:
                f.write(days_only)
        run = subprocess.run([tool, "calendar", "expand", path], capture_output=True,
                             text=True, env=env)
    if run.returncode != 0:
        raise Failure("%s calendar expand %s: exit %d\n%s" %
                      (tool, calendar.path, run.returncode, run.stderr))
    expanded = tomllib.loads(run.stdout)
    entries = [c for c in expanded.get("calendar", []) if c.get("code") == calendar.code]
    if len(entries) != 1:
        raise Failure("%s calendar expand %s: no calendar %s" % (tool, calendar.path, calendar.code))
    entry = entries[0]
    names = {}
    for line in run.stdout.splitlines():
        text, _, comment = line.partition("#")
        text = text.strip().strip(",{} ").replace("date = ", "")
        if comment and len(text) >= 10:
            names.setdefault(text[:10], comment.strip())

    def dates(key):
        found = set()
        for item in entry.get(key, []):
            found.add(item["date"] if isinstance(item, dict) else item)
        return found

    workdays = {WEEKDAYS.index(d) for d in entry.get("workdays", WEEKDAYS[:5])}
    return workdays, dates("holidays"), dates("make_up_days"), names


def module(name, package):
    """A peer's module; a missing one is an error (exit 2), never a skip."""
    try:
        return importlib.import_module(name)
    except ImportError as e:
        raise Failure("peer module %s cannot be imported (Debian package %s): %s" %
                      (name, package, e))


class Peer:
    """One peer calendar: holidays(year) gives its days off in a year (None
    when it does not cover the year); QuantLib answers is_working_day itself."""

    def __init__(self, kind, table, where):
        self.kind, self.table, self.where = kind, table, where
        if "calendar" not in table:
            raise Failure("%s: [peers.%s] has no calendar" % (where, kind))
        self.calendar = table["calendar"]
        self.dates = {}  # date-holidays: year -> set of dates, filled by run_node
        self.cache = {}
        if kind == "workalendar":
            module("workalendar", "python3-workalendar")
            errors = importlib.import_module("workalendar.exceptions")
            self.calendar_errors = (errors.CalendarError, NotImplementedError,
                                    KeyError, ValueError)
            path, _, cls = self.calendar.rpartition(".")
            try:
                self.peer = getattr(importlib.import_module(path), cls)()
            except (ImportError, AttributeError, ValueError) as e:
                raise Failure("%s: workalendar calendar %s: %s" % (where, self.calendar, e))
        elif kind == "holidays":
            holidays = module("holidays", "python3-holidays")
            try:
                self.peer = holidays.CountryHoliday(self.calendar, prov=table.get("prov"),
                                                    state=table.get("state"))
            except (KeyError, NotImplementedError) as e:
                raise Failure("%s: holidays country %s: %s" % (where, self.calendar, e))
            # The peer takes any prov or state and then leaves their days out.
            for key, known in (("prov", "PROVINCES"), ("state", "STATES")):
                if key in table and table[key] not in getattr(self.peer, known, ()):
                    raise Failure("%s: holidays country %s has no %s %r" %
                                  (where, self.calendar, key, table[key]))
        elif kind == "quantlib":
            QuantLib = module("QuantLib", "quantlib-python")
            try:
                self.peer = eval(self.calendar, {"__builtins__": {}}, vars(QuantLib))
            except Exception as e:  # an expression of the file: any error is the file's
                raise Failure("%s: quantlib calendar %s: %s" % (where, self.calendar, e))
            self.ql = QuantLib
        elif kind == "date-holidays":
            self.types = table.get("types", ["public", "bank"])
        else:
            raise Failure("%s: unknown peer %r (known: %s)" % (where, kind, ", ".join(PEERS)))

    def holidays(self, year):
        if year not in self.cache:
            self.cache[year] = self.compute(year)
        return self.cache[year]

    def compute(self, year):
        if self.kind == "workalendar":
            try:
                return {d for d, _ in self.peer.holidays(year)}
            except self.calendar_errors:  # the errors it gives for a year it lacks
                return None
        if self.kind == "holidays":
            self.peer.get(datetime.date(year, 1, 1))  # fills in the year
            return {d for d in self.peer if d.year == year}
        if self.kind == "date-holidays":
            return self.dates.get(year)
        return None

    def covers(self, year):
        if self.kind == "quantlib":
            return QUANTLIB_YEARS[0] <= year <= QUANTLIB_YEARS[1]
        return self.holidays(year) is not None

    def works_rest_day(self, day):
        """On one of our rest days: does the peer work it (a make-up day)?"""
        if self.kind == "workalendar":
            return self.peer.is_working_day(day)
        return self.is_working_day(day) if self.kind == "quantlib" else False

    def is_working_day(self, day):
        qd = self.ql.Date(day.day, day.month, day.year)
        return self.peer.isBusinessDay(qd)


def run_node(jobs, node_modules):
    """One node run for every date-holidays peer of the run."""
    if not jobs:
        return
    if not os.path.isdir(os.path.join(node_modules, "date-holidays")):
        raise Failure("no date-holidays in %s: install it with `ctest -R peers.npm` (npm ci of "
                      "tests/peers/npm) or name its node_modules with --node-modules" % node_modules)
    queries = [{"calendar": p.calendar, "types": p.types, "from": y[0], "to": y[1]} for p, y in jobs]
    try:
        run = subprocess.run(["node", os.path.join(HERE, "npm", "holidays.js"), node_modules],
                             input=json.dumps(queries), capture_output=True, text=True)
    except OSError as e:
        raise Failure("node: %s" % e)
    if run.returncode != 0:
        raise Failure("date-holidays (node_modules %s): exit %d\n%s" %
                      (node_modules, run.returncode, run.stderr))
    for (peer, _), answer in zip(jobs, json.loads(run.stdout)):
        if "error" in answer:
            raise Failure("%s: date-holidays calendar %s: %s" % (peer.where, peer.calendar,
                                                                 answer["error"]))
        peer.dates = {int(y): {datetime.date.fromisoformat(d) for d in days}
                      for y, days in answer["years"].items()}


def differences(calendar, ours, peer):
    """{date: "holiday"|"working"} (what we have on the days the two disagree)
    and the number of years compared."""
    workdays, holidays, make_up, _ = ours
    found, years = {}, 0
    for year in range(calendar.years[0], calendar.years[1] + 1):
        if not peer.covers(year):
            continue
        years += 1
        theirs = peer.holidays(year)
        day = datetime.date(year, 1, 1)
        while day.year == year:
            on_workday = day.weekday() in workdays
            we_work = day in make_up or (on_workday and day not in holidays)
            if on_workday or we_work:
                if peer.kind == "quantlib":
                    they_work = peer.is_working_day(day)
                elif on_workday:
                    they_work = day not in theirs
                else:
                    they_work = peer.works_rest_day(day)
                if we_work != they_work:
                    found[day] = "working" if we_work else "holiday"
            day += datetime.timedelta(days=1)
    return found, years


def listed(calendar):
    """The file's [[difference]] entries: {peer: {date: (ours, class)}}."""
    entries = collections.defaultdict(dict)
    for i, entry in enumerate(calendar.peers.get("difference", [])):
        where = "%s: [[difference]] %d" % (calendar.peers_path, i + 1)
        peer = entry.get("peer")
        if peer not in calendar.peers.get("peers", {}):
            raise Failure("%s: peer %r is not one of the file's [peers.NAME]" % (where, peer))
        if entry.get("ours") not in ("holiday", "working"):
            raise Failure("%s: ours must be \"holiday\" or \"working\"" % where)
        if entry.get("class") not in CLASSES:
            raise Failure("%s: class must be one of %s" % (where, ", ".join(CLASSES)))
        if not entry.get("reason"):
            raise Failure("%s: no reason" % where)
        dates = entry.get("dates", [])
        if not dates or not all(isinstance(d, datetime.date) for d in dates):
            raise Failure("%s: dates must be a list of one or more dates" % where)
        for d in dates:
            if d in entries[peer]:
                raise Failure("%s: %s is listed twice for %s" % (where, d, peer))
            entries[peer][d] = (entry["ours"], entry["class"])
    return entries


def groups(unlisted, names):
    """The unlisted days in blocks to paste: our holidays by name ("(observed)"
    days with the day they observe), our working days by the date or the n-th
    weekday of the month they share with more of them, the rest together; in the
    order of their first day."""
    keyed = collections.defaultdict(list)
    working = [d for d, o in unlisted.items() if o == "working"]

    def fixed(d):
        return "working", d.month, d.day

    def nth(d):  # the n-th weekday of the month
        return "working", d.month, d.weekday(), (d.day - 1) // 7

    counts = collections.Counter(key(d) for d in working for key in (fixed, nth))
    for d in sorted(unlisted):
        if unlisted[d] == "holiday":
            key = ("holiday", names.get(d.isoformat(), "").replace(" (observed)", ""))
        else:
            key = max((fixed(d), nth(d)), key=lambda k: counts[k])
            key = key if counts[key] > 1 else ("working",)
        keyed[key].append(d)
    return sorted(keyed.values())


def block(peer, ours, days, names):
    lines = ["[[difference]]", 'peer = "%s"' % peer,
             "dates = [%s]" % ", ".join(d.isoformat() for d in days),
             'ours = "%s"' % ours]
    named = ["%s %s" % (d, names[d.isoformat()]) for d in days if d.isoformat() in names]
    if named:
        lines.append("# ours: " + "; ".join(named))
    lines += ['class = "TODO"', 'reason = "TODO"']
    return "\n".join(lines)


def compare(args):
    calendars = [Calendar(args.calendars, code) for code in (args.codes or codes_in(args.calendars))]
    peers = {}
    jobs = []
    for calendar in calendars:
        for kind, table in calendar.peers.get("peers", {}).items():
            peer = Peer(kind, table, calendar.peers_path)
            peers[calendar.code, kind] = peer
            if kind == "date-holidays":
                jobs.append((peer, calendar.years))
    run_node(jobs, args.node_modules)

    bad = 0
    summary = []
    for calendar in calendars:
        ours = working_days(args.tool, calendar)
        known = listed(calendar)
        if not os.path.exists(calendar.peers_path):
            raise Failure("%s: no such file; every calendar has one, without [peers] tables "
                          "when no peer covers it" % calendar.peers_path)
        if not calendar.peers.get("peers"):
            summary.append("%s: no peer covers it" % calendar.code)
        for kind in calendar.peers.get("peers", {}):
            found, years = differences(calendar, ours, peers[calendar.code, kind])
            unlisted = {d: o for d, o in found.items() if known[kind].get(d, (None,))[0] != o}
            stale = sorted(d for d, (o, _) in known[kind].items() if found.get(d) != o)
            if unlisted or stale:
                print("== %s against %s (%s)" % (calendar.code, kind, calendar.peers_path))
            for days in groups(unlisted, ours[3]):
                print(block(kind, unlisted[days[0]], days, ours[3]) + "\n")
            for d in stale:
                print("stale: %s %s: listed as ours = %s, no longer a difference" %
                      (kind, d, known[kind][d][0]))
            counts = collections.Counter(c for d, (o, c) in known[kind].items() if found.get(d) == o)
            classes = ", ".join("%s %d" % (c, counts[c]) for c in CLASSES if counts[c])
            summary.append("%s against %s: %d years, %d differences%s, %d unlisted, %d stale" %
                           (calendar.code, kind, years, len(found),
                            " (%s)" % classes if classes else "", len(unlisted), len(stale)))
            bad += len(unlisted) + len(stale)
    print("\n".join(summary))
    return 1 if bad else 0


def docs_table(folder):
    short = {"peer-omits-one-off": "omits one-off", "peer-out-of-date": "out of date",
             "peer-bug": "bug", "ambiguity": "ambiguity"}
    rows = ["| Code | Name | Years | As of | " + " | ".join(PEERS) + " |",
            "|---|---|---|---|" + "---|" * len(PEERS)]
    for code in codes_in(folder):
        calendar = Calendar(folder, code)
        known = listed(calendar)
        cells = []
        for kind in PEERS:
            if kind not in calendar.peers.get("peers", {}):
                cells.append("not covered")
                continue
            counts = collections.Counter(c for c in (v[1] for v in known[kind].values()))
            cells.append(", ".join("%d %s" % (counts[c], short[c]) for c in CLASSES if counts[c])
                         or "0")
        rows.append("| %s | %s | %d–%d | %s | %s |" % (
            code, calendar.name, calendar.years[0], calendar.years[1],
            calendar.as_of or "not given", " | ".join(cells)))
    return "\n".join(rows)


def docs(args):
    with open(args.page, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        print("%s: no markers %s ... %s" % (args.page, BEGIN, END), file=sys.stderr)
        return 2
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    new = head + BEGIN + "\n" + docs_table(args.calendars) + "\n" + END + tail
    if args.check:
        if new != text:
            print("%s: the catalogue table is not what `compare.py --docs` writes; run it" %
                  args.page)
            return 1
        return 0
    with open(args.page, "w", encoding="utf-8") as f:
        f.write(new)
    return 0


def main(argv):
    root = os.path.dirname(os.path.dirname(HERE))
    parser = argparse.ArgumentParser(description="Compares the shipped calendars with peers.")
    parser.add_argument("--tool", help="the tallycal command")
    parser.add_argument("--calendars", default=os.path.join(root, "data", "calendars"))
    parser.add_argument("--node-modules", default=os.environ.get("TALLYCAL_PEERS_NPM"),
                        help="date-holidays' node_modules (default: BUILD/peers-npm/node_modules"
                        " for the tool BUILD/tools/tallycal, where CTest's peers.npm puts it)")
    parser.add_argument("--docs", dest="page", help="write the catalogue table into PAGE")
    parser.add_argument("--check", action="store_true", help="with --docs: only check PAGE")
    parser.add_argument("codes", nargs="*", metavar="CODE")
    args = parser.parse_args(argv[1:])
    try:
        if args.page:
            return docs(args)
        if not args.tool:
            parser.error("--tool is needed to compare")
        if not args.node_modules:
            build = os.path.dirname(os.path.dirname(os.path.abspath(args.tool)))
            args.node_modules = os.path.join(build, "peers-npm", "node_modules")
        return compare(args)
    except Failure as e:
        print("compare.py: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
