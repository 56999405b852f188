"""Random working-hours cases with the tool's answers, for every host to compare
its own answers against (the same questions, the same answers, on every host).

    cases.py --tool TALLYCAL --root ROOT [--out FILE] [--check FILE]

Draws the cases from a fixed seed on the shipped exchange calendars and on the
night-shift source tests/tools/fixtures/night.toml, asks `tallycal hours` in
batch mode, and writes one tab-separated line a case after a header line:

    calendar  operation  a  b  result

calendar is a shipped code (XNYS) or `NIGHT` for the night-shift source.
operation and its arguments, as the tool's batch input takes them:
    between     a, b: instants          result: the working time in seconds
    add         a: instant, b: seconds  result: the instant (b < 0 goes back)
    is-open     a: instant              result: yes or no
    next-open   a: instant              result: the instant
    next-close  a: instant              result: the instant
    sessions    a, b: dates [a, b)      result: OPEN/CLOSE pairs, blank-separated
Instants come in as RFC 3339 in UTC (...Z) or as local times of the calendar's
zone without an offset (2026-03-27T16:00:00); they go out in UTC with Z. An
empty b is no argument. With --check, the file written must equal FILE
(exit 1 with the first difference when it does not).
"""

import argparse
import datetime
import os
import random
import subprocess
import sys

SEED = 20250125
CALENDARS = ["XASX", "XETR", "XHKG", "XLON", "XNYS", "XPAR", "XSWX", "XTKS", "XTSE", "NIGHT"]
CASES_PER_OPERATION = 40
FIRST = datetime.datetime(2010, 1, 1, tzinfo=datetime.timezone.utc)  # in every calendar's years
LAST = datetime.datetime(2030, 1, 1, tzinfo=datetime.timezone.utc)


def instant(rng):
    """A random instant, on a quarter hour one time in three (where openings
    and closings lie), as UTC or as a local time without an offset."""
    span = int((LAST - FIRST).total_seconds())
    t = FIRST + datetime.timedelta(seconds=rng.randrange(span))
    if rng.randrange(3) == 0:
        t = t.replace(minute=t.minute // 15 * 15, second=0)
    if rng.randrange(2) == 0:
        return t.strftime("%Y-%m-%dT%H:%M:%SZ")
    return t.strftime("%Y-%m-%dT%H:%M:%S")  # read in the calendar's zone


def later(rng, a):
    """An instant after (or before) `a`: within days mostly, up to a year."""
    base = datetime.datetime.strptime(a.rstrip("Z"), "%Y-%m-%dT%H:%M:%S")
    reach = rng.choice([3600, 86400, 10 * 86400, 366 * 86400])
    t = base + datetime.timedelta(seconds=rng.randrange(-reach // 4, reach))
    return t.strftime("%Y-%m-%dT%H:%M:%S") + ("Z" if a.endswith("Z") else "")


def requests(rng):
    """(operation, a, b) for one calendar."""
    out = []
    for _ in range(CASES_PER_OPERATION):
        a = instant(rng)
        out.append(("between", a, later(rng, a)))
        seconds = rng.choice([1, 60, 3600, 4 * 3600, 40 * 3600]) * rng.randrange(1, 8)
        out.append(("add", instant(rng), str(seconds * rng.choice([1, -1]))))
        out.append(("is-open", instant(rng), ""))
        out.append(("next-open", instant(rng), ""))
        out.append(("next-close", instant(rng), ""))
        day = datetime.date.fromisoformat(instant(rng)[:10])
        out.append(("sessions", day.isoformat(),
                    (day + datetime.timedelta(days=rng.randrange(0, 8))).isoformat()))
    return out


def ask(tool, root, calendar, operation, cases):
    """The tool's answers to `cases` of one operation, one a case."""
    where = (["-f", os.path.join(root, "tests", "tools", "fixtures", "night.toml"),
              "--calendar", "NIGHT"] if calendar == "NIGHT" else ["-s", calendar])
    flags = {"between": ["--seconds"], "is-open": []}.get(operation, ["--utc"])
    lines = "".join("%s\t%s\n" % (a, b + "s" if operation == "add" else b) if b else a + "\n"
                    for a, b in cases)
    env = dict(os.environ, TALLYCAL_CALENDARS=os.path.join(root, "data", "calendars"))
    run = subprocess.run([tool, "hours", operation, *where, *flags, "-"], input=lines,
                         capture_output=True, text=True, env=env, check=False)
    answers = run.stdout.split("\n")[:-1]
    if run.returncode != 0 or len(answers) != len(cases):
        sys.exit("%s hours %s (%s): exit %d\n%s" % (tool, operation, calendar, run.returncode,
                                                     run.stderr))
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--out", help="the file to write (default: standard output)")
    parser.add_argument("--check", help="a file the cases written must equal")
    args = parser.parse_args()
    rng = random.Random(SEED)
    rows = ["calendar\toperation\ta\tb\tresult"]
    for calendar in CALENDARS:
        asked = requests(rng)
        by_operation = {}
        for operation, a, b in asked:
            by_operation.setdefault(operation, []).append((a, b))
        answers = {op: iter(ask(args.tool, args.root, calendar, op, cases))
                   for op, cases in by_operation.items()}
        for operation, a, b in asked:
            rows.append("\t".join([calendar, operation, a, b, next(answers[operation])]))
    text = "\n".join(rows) + "\n"
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            expected = f.read().split("\n")
        for number, (got, want) in enumerate(zip(text.split("\n"), expected), 1):
            if got != want:
                sys.exit("%s:%d: the tool answers\n  %s\nwhere the file has\n  %s"
                         % (args.check, number, got, want))
        if len(text.split("\n")) != len(expected):
            sys.exit("%s: %d lines, the tool gives %d" % (args.check, len(expected),
                                                         len(text.split("\n"))))


if __name__ == "__main__":
    main()
