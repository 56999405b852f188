"""Working hours in the package: the calls on instants (scalar, numpy, pandas, Dask)
equal to the tallycal command's `hours` answers on random cases (fixed seeds), on
a shipped exchange, a night shift and an office with breaks across DST changes;
the errors; pandas' CustomBusinessHour on the cases it models.

The build's test run sets TALLYCAL_TOOL to the built tallycal command."""
import datetime
import os
import pathlib
import pickle
import random
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest

import tallycal
import tallycal.pandas  # noqa: F401  (the accessors)

ROOT = pathlib.Path(__file__).resolve().parents[2]
UTC = datetime.timezone.utc
NIGHT = """[[calendar]]
code = "NIGHT"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
holidays = [2024-12-25, 2025-01-01]
timezone = "Europe/London"
hours = ["22:00-06:00"]
hours_on = { Fri = ["22:00-04:30"] }
special_hours = [  # Saturday shifts across the changes of 2024
  { date = 2024-03-30, hours = ["22:00-06:00"] },
  { date = 2024-10-26, hours = ["22:00-06:00"] },
]
"""
OFFICE = """[[calendar]]
code = "OFFICE"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
holidays = [2024-04-01, 2024-12-25]
timezone = "America/New_York"
hours = ["08:30-12:00", "13:00-15:00", "15:30:30-17:45"]
hours_on = { Fri = ["00:30-03:30", "09:00-12:00"] }
special_hours = [
  { month = 12, day = 24, hours = ["08:30-13:00"] },
  { date = 2024-11-03, hours = ["00:30-03:30"] },
  { date = 2024-03-10, hours = ["01:15-03:45"] },
]
"""


def tool():
    path = os.environ.get("TALLYCAL_TOOL")
    assert path, "TALLYCAL_TOOL names the built tallycal command"
    return path


@pytest.fixture(scope="module")
def calendars(tmp_path_factory):
    """(Calendar, code, source file) of each calendar the cases run on."""
    folder = tmp_path_factory.mktemp("hours")
    out = []
    for code, text in (("NIGHT", NIGHT), ("OFFICE", OFFICE)):
        path = folder / f"{code}.toml"
        path.write_text(text)
        out.append((tallycal.Calendar.from_source(path), code, path))
    out.append((tallycal.Calendar.shipped("XNYS"), "XNYS", ROOT / "data" / "calendars" /
                "XNYS.toml"))
    return out


def run_tool(path, *args):
    done = subprocess.run([tool(), "hours", *args, "-f", str(path)], capture_output=True,
                          text=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    return done.returncode, done.stdout.strip()


def rfc(seconds):
    return datetime.datetime.fromtimestamp(seconds, UTC).strftime("%Y-%m-%dT%H:%M:%SZ")


def instant(text):
    return int(datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp())


def random_instants(rng, n):
    """Instants of 2024 and 2025 (both DST changes of each year), on the whole minute
    or second, and some at the hours' own edges."""
    first, last = instant("2024-01-01T00:00:00Z"), instant("2026-01-01T00:00:00Z")
    out = []
    for _ in range(n):
        t = rng.randrange(first, last)
        out.append(t - t % 60 if rng.random() < 0.5 else t)
    return out


def test_the_calls_equal_the_tool_on_random_cases(calendars):
    rng = random.Random(25)
    for cal, code, path in calendars:
        starts = random_instants(rng, 25)
        # Around the edges of the sessions: openings and closings, a second either side.
        for o, c in cal.sessions(code, "2024-03-08", "2024-03-13", utc=True)[:3]:
            starts += [int(o.timestamp()) + d for d in (-1, 0, 1)]
            starts += [int(c.timestamp()) + d for d in (-1, 0, 1)]
        ends = [t + rng.choice([1, 59, 3600, 86400, 7 * 86400, 90 * 86400]) * rng.choice([1, -1])
                for t in starts]
        durations = [rng.choice([1, 60, 3600, 4 * 3600 + 1800, 40 * 3600, 500 * 3600]) *
                     rng.choice([1, -1]) for _ in starts]
        want = {k: [] for k in ("between", "add", "open", "next_open", "next_close")}
        for t, u, d in zip(starts, ends, durations):
            want["between"].append(int(run_tool(path, "between", "--seconds", rfc(t), rfc(u))[1]))
            sign_call = "add" if d > 0 else "sub"
            want["add"].append(instant(run_tool(path, sign_call, "--utc", rfc(t),
                                                f"{abs(d)}s")[1]))
            code_open, text = run_tool(path, "is-open", rfc(t))
            assert text == ("yes" if code_open == 0 else "no")
            want["open"].append(code_open == 0)
            want["next_open"].append(instant(run_tool(path, "next-open", "--utc", rfc(t))[1]))
            want["next_close"].append(instant(run_tool(path, "next-close", "--utc", rfc(t))[1]))

        # Scalars: aware datetimes in, aware out.
        for i, (t, u, d) in enumerate(zip(starts, ends, durations)):
            at = datetime.datetime.fromtimestamp(t, UTC)
            until = datetime.datetime.fromtimestamp(u, UTC)
            where = (code, rfc(t), rfc(u), d)
            assert cal.working_time(code, at, until) == datetime.timedelta(
                seconds=want["between"][i]), where
            got = cal.add_working_time(code, at, datetime.timedelta(seconds=d))
            assert int(got.timestamp()) == want["add"][i], where
            assert got.tzinfo is UTC  # an aware input keeps its zone
            assert cal.is_open(code, at) is want["open"][i], where
            assert int(cal.next_open(code, at).timestamp()) == want["next_open"][i], where
            assert int(cal.next_close(code, at).timestamp()) == want["next_close"][i], where

        # numpy, UTC, in one call each.
        ts = np.array(starts, dtype="datetime64[s]")
        us = np.array(ends, dtype="datetime64[s]")
        ds = np.array(durations, dtype="timedelta64[s]")
        sec = np.timedelta64(1, "s")
        assert (cal.working_time(code, ts, us, utc=True) // sec).tolist() == want["between"]
        assert (cal.add_working_time(code, ts, ds, utc=True).astype("datetime64[s]").astype(
            np.int64)).tolist() == want["add"]
        assert cal.is_open(code, ts, utc=True).tolist() == want["open"]
        for call in ("next_open", "next_close"):
            got = getattr(cal, call)(code, ts, utc=True)
            assert got.dtype == np.dtype("datetime64[ns]")
            assert got.astype("datetime64[s]").astype(np.int64).tolist() == want[call]

        # pandas, tz-aware in the calendar's zone: the zone kept.
        zone = cal.timezone(code)
        s = pd.Series(pd.to_datetime(starts, unit="s", utc=True).tz_convert(zone),
                      index=range(100, 100 + len(starts)), name="t")
        got = s.tallycal.add_working_time(cal, code, pd.to_timedelta(durations, unit="s")
                                          .to_series(index=s.index))
        assert str(got.dt.tz) == zone and got.name == "t"
        assert (got.dt.tz_convert("UTC").dt.tz_localize(None).astype("int64") //
                10**9).tolist() == want["add"]
        assert s.tallycal.is_open(cal, code).tolist() == want["open"]


def test_sessions_equal_the_tool(calendars):
    for cal, code, path in calendars:
        for start, end in (("2024-03-07", "2024-03-13"), ("2024-10-30", "2024-11-06"),
                           ("2024-12-23", "2025-01-03")):
            _, text = run_tool(path, "sessions", "--utc", start, end)
            want = [tuple(instant(x) for x in line.split()) for line in text.splitlines()]
            got = cal.sessions(code, start, end)
            assert [(int(o.timestamp()), int(c.timestamp())) for o, c in got] == want
            assert all(str(o.tzinfo) == cal.timezone(code) for o, _ in got)
            _, text = run_tool(path, "sessions", "--utc", "--inclusive", start, end)
            assert len(cal.sessions(code, start, end, inclusive=True)) == len(text.splitlines())
            frame = cal.sessions(code, start, end, as_frame=True)
            assert list(frame.columns) == ["open", "close"] and len(frame) == len(want)


def test_local_times_are_the_calendars_not_the_machines():
    cal = tallycal.Calendar.from_toml(NIGHT)
    old = os.environ.get("TZ")
    os.environ["TZ"] = "Asia/Tokyo"
    try:
        # 22:00 London on a Monday of winter is 22:00 UTC.
        assert cal.next_open("NIGHT", datetime.datetime(2024, 1, 15, 12)) == \
            datetime.datetime(2024, 1, 15, 22, tzinfo=UTC)
        assert cal.next_open("NIGHT", "2024-01-15T12:00") == cal.next_open(
            "NIGHT", np.datetime64("2024-01-15T12:00"))
    finally:
        if old is None:
            del os.environ["TZ"]
        else:
            os.environ["TZ"] = old


def test_a_night_shift_across_the_dst_changes():
    cal = tallycal.Calendar.from_toml(NIGHT)
    h = datetime.timedelta(hours=1)
    # Spring, 2024-03-31 01:00 UTC: the Saturday shift from 22:00 GMT to 06:00 BST
    # lasts 7 hours; autumn, 2024-10-27 01:00 UTC: 22:00 BST to 06:00 GMT, 9 hours.
    assert cal.working_time("NIGHT", "2024-03-30T12:00", "2024-03-31T12:00") == 7 * h
    assert cal.working_time("NIGHT", "2024-10-26T12:00", "2024-10-27T12:00") == 9 * h
    assert cal.next_close("NIGHT", "2024-10-26T23:00").isoformat() == \
        "2024-10-27T06:00:00+00:00"
    # The Friday shift 22:00-04:30, before the change.
    assert cal.working_time("NIGHT", "2024-10-25T12:00", "2024-10-26T12:00") == 6.5 * h
    # A shift is open past midnight, on the day it opened; from Friday 03:00 (in
    # Thursday's shift) 4 hours are 3 to 06:00 and 1 from 22:00; 8 end on Saturday,
    # in Friday's shift; from Saturday 04:00 the weekend is closed.
    assert cal.is_open("NIGHT", "2024-01-20T01:00") is True
    assert cal.add_working_time("NIGHT", "2024-01-19T03:00", "4h").isoformat() == \
        "2024-01-19T23:00:00+00:00"
    assert cal.add_working_time("NIGHT", "2024-01-19T03:00", "8h").isoformat() == \
        "2024-01-20T03:00:00+00:00"
    assert cal.add_working_time("NIGHT", "2024-01-20T04:00", "PT1H").isoformat() == \
        "2024-01-22T22:30:00+00:00"
    assert cal.add_working_time("NIGHT", "2024-01-22T22:30", "-1:00").isoformat() == \
        "2024-01-20T04:00:00+00:00"
    assert cal.previous_close("NIGHT", "2024-01-22T01:30") == datetime.datetime(
        2024, 1, 20, 4, 30, tzinfo=UTC)
    assert cal.previous_open("NIGHT", "2024-01-22T01:30") == datetime.datetime(
        2024, 1, 19, 22, tzinfo=UTC)


def test_repeated_and_skipped_hours():
    cal = tallycal.Calendar.from_toml(OFFICE)
    h = datetime.timedelta(hours=1)
    # 2024-11-03 (New York, 02:00 EDT -> 01:00 EST): 00:30-03:30 lasts 4 hours;
    # 2024-03-10 (02:00 EST -> 03:00 EDT): 01:15-03:45 lasts 1:30.
    assert cal.working_time("OFFICE", "2024-11-03T00:00", "2024-11-03T05:00") == 4 * h
    assert cal.working_time("OFFICE", "2024-03-10T00:00", "2024-03-10T05:00") == 1.5 * h
    # A naive time in the repeated hour is its first occurrence (EDT).
    assert cal.next_close("OFFICE", datetime.datetime(2024, 11, 3, 1, 30)).isoformat() == \
        "2024-11-03T03:30:00-05:00"
    assert cal.working_time("OFFICE", datetime.datetime(2024, 11, 3, 1, 30),
                            "2024-11-03T03:30") == 3 * h


def test_missing_values_and_labels():
    cal = tallycal.Calendar.shipped("XNYS")
    naive = pd.Series(pd.to_datetime(["2024-11-29 12:00", None, "2024-07-03 12:30"]),
                      index=["a", "b", "c"], name="at")
    out = naive.tallycal.next_close(cal, "XNYS")
    assert out.index.tolist() == ["a", "b", "c"] and out.name == "at"
    assert out.dtype == np.dtype("datetime64[ns]")
    assert out.isna().tolist() == [False, True, False]
    assert str(out["a"]) == "2024-11-29 13:00:00" and str(out["c"]) == "2024-07-03 13:00:00"
    assert naive.tallycal.is_open(cal, "XNYS").tolist() == [True, pd.NA, True]
    wt = naive.tallycal.working_time(cal, "XNYS", pd.Series(
        pd.to_datetime(["2024-11-29 14:00", "2024-11-29 14:00", None]), index=naive.index))
    assert wt.dtype == np.dtype("timedelta64[ns]")
    assert wt.tolist()[0] == pd.Timedelta(hours=1) and wt.isna().tolist() == [False, True, True]
    nat = np.array(["2024-11-29T12:00", "NaT"], dtype="datetime64[s]")
    assert np.isnat(cal.add_working_time("XNYS", nat, np.timedelta64(1, "h"))).tolist() == \
        [False, True]
    assert cal.add_working_time("XNYS", nat[:1], np.timedelta64("NaT")).astype(str).tolist() == \
        ["NaT"]


def test_dask_gives_the_pandas_results():
    import dask.dataframe as dd
    cal = tallycal.Calendar.shipped("XNYS")
    s = pd.Series(pd.to_datetime(["2024-11-29 12:00", None, "2024-07-03 12:30", "2024-03-08 15:00",
                                  "2024-03-11 09:00"]).tz_localize("America/New_York"))
    ds = dd.from_pandas(s, npartitions=2)
    for call in ("is_open", "next_open", "next_close", "previous_open", "previous_close"):
        lazy = getattr(ds.tallycal, call)(cal, "XNYS")
        want = getattr(s.tallycal, call)(cal, "XNYS")
        assert lazy.dtype == want.dtype
        pd.testing.assert_series_equal(lazy.compute(), want)
    pd.testing.assert_series_equal(
        ds.tallycal.add_working_time(cal, "XNYS", pd.Timedelta(hours=3)).compute(),
        s.tallycal.add_working_time(cal, "XNYS", pd.Timedelta(hours=3)))
    pd.testing.assert_series_equal(
        ds.tallycal.working_time(cal, "XNYS", pd.Timestamp("2024-12-02 10:00", tz="UTC"))
        .compute(), s.tallycal.working_time(cal, "XNYS", pd.Timestamp("2024-12-02 10:00",
                                                                       tz="UTC")))
    with pytest.raises(tallycal.CalendarError, match="no working hours"):
        dd.from_pandas(pd.Series(pd.to_datetime(["2024-01-01"])), npartitions=1) \
            .tallycal.is_open(tallycal.Calendar.shipped("GB-EAW"), "GB-EAW")


def test_a_calendar_with_hours_pickles_with_its_hours(tmp_path):
    (tmp_path / "extra.toml").write_text('[holidays.extra]\ndates = [2024-05-06]\n')
    (tmp_path / "cal.toml").write_text('include = ["extra.toml"]\n' + NIGHT.replace(
        'holidays = [2024-12-25, 2025-01-01]', 'holidays = [2024-12-25, 2025-01-01]\n'
        'use = ["extra"]'))
    cal = tallycal.Calendar.from_source(tmp_path / "cal.toml")
    (tmp_path / "extra.toml").unlink()  # the pickle carries what it included
    again = pickle.loads(pickle.dumps(cal))
    t = datetime.datetime(2024, 5, 6, 23, tzinfo=UTC)  # the holiday's night: closed
    assert cal.is_open("NIGHT", t) is False and again.is_open("NIGHT", t) is False
    assert again.sessions("NIGHT", "2024-05-01", "2024-05-10") == \
        cal.sessions("NIGHT", "2024-05-01", "2024-05-10")
    # Equal files with other hours are other calendars to Dask.
    from dask.base import tokenize
    other = tallycal.Calendar.from_toml(NIGHT.replace("22:00-06:00", "21:00-06:00"))
    assert tokenize(tallycal.Calendar.from_toml(NIGHT)) != tokenize(other)
    assert tokenize(tallycal.Calendar.from_toml(NIGHT)) == tokenize(tallycal.Calendar.from_toml(
        NIGHT))


SOURCE_ERRORS = [
    ('timezone = "Europe/Londn"\nhours = ["09:00-17:00"]', r'unknown time zone "Europe/Londn"'),
    ('timezone = "UTC"\nhours = ["09:00-13:00", "12:00-17:00"]', r"overlaps"),
    ('timezone = "UTC"\nhours = ["09:00-09:00"]', r"has no length"),
    ('hours = ["09:00-17:00"]', r'needs a "timezone"'),
]


@pytest.mark.parametrize("keys, message", SOURCE_ERRORS)
def test_source_errors(keys, message):
    text = f'[[calendar]]\ncode = "X"\nworkdays = ["Mon"]\n{keys}\n'
    with pytest.raises(tallycal.CalendarError, match=message):
        tallycal.Calendar.from_toml(text)


CALL_ERRORS = [
    (lambda c: c.add_working_time("XNYS", "2024-01-02T10:00", "4x"), ValueError,
     r"duration '4x' is not H:MM\[:SS\], 4h30m or PT4H30M"),
    (lambda c: c.add_working_time("XNYS", "2024-01-02T10:00", datetime.timedelta(
        microseconds=5)), ValueError, "not a whole number of seconds"),
    (lambda c: c.add_working_time("XNYS", "2024-01-02T10:00", 2.5), TypeError,
     "a duration must be"),
    (lambda c: c.is_open("XNYS", "2100-01-05T10:00Z"), ValueError,
     r"instant 2100-01-05T10:00:00Z lies outside the hours' range"),
    (lambda c: c.is_open("XNYS", "1899-12-31T10:00"), ValueError,
     r"local time 1899-12-31T10:00:00 lies outside"),
    (lambda c: c.next_open("XNYS", np.array(["2024-01-02", "2100-01-05"], dtype="M8[s]")),
     ValueError, r"element \[1\]: local time 2100-01-05T00:00:00 lies outside"),
    (lambda c: c.add_working_time("XNYS", "2099-12-30T10:00", "100h"), ValueError,
     r"no deadline for 100:00:00 of working time from"),
    (lambda c: c.is_open("XNYS", "yesterday"), ValueError, "is not an RFC 3339 time"),
    (lambda c: c.is_open("XNYS", datetime.date(2024, 1, 2)), TypeError, "not a date"),
    (lambda c: c.sessions("XNYS", "2024-01-10", "2024-01-02"), ValueError, "is before start"),
    (lambda c: c.is_open("XNYS", np.array(["NaT"], dtype="M8[s]")), ValueError,
     "NaT has no answer in a bool array"),
    (lambda c: tallycal.Calendar.shipped("GB-EAW").is_open("GB-EAW", "2024-01-02T10:00"),
     tallycal.CalendarError, "has no working hours"),
]


@pytest.mark.parametrize("call, error, message", CALL_ERRORS)
def test_call_errors(call, error, message):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the horizon warning of days past the holidays
        with pytest.raises(error, match=message):
            call(tallycal.Calendar.shipped("XNYS"))


# ---- pandas' CustomBusinessHour on what it models: one interval a day, holidays,
# no zone (UTC here)

def cbh_source(start, end, holidays):
    listed = ", ".join(holidays)
    return (f'[[calendar]]\ncode = "CBH"\nworkdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\n'
            f'holidays = [{listed}]\ntimezone = "UTC"\nhours = ["{start}-{end}"]\n')


def reference_add(t, hours, start, end, holidays):
    """t + hours whole working hours, walking the day's one interval: the literal
    meaning, independent of both implementations."""
    day = t.replace(hour=0, minute=0, second=0)
    left = datetime.timedelta(hours=abs(hours))
    step = datetime.timedelta(days=1 if hours > 0 else -1)
    while True:
        if day.weekday() < 5 and day.date().isoformat() not in holidays:
            o, c = day + start, day + end
            if hours > 0:
                lo = max(o, t)
                if lo < c:
                    if c - lo >= left:
                        return lo + left
                    left -= c - lo
            else:
                hi = min(c, t)
                if hi > o:
                    if hi - o >= left:
                        return hi - left
                    left -= hi - o
        day += step


def test_custom_business_hour_where_it_is_right():
    rng = random.Random(29901)
    holidays = ["2024-01-01", "2024-01-15", "2024-02-19", "2024-05-27", "2024-07-04",
                "2024-09-02", "2024-12-25"]
    start, end = "09:00", "17:00"
    cal = tallycal.Calendar.from_toml(cbh_source(start, end, holidays))
    offset = pd.offsets.CustomBusinessHour(start=start, end=end, holidays=holidays)
    ts = [datetime.datetime(2024, 1, 1, tzinfo=UTC) + datetime.timedelta(
        minutes=rng.randrange(0, 360 * 24 * 60)) for _ in range(300)]
    ns = [rng.choice([1, 2, 5, 8, 9, 23, 80]) * rng.choice([1, -1]) for _ in ts]
    agree = 0
    for t, n in zip(ts, ns):
        want = reference_add(t, n, datetime.timedelta(hours=9), datetime.timedelta(hours=17),
                             holidays)
        ours = cal.add_working_time("CBH", t, datetime.timedelta(hours=n))
        assert ours == want, (t, n)
        theirs = (pd.Timestamp(t.replace(tzinfo=None)) + offset * n).to_pydatetime()
        theirs = theirs.replace(tzinfo=UTC)
        if theirs == ours:
            agree += 1
        else:
            # pandas' one convention of its own: a result on a closing instant is
            # the next opening (forward), on an opening the previous closing (back);
            # the same working time, and our instant is the one the meaning gives.
            edge = cal.next_open("CBH", ours) if n > 0 else cal.previous_close("CBH", ours)
            assert theirs == edge, (t, n, theirs, ours)
            assert cal.working_time("CBH", ours, theirs) == datetime.timedelta(0)
    assert agree > len(ts) // 2  # the convention is the only difference


def test_the_case_of_pandas_issue_29901():
    """CustomBusinessHour with holidays (09:00-17:00, Martin Luther King Day
    2014-01-20 a holiday) added 1..29 times to Friday 2014-01-17 13:00 gave
    results on the holiday and out of order once they crossed it; here every
    result is a working instant after the holiday, in order, and a Series of them
    gives the same."""
    holidays = ["2014-01-01", "2014-01-20", "2014-02-17"]
    cal = tallycal.Calendar.from_toml(cbh_source("09:00", "17:00", holidays))
    t = datetime.datetime(2014, 1, 17, 13)
    got = [cal.add_working_time("CBH", t, datetime.timedelta(hours=i)) for i in range(1, 30)]
    want = ["2014-01-17T14:00", "2014-01-17T15:00", "2014-01-17T16:00", "2014-01-17T17:00",
            "2014-01-21T10:00", "2014-01-21T11:00", "2014-01-21T12:00", "2014-01-21T13:00",
            "2014-01-21T14:00", "2014-01-21T15:00", "2014-01-21T16:00", "2014-01-21T17:00"]
    want += [f"2014-01-22T{h:02}:00" for h in range(10, 18)]
    want += [f"2014-01-23T{h:02}:00" for h in range(10, 18)] + ["2014-01-24T10:00"]
    assert [g.strftime("%Y-%m-%dT%H:%M") for g in got] == want
    assert all(g.date() != datetime.date(2014, 1, 20) for g in got)
    assert got == sorted(got)
    # Applied to a Series: the rows' own answers, the holiday never among them.
    s = pd.Series([pd.Timestamp(t)] * 29)
    hours = pd.Series(pd.to_timedelta(range(1, 30), unit="h"))
    out = s.tallycal.add_working_time(cal, "CBH", hours)
    assert out.dt.strftime("%Y-%m-%dT%H:%M").tolist() == want
    assert cal.working_time("CBH", s, out).tolist() == hours.tolist()


def test_lists_of_texts_and_datetimes_are_arrays():
    cal = tallycal.Calendar.shipped("XNYS")
    got = cal.next_close("XNYS", ["2024-11-29T10:00", datetime.datetime(2024, 12, 2, 10)],
                         utc=True)
    assert got.astype(str).tolist() == ["2024-11-29T18:00:00.000000000",
                                        "2024-12-02T21:00:00.000000000"]
    assert cal.working_time("XNYS", ["2024-12-02T09:00"], "2024-12-02T10:00").tolist() == \
        [np.timedelta64(30 * 60 * 10**9, "ns")]
    assert cal.add_working_time("XNYS", ["2024-12-02T09:30"] * 2, ["0:30", "-1s"]).astype(
        str).tolist() == ["2024-12-02T10:00:00.000000000", "2024-11-29T12:59:59.000000000"]


def test_the_vectorised_calls_release_the_gil(releases_gil):
    """A thread that only runs Python code advances while the engine answers a
    long array: with the GIL held, it could not run in the call's middle."""
    cal = tallycal.Calendar.shipped("XNYS")
    a = np.datetime64("2024-01-01T00:00", "s") + np.arange(1_000_000) * np.timedelta64(997, "s")
    seconds = a.view(np.int64)
    releases_gil(lambda: cal._hours("working_time", "XNYS", seconds, seconds + 3 * 86400),
                 lambda: cal._hours("add", "XNYS", seconds, np.int64(5 * 3600)))


def test_long_arrays_in_pieces_and_units(monkeypatch):
    """A call long enough to be shared among threads gives the answers of one
    thread, whatever the datetime64 unit (read rounded down to the second), and
    names the first element at fault even when it lies in a later piece."""
    cal = tallycal.Calendar.shipped("XNYS")
    rng = np.random.default_rng(5)
    n = 200_000
    start = (np.datetime64("2024-01-01T00:00:00", "ns")
             + rng.integers(0, 700 * 86400 * 10**9, n).astype("m8[ns]"))
    end = start + rng.integers(-10 * 86400 * 10**9, 10 * 86400 * 10**9, n).astype("m8[ns]")
    start[7] = np.datetime64("NaT")
    results = {}
    for threads in ("1", "4"):
        monkeypatch.setenv("TALLYCAL_THREADS", threads)
        results[threads] = (cal.working_time("XNYS", start, end, utc=True),
                            cal.add_working_time("XNYS", start, np.timedelta64(5, "h"), utc=True))
    for one, shared in zip(results["1"], results["4"]):
        np.testing.assert_array_equal(one, shared)
    # Nanoseconds in give the answers of the same instants in whole seconds.
    whole = cal.working_time("XNYS", start.astype("M8[s]"), end.astype("M8[s]"), utc=True)
    np.testing.assert_array_equal(results["1"][0], whole)
    assert np.isnat(results["4"][0][7]) and np.isnat(results["4"][1][7])
    late = start.copy()
    late[150_000] = np.datetime64("2100-06-01T00:00:00", "ns")
    late[180_000] = np.datetime64("2100-06-01T00:00:00", "ns")
    with pytest.raises(ValueError, match=r"element \[150000\]: instant 2100-06-01"):
        cal.working_time("XNYS", late, end, utc=True)
    # Before 1970 a fraction of a second rounds down, as numpy's cast does.
    t = np.array(["1969-12-31T15:00:00.5"], dtype="M8[ns]")
    assert cal.is_open("XNYS", t, utc=True)[0] == cal.is_open(
        "XNYS", t.astype("M8[s]"), utc=True)[0]
