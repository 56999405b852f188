"""The tallycal conventions against numpy's busday functions.

numpy ignores holidays on rest days and the library does not, so both calendars
keep their holidays on working days. Dates run from 1900-01-01 to 2100-02-28,
where the library's numbering is Gregorian. The tool is named by TALLYCAL_TOOL.
"""
import os
import random
import subprocess
import tempfile

import numpy as np
import pytest

TOOL = os.environ["TALLYCAL_TOOL"]
FIRST, LAST = np.datetime64("1900-01-01"), np.datetime64("2100-02-28")
# (code, workdays, numpy weekmask Mon..Sun)
CALENDARS = [("STD", ["Mon", "Tue", "Wed", "Thu", "Fri"], "1111100"),
             ("ODD", ["Sun", "Tue", "Thu", "Sat"], "0101011")]
ROLLS = {"following": "following", "preceding": "preceding",
         "modified-following": "modifiedfollowing", "modified-preceding": "modifiedpreceding"}


def holidays(weekmask, rng):
    days = FIRST + np.array(sorted(rng.sample(range(int((LAST - FIRST).astype(int))), 3000)))
    return np.unique(days[np.is_busday(days, weekmask=weekmask)])


@pytest.fixture(scope="module")
def setup():
    rng = random.Random(13)
    folder = tempfile.mkdtemp(prefix="tallycal-numpy-")
    source, busdaycals = "", {}
    for code, workdays, mask in CALENDARS:
        hol = holidays(mask, rng)
        busdaycals[code] = np.busdaycalendar(weekmask=mask, holidays=hol)
        listed = ", ".join(str(d) for d in hol)
        source += f'[[calendar]]\ncode = "{code}"\nworkdays = {workdays}\nholidays = [{listed}]\n'
    with open(os.path.join(folder, "cal.toml"), "w") as f:
        f.write(source.replace("'", '"'))
    cal = os.path.join(folder, "cal.cal")
    subprocess.run([TOOL, "calendar", "build", os.path.join(folder, "cal.toml"), "-o", cal],
                   check=True)
    # Starts far enough from the ends that no move leaves the range.
    span = int((LAST - FIRST).astype(int)) - 2000
    dates = FIRST + 1000 + np.array([rng.randrange(span) for _ in range(3000)])
    return cal, busdaycals, dates, rng


def batch(cal, code, args, lines, errors=False):
    """One batch run of the tool; its output lines. Only `errors` allows bad lines."""
    r = subprocess.run([TOOL, *args, "-f", cal, "-c", code, "-"], input="".join(lines),
                       capture_output=True, text=True)
    assert errors or r.stderr == ""
    return r.stdout.splitlines()


def days(texts):
    return np.array(texts, dtype="datetime64[D]")


@pytest.mark.parametrize("code", [c[0] for c in CALENDARS])
def test_is_workday_roll_add_sub(setup, code):
    cal, busdaycals, dates, rng = setup
    bc = busdaycals[code]
    lines = [f"{d}\n" for d in dates]
    assert batch(cal, code, ["is-workday"], lines) == [
        "yes" if b else "no" for b in np.is_busday(dates, busdaycal=bc)]
    for ours, numpy_roll in ROLLS.items():
        got = days(batch(cal, code, ["roll", "--convention", ours], lines))
        np.testing.assert_array_equal(got, np.busday_offset(dates, 0, roll=numpy_roll,
                                                            busdaycal=bc), err_msg=ours)
    counts = np.array([rng.choice([0, 1, -1, 2, -2]) if i % 3 else rng.randint(-600, 600)
                       for i in range(len(dates))])
    moves = [f"{d} {n}\n" for d, n in zip(dates, counts)]
    forward = np.busday_offset(dates, counts, roll="forward", busdaycal=bc)
    backward_zero = np.busday_offset(dates, -counts, roll="backward", busdaycal=bc)
    forward_neg = np.busday_offset(dates, -counts, roll="forward", busdaycal=bc)
    # add D N is busday_offset(D, N, roll='forward') for every N; sub D N is
    # busday_offset(D, -N) rolled forward for N != 0 and backward for N = 0.
    np.testing.assert_array_equal(days(batch(cal, code, ["add"], moves)), forward)
    np.testing.assert_array_equal(days(batch(cal, code, ["sub"], moves)),
                                  np.where(counts == 0, backward_zero, forward_neg))
    # add --convention preceding is busday_offset(D, N, roll='backward'): WORKDAY for N > 0.
    np.testing.assert_array_equal(
        days(batch(cal, code, ["add", "--convention", "preceding"], moves)),
        np.busday_offset(dates, counts, roll="backward", busdaycal=bc))


@pytest.mark.parametrize("code", [c[0] for c in CALENDARS])
def test_counts_and_lists(setup, code):
    cal, busdaycals, dates, rng = setup
    bc = busdaycals[code]
    ends = dates + np.array([rng.randint(-400, 400) for _ in dates])
    spans = [f"{a} {b}\n" for a, b in zip(dates, ends)]
    got = np.array(batch(cal, code, ["dif"], spans), dtype=int)
    np.testing.assert_array_equal(got, np.busday_count(dates, ends, busdaycal=bc))
    # As NETWORKDAYS: [a, b] for a <= b, minus [b, a] otherwise.
    inclusive = np.where(dates <= ends, np.busday_count(dates, ends + 1, busdaycal=bc),
                         -np.busday_count(ends, dates + 1, busdaycal=bc))
    got = np.array(batch(cal, code, ["dif", "--inclusive"], spans), dtype=int)
    np.testing.assert_array_equal(got, inclusive)
    for a, b, listed in zip(dates[:300], ends[:300], batch(cal, code, ["list"], spans[:300])):
        every = np.arange(a, b) if a < b else np.array([], dtype="datetime64[D]")
        assert listed.split() == [str(d) for d in every[np.is_busday(every, busdaycal=bc)]]


@pytest.mark.parametrize("code", [c[0] for c in CALENDARS])
def test_nth(setup, code):
    cal, busdaycals, dates, rng = setup
    bc = busdaycals[code]
    months = dates.astype("datetime64[M]")
    ns = [rng.choice([1, 2, 5, 17, -1, -3, -12]) for _ in months]
    got = batch(cal, code, ["nth"], [f"{n} {m}\n" for n, m in zip(ns, months)], errors=True)
    for n, m, answer in zip(ns, months, got):
        first, last = m.astype("datetime64[D]"), (m + 1).astype("datetime64[D]") - 1
        if n > 0:
            want = np.busday_offset(first, n - 1, roll="forward", busdaycal=bc)
        else:
            want = np.busday_offset(last, n + 1, roll="backward", busdaycal=bc)
        inside = want.astype("datetime64[M]") == m
        assert answer == (str(want) if inside else ""), (n, m)
