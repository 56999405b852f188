"""Times the package's vectorised working hours against the two ways users have
today, in the same run; prints rows per second and PASS/FAIL per target.

    PYTHONPATH=build/python/python /usr/bin/python3 python/bench/bench_hours.py

OFFICE: Monday to Friday, 09:00-12:30 and 13:30-17:30 in America/New_York (two
intervals a day, both DST changes every year), holidays, and special hours on
24 December (08:30-13:00). Its rows start at random seconds of 2020..2030.

- numpy: working time the usual vectorised way, per-day clipping. A table of
  each day's opening intervals as UTC instants, built from the calendar's rules
  with zoneinfo; each row is repeated once for every day it touches and each of
  those days' intervals is clipped to the row's [start, end). Checked equal to
  the package on the timed rows (spans of up to ten days). Target: the package
  at least 20 times its rows per second.
- pandas: `Timestamp + CustomBusinessHour(n)`, row by row as a Series applies
  it, for `add_working_time` of whole hours. It models one interval a day and no
  zone, so both are timed on CBH: Monday to Friday 09:00-17:00, UTC, the same
  holidays. Target: the package at least 1,000 times its rows per second.
  Its answers are compared and those that differ counted: where it gives the
  next opening for a deadline that ends at a closing instant (the package gives
  the closing instant), and otherwise.

A long call is shared among the processors the process may use (at most 8;
TALLYCAL_THREADS sets the number); the peers run on one, so the two calls are
also timed on one thread (no target). The package alone is also timed on spans
of one day and of ten years (no target: the figures show how the time grows
with the span).
The exit status is 1 only when the package and the numpy reference disagree.
With TALLYCAL_BENCH_SMOKE=1 (the CI leg) it runs on a tenth of the rows, once
each: the agreement check and the table, whose figures mean little then.
"""
import datetime
import os
import sys
import timeit
import warnings
import zoneinfo

import numpy as np
import pandas as pd

import tallycal

ZONE = "America/New_York"
FIRST, LAST = 2019, 2042  # the years of the day table and the holidays
# Holidays on fixed dates, whatever their weekday (the library closes them all).
HOLIDAYS = [datetime.date(y, m, d) for y in range(FIRST, LAST + 1)
            for m, d in ((1, 1), (7, 4), (11, 11), (12, 25))]
LISTED = ", ".join(d.isoformat() for d in HOLIDAYS)
OFFICE = (f'[[calendar]]\ncode = "OFFICE"\nworkdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\n'
          f'holidays = [{LISTED}]\ntimezone = "{ZONE}"\n'
          'hours = ["09:00-12:30", "13:30-17:30"]\n'
          'special_hours = [{ month = 12, day = 24, hours = ["08:30-13:00"] }]\n')
CBH = (f'[[calendar]]\ncode = "CBH"\nworkdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\n'
       f'holidays = [{LISTED}]\ntimezone = "UTC"\nhours = ["09:00-17:00"]\n')
DAY = 86400
SMOKE = os.environ.get("TALLYCAL_BENCH_SMOKE") == "1"


def best(f, repeat=5):
    return min(timeit.repeat(f, repeat=1 if SMOKE else repeat, number=1))


def day_table():
    """(first day number, array days x 4) of each local day's two intervals as UTC
    seconds, from the calendar's rules; a closed interval is (0, 0)."""
    zone = zoneinfo.ZoneInfo(ZONE)
    holidays = set(HOLIDAYS)
    first = datetime.date(FIRST, 1, 1)
    n = (datetime.date(LAST, 12, 31) - first).days + 1
    table = np.zeros((n, 4), dtype=np.int64)

    def utc(day, hh, mm):
        return int(datetime.datetime(day.year, day.month, day.day, hh, mm, tzinfo=zone).timestamp())

    for i in range(n):
        day = first + datetime.timedelta(days=i)
        if day.weekday() >= 5 or day in holidays:
            continue
        if (day.month, day.day) == (12, 24):
            table[i] = (utc(day, 8, 30), utc(day, 13, 0), 0, 0)
        else:
            table[i] = (utc(day, 9, 0), utc(day, 12, 30), utc(day, 13, 30), utc(day, 17, 30))
    return first.toordinal() - datetime.date(1970, 1, 1).toordinal(), table


def numpy_working_time(start, end, first_day, table):
    """Seconds of opening in [start, end) (int64 UTC seconds, start <= end): each row
    repeated for the UTC days it touches, one day either side (a New York day's
    hours lie within its UTC day), and each day's intervals clipped to it."""
    d0 = start // DAY - 1
    d1 = end // DAY + 1
    counts = d1 - d0 + 1
    row = np.repeat(np.arange(len(start)), counts)
    offset = np.arange(counts.sum()) - np.repeat(np.cumsum(counts) - counts, counts)
    days = table[np.repeat(d0 - first_day, counts) + offset]
    s = start[row]
    e = end[row]
    total = (np.maximum(0, np.minimum(e, days[:, 1]) - np.maximum(s, days[:, 0]))
             + np.maximum(0, np.minimum(e, days[:, 3]) - np.maximum(s, days[:, 2])))
    return np.bincount(row, weights=total, minlength=len(start)).astype(np.int64)


def rows(rng, n, span_seconds):
    start = (np.datetime64("2020-01-01T00:00:00", "s")
             + rng.integers(0, 10 * 365 * DAY, n).astype("m8[s]"))
    return start, start + rng.integers(0, span_seconds + 1, n).astype("m8[s]")


def main():
    # The holidays on weekends are listed on purpose (fixed dates every year); the
    # package's warning about them would only interleave with the table.
    warnings.filterwarnings("ignore", ".*left out", UserWarning)
    office = tallycal.Calendar.from_toml(OFFICE)
    rng = np.random.default_rng(25)
    first_day, table = day_table()
    lines = []
    status = 0

    # working_time against numpy's per-day clipping, spans of up to ten days
    n = 20_000 if SMOKE else 200_000
    a, b = rows(rng, n, 10 * DAY)
    ours = office.working_time("OFFICE", a, b, utc=True)
    ref = numpy_working_time(a.astype(np.int64), b.astype(np.int64), first_day, table)
    agree = bool((ours.astype("m8[s]").astype(np.int64) == ref).all())
    if not agree:
        status = 1
    t_ours = best(lambda: office.working_time("OFFICE", a, b, utc=True))
    t_ref = best(lambda: numpy_working_time(a.astype(np.int64), b.astype(np.int64),
                                            first_day, table), repeat=3)
    lines.append((f"working_time, OFFICE, spans <= 10 days ({n:,} rows)", n / t_ours,
                  "numpy per-day clipping", n / t_ref, 20))

    # add_working_time against CustomBusinessHour, whole hours 1..40
    cbh = tallycal.Calendar.from_toml(CBH)
    a, _ = rows(rng, n, 0)
    k = rng.integers(1, 41, n)
    d = k.astype("m8[h]")
    t_add = best(lambda: cbh.add_working_time("CBH", a, d, utc=True))
    m = 200 if SMOKE else 2_000
    offset = pd.offsets.CustomBusinessHour(start="09:00", end="17:00", holidays=HOLIDAYS)
    series = pd.Series(a[:m].astype("M8[ns]"))
    hours = pd.Series(k[:m])

    def pandas_add():
        return pd.Series([t + offset * int(h) for t, h in zip(series, hours)])

    t_pandas = best(pandas_add, repeat=3)
    theirs = pandas_add().to_numpy().astype("M8[s]")
    mine = cbh.add_working_time("CBH", a[:m], d[:m], utc=True).astype("M8[s]")
    # pandas' convention: a deadline on a closing instant is the next opening
    edge = cbh.next_open("CBH", mine, utc=True).astype("M8[s]")
    differ = int((theirs != mine).sum())
    other = int(((theirs != mine) & (theirs != edge)).sum())
    lines.append((f"add_working_time, CBH, 1..40 hours ({n:,} rows)", n / t_add,
                  f"pandas CustomBusinessHour ({m:,})", m / t_pandas, 1000))

    # the same two on one thread: long calls are shared among the processors
    # (TALLYCAL_THREADS), the peers run on one
    alone = []
    os.environ["TALLYCAL_THREADS"] = "1"
    a, b = rows(rng, n, 10 * DAY)
    t = best(lambda: office.working_time("OFFICE", a, b, utc=True))
    alone.append((f"working_time, OFFICE, one thread ({n / t / lines[0][3]:.1f}x numpy)",
                  n / t))
    t = best(lambda: cbh.add_working_time("CBH", a, d, utc=True))
    alone.append((f"add_working_time, CBH, one thread ({n / t / lines[1][3]:,.0f}x pandas)", n / t))
    del os.environ["TALLYCAL_THREADS"]

    # the package alone on OFFICE, spans of one day and of ten years
    for label, span, count in (("1 day", DAY, n), ("10 years", 3652 * DAY, n)):
        a, b = rows(rng, count, 0)
        b = a + np.timedelta64(span, "s")
        t = best(lambda: office.working_time("OFFICE", a, b, utc=True), repeat=3)
        alone.append((f"working_time, OFFICE, spans of {label}", count / t))
        # add: the working time of the same spans, so that the deadlines span as much
        dur = office.working_time("OFFICE", a, b, utc=True)
        t = best(lambda: office.add_working_time("OFFICE", a, dur, utc=True), repeat=3)
        alone.append((f"add_working_time, OFFICE, spans of {label}", count / t))

    print(f"{'call':<56}{'rows/s':>12}  {'peer':<30}{'rows/s':>12}{'ratio':>9}  target")
    for name, r, peer, rp, target in lines:
        ok = r / rp >= target
        print(f"{name:<56}{r:>12,.0f}  {peer:<30}{rp:>12,.0f}{r / rp:>8.2f}x"
              f"  >= {target:,}x {'PASS' if ok else 'FAIL'}")
    for name, r in alone:
        print(f"{name:<56}{r:>12,.0f}  {'':<30}{'':>12}{'':>9}  no target")
    print(f"{'numpy reference equal to the package (10 days)':<56}"
          f"{'PASS' if agree else 'FAIL: they disagree'}")
    print(f"{'pandas CustomBusinessHour answers that differ':<56}{differ:>12} of {m:,}"
          f"  ({differ - other} the next opening for a closing instant, {other} otherwise)")
    return status


if __name__ == "__main__":
    sys.exit(main())
