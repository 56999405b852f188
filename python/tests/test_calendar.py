"""Calendar: loading and the file checks, the working-day calls against the
exports on the same inputs, errors, threads and the GIL."""
import datetime
import os
import threading

import numpy as np
import pytest

import tallycal

from conftest import FIRST_DAY, make_image, units_of

MON_FRI = ("Mon", "Tue", "Wed", "Thu", "Fri")


def holidays_on(weekdays, rng, n, lo=units_of(1900, 1, 1), hi=units_of(2100, 2, 28)):
    """n ascending distinct day numbers in [lo, hi] that fall on the weekdays
    given by WorkDay index (0 Sunday)."""
    days = np.unique(rng.integers(lo, hi, n * 4))
    days = days[np.isin(days % 7, weekdays)]
    return sorted(rng.choice(days, min(n, len(days)), replace=False).tolist())


def image_cases(rng):
    """(name, image, code): well-formed calendars and forced ones that break the
    format in ways the library still accepts."""
    std = make_image([
        {"code": "STD", "workdays": MON_FRI, "holidays": holidays_on([1, 2, 3, 4, 5], rng, 300)},
        {"code": "SIXDAY", "workdays": MON_FRI + ("Sat",),
         "holidays": holidays_on([1, 2, 3, 4, 5, 6], rng, 40, hi=units_of(2030, 1, 1))},
        {"code": "SUN", "workdays": ("Sun",)},
    ])
    rest = sorted(holidays_on([0, 1, 2, 3, 4, 5, 6], rng, 200))
    shuffled = list(rest)
    rng.shuffle(shuffled)
    return [
        ("std", std, "STD"), ("sixday", std, "sixday"), ("one weekday", std, "SUN"),
        ("holidays on rest days", make_image([{"code": "R", "workdays": MON_FRI,
                                               "holidays": rest}]), "R"),
        ("not ascending", make_image([{"code": "U", "workdays": MON_FRI,
                                       "holidays": shuffled}]), "U"),
        ("repeated holidays", make_image([{"code": "D", "workdays": MON_FRI,
                                           "holidays": rest[:50] + rest[:50]}]), "D"),
        ("WorkDaysPerWeek off", make_image([{"code": "W", "workdays": MON_FRI,
                                             "work_days_per_week": 7, "holidays": rest}]), "W"),
        ("flags other than 1", make_image([{"code": "F", "workdays": (0, 2, 0, 9, 0, 255, 0)},
                                           {"code": "G", "workdays": MON_FRI}]), "F"),
        ("single calendar", make_image([{"code": "ONLY", "workdays": MON_FRI,
                                         "holidays": rest[:20]}]), "only"),
    ]


def random_texts(rng, n):
    """SQL texts of random days: most up to 2100, some past it (with the
    library's extra days 2100-02-29 ...), a few far out."""
    parts = [rng.integers(FIRST_DAY, units_of(2100, 2, 28), n * 7 // 10),
             rng.integers(units_of(2100, 2, 28), units_of(2100, 2, 28) + 200 * 366, n // 5),
             rng.integers(FIRST_DAY, 2900000, n - n * 7 // 10 - n // 5)]
    days = np.concatenate(parts)
    rng.shuffle(days)
    return [tallycal.units_to_sql(int(d)) for d in days]


def date_or_none(text):
    """The Python date of an SQL text, or None for a day Python lacks."""
    try:
        return datetime.date.fromisoformat(text)
    except ValueError:
        return None


# ---- loading


def test_sample_file(sample_path):
    cal = tallycal.Calendar(sample_path)
    assert cal.codes == ("STD", "SIXDAY")
    assert cal.path == sample_path and not cal.force
    assert cal.count("STD", "2024-12-01", "2025-01-01") == 20
    assert cal.add("STD", "2024-12-20", 5) == datetime.date(2024, 12, 31)
    assert cal.add("sixday", "2024-12-20", 5) == datetime.date(2024, 12, 27)
    assert cal.sub("STD", "2025-01-02", 3) == datetime.date(2024, 12, 27)
    assert cal.is_workday("STD", "2024-12-25") is False
    with open(sample_path, "rb") as f:
        data = f.read()
    assert cal.image == data
    same = tallycal.Calendar.from_bytes(bytearray(data))
    assert same.codes == cal.codes and same.image == data and same.path is None
    assert tallycal.Calendar(os.fsencode(sample_path)).codes == cal.codes  # any path-like


def bad(data, *patch):
    data = bytearray(data)
    for at, value in zip(patch[::2], patch[1::2]):
        data[at:at + len(value)] = value
    return bytes(data)


GOOD = make_image([{"code": "STD", "workdays": MON_FRI, "holidays": [12559, 12560]},
                   {"code": "SIX", "workdays": MON_FRI + ("Sat",)}])


@pytest.mark.parametrize("data, message", [
    (bad(GOOD, 8, b"\x04\x00"), "entry 0 WorkDaysPerWeek = 4: the WorkDay flags -MTWTF- hold 5"),
    (bad(GOOD, 10, b"\x03\x00"), "entry 0 HolidayCount = 3: the run from element 1 ends past "
                                 "the file's 2 elements"),
    (bad(GOOD, 176, b"\x10\x31\x00\x00"), "HolidayList[2] = 12560 (2024-02-06): repeats"),
    (bad(GOOD, 14, b"\x00" * 7, 8, b"\x00\x00"), "entry 0 WorkDay = -------: no working weekday"),
    # 2024-02-10 is a Saturday
    (bad(GOOD, 180, b"\x14\x31\x00\x00"),
     "entry 0 HolidayList = 2024-02-10 Sat: 1 holiday of calendar \"STD\" on days it does not "
     "work (Sun, Sat), which every count subtracts all the same"),
], ids=lambda v: v if isinstance(v, str) else "")
def test_file_checks_refuse_unless_forced(tmp_path, data, message):
    path = tmp_path / "bad.cal"
    path.write_bytes(data)
    for load in (lambda **kw: tallycal.Calendar(path, **kw),
                 lambda **kw: tallycal.Calendar.from_bytes(data, **kw)):
        with pytest.raises(tallycal.CalendarError, match="has problems that change results") as e:
            load()
        assert isinstance(e.value, ValueError)
        assert any(message in p for p in e.value.problems), e.value.problems
        assert message in str(e.value)
        assert load(force=True).force


# What the checks note but leave to be used, as the tallycal command does.
@pytest.mark.parametrize("data, code, count", [
    (bad(GOOD, 0, b"std"), "SIX", 25),    # a lower-case code no request can select
    (bad(GOOD, 22, b"STD"), "STD", 19),   # a duplicate code: the first entry is selected
    (GOOD + b"\0\0", "STD", 19),          # a partial holiday element, never read
    (bad(GOOD, 21, b"\x09"), "STD", 19),  # a Reserved byte
    (bad(GOOD, 15, b"\x02"), "STD", 19),  # a WorkDay flag of 2, read as working
], ids=["lower-case code", "duplicate code", "partial element", "reserved", "flag 2"])
def test_notes_do_not_refuse(data, code, count):
    cal = tallycal.Calendar.from_bytes(data)
    assert not cal.force
    assert cal.count(code, "2024-02-01", "2024-03-01") == count


@pytest.mark.parametrize("size, message", [(175, "shorter than the 176 bytes"),
                                           (0, "shorter than the 176 bytes"),
                                           (65536, "longer than 65535 bytes")])
def test_sizes_the_library_refuses_even_forced(size, message):
    with pytest.raises(tallycal.CalendarError, match=message):
        tallycal.Calendar.from_bytes(make_image([{"code": "A", "workdays": MON_FRI}], size=size),
                                     force=True)


def test_missing_file_is_an_oserror(tmp_path):
    with pytest.raises(FileNotFoundError):
        tallycal.Calendar(tmp_path / "none.cal")
    with pytest.raises(IsADirectoryError):
        tallycal.Calendar(tmp_path)


# ---- the calls against the exports


def test_calls_equal_the_exports(loaded, rng):
    for name, image, code in image_cases(rng):
        cal = tallycal.Calendar.from_bytes(image, force=True)
        c = loaded(image)
        n = 3000
        a, b = random_texts(rng, n), random_texts(rng, n)
        last = tallycal.sql_to_units("9999-12-31")
        near = [tallycal.units_to_sql(min(max(tallycal.sql_to_units(t) + int(k), FIRST_DAY), last))
                for t, k in zip(a, rng.integers(-800, 800, n))]
        counts = np.concatenate([rng.integers(-300, 300, n - 200),
                                 rng.integers(-32767, 32768, 200)])
        # count: exact; the export wraps it at 16 bits
        got = cal.count(code, np.array(a), np.array(near + b[:0]))
        for i in range(n):
            want = c.dif(code, a[i], near[i])
            assert got[i] % 65536 == want % 65536, (name, a[i], near[i])
            if i < 300:
                assert cal.count(code, a[i], near[i]) == got[i]
        assert (cal.count(code, a, b) % 65536 ==
                np.array([c.dif(code, x, y) for x, y in zip(a, b)]) % 65536).all(), name
        # is_workday: a working day is one that a move by 0 keeps
        got = cal.is_workday(code, a)
        want = np.array([c.add(code, t, 0) == t for t in a])
        assert (got == want).all(), name
        assert [cal.is_workday(code, t) for t in a[:300]] == want[:300].tolist()
        # add, sub: the export's text, or no result; the package's date of it
        for move, export in ((cal.add, c.add), (cal.sub, c.sub)):
            wants = [export(code, t, int(k)) for t, k in zip(a, counts)]
            dates = [date_or_none(w) if w else None for w in wants]
            if all(d is not None for d in dates):
                got = move(code, np.array(a), counts)
                assert (got == np.array(dates, dtype="M8[D]")).all(), name
            for i in range(n if name == "std" else 400):
                if dates[i] is not None and dates[i].year <= 9999:
                    assert move(code, a[i], int(counts[i])) == dates[i], (name, a[i], counts[i])
                else:
                    with pytest.raises(ValueError):
                        move(code, a[i], int(counts[i]))
                    if wants[i] is not None:  # a day that Python or numpy lacks
                        with pytest.raises(ValueError, match="Gregorian calendar lacks"
                                           if date_or_none(wants[i]) is None else "9999"):
                            move(code, a[i], int(counts[i]))


@pytest.mark.parametrize("mask", ["1111100", "1111110", "0000001", "1010101"])
def test_calls_equal_numpy_busday(rng, mask):
    flags = [int(mask[6])] + [int(ch) for ch in mask[:6]]  # Sunday first
    working = [d for d in range(7) if flags[d]]
    holidays = holidays_on(working, rng, 400)
    cal = tallycal.Calendar.from_bytes(make_image([{"code": "X", "workdays": flags,
                                                    "holidays": holidays}]))
    nh = np.array(holidays, dtype="i8") + np.datetime64("1989-09-17", "D")
    n = 20000
    lo, hi = np.datetime64("1900-01-01"), np.datetime64("2100-02-28")
    a = lo + rng.integers(0, (hi - lo).astype(int) + 1, n)
    b = np.clip(a + rng.integers(-2000, 2000, n), lo, hi)
    args = {"weekmask": mask, "holidays": nh}
    assert (cal.count("X", a, b) == np.busday_count(a, b, **args)).all()
    assert (cal.is_workday("X", a) == np.is_busday(a, **args)).all()
    k = rng.integers(-500, 500, n)
    safe = (a > lo + 4000) & (a < hi - 4000)
    a, k = a[safe], k[safe]
    assert (cal.add("X", a, k) == np.busday_offset(a, k, roll="forward", **args)).all()
    # sub(d, k) is add(d, -k), except that a count of 0 rolls back
    want = np.where(k == 0, np.busday_offset(a, 0, roll="backward", **args),
                    np.busday_offset(a, -k, roll="forward", **args))
    assert (cal.sub("X", a, k) == want).all()


# ---- inputs and outputs


def test_input_kinds_and_broadcasting(sample_path):
    cal = tallycal.Calendar(sample_path)
    day = datetime.date(2024, 12, 20)
    for same in ("2024-12-20", day, np.datetime64("2024-12-20"),
                 np.datetime64("2024-12-20T13:45", "m"), datetime.datetime(2024, 12, 20, 23, 0)):
        assert cal.add("STD", same, 5) == datetime.date(2024, 12, 31)
    assert cal.add("STD", "2024-12-20", np.int8(5)) == datetime.date(2024, 12, 31)
    texts = ["2024-12-20", "2024-12-23"]
    want = np.array(["2024-12-31", "2025-01-02"], dtype="M8[D]")
    for dates in (texts, tuple(texts), np.array(texts), np.array(texts, dtype=object),
                  [day, np.datetime64("2024-12-23")], np.array(texts, dtype="M8[ns]"),
                  np.array(texts, dtype="M8[D]")[::1]):
        got = cal.add("STD", dates, 5)
        assert got.dtype == np.dtype("M8[D]") and (got == want).all(), dates
    assert cal.add("STD", np.array(["2024-12-20"] * 4, dtype="M8[D]")[::2], [5, 6]).tolist() == [
        datetime.date(2024, 12, 31), datetime.date(2025, 1, 2)]
    got = cal.count("STD", np.array(["2024-12-01", "2024-11-01"]).reshape(2, 1),
                    ["2025-01-01", "2024-12-01", "2024-11-01"])
    assert got.dtype == np.int64 and got.tolist() == [[20, 0, -21], [41, 21, 0]]
    got = cal.is_workday("SIXDAY", np.array([["2024-12-21", "2024-12-22"]]))
    assert got.dtype == np.bool_ and got.tolist() == [[True, False]]
    assert cal.count("STD", np.array("2024-12-01"), "2025-01-01").shape == ()
    assert cal.add("STD", [], []).shape == (0,)
    with pytest.raises(ValueError, match="shape mismatch|broadcast"):
        cal.count("STD", ["2024-12-01"] * 2, ["2025-01-01"] * 3)


def test_counts_are_exact_and_results_past_2100(sample_path):
    plain = tallycal.Calendar.from_bytes(make_image([{"code": "P", "workdays": MON_FRI},
                                                     {"code": "ALL", "workdays": (1,) * 7}]))
    # 52500 working days: the C interface's 16-bit count wraps this to -13036
    assert plain.count("P", "1989-09-17", tallycal.units_to_sql(73500)) == 52500
    cal = tallycal.Calendar(sample_path)
    # the library's 2100-02-29 exists as text and in counts, not as a Python date
    assert plain.count("ALL", "2100-02-28", "2100-03-01") == 2
    assert plain.is_workday("ALL", "2100-02-29")
    with pytest.raises(ValueError, match="2100-02-29 is a day of the library's numbering"):
        plain.add("ALL", "2100-02-28", 1)
    with pytest.raises(ValueError, match=r"element \[1\]: 2100-02-29 is a day"):
        plain.add("ALL", ["2100-02-27", "2100-02-28"], 1)
    # past 9999: a datetime64 but no datetime.date
    far = cal.add("STD", ["9999-12-31"], 10)
    assert far[0] == np.datetime64("10000-01-14")
    with pytest.raises(ValueError, match="10000-01-14 lies past 9999-12-31"):
        cal.add("STD", "9999-12-31", 10)
    assert cal.count("STD", np.datetime64("12000-03-01"), np.datetime64("12000-03-08")) == 5


ERRORS = [
    (lambda c: c.count("XX", "2024-01-01", "2024-02-01"), tallycal.UnknownCode,
     "no calendar 'XX' in .*; its codes are STD, SIXDAY"),
    (lambda c: c.add("STDSTDSTD", "2024-01-01", 1), KeyError, "its codes are STD, SIXDAY"),
    (lambda c: c.add(b"STD", "2024-01-01", 1), TypeError, "code must be a str"),
    (lambda c: c.add("ST\0", "2024-01-01", 1), ValueError, "NUL"),
    (lambda c: c.count("STD", "2024-13-01", "2024-02-01"), ValueError, "'2024-13-01'"),
    (lambda c: c.count("STD", ["2024-01-01", "2024-1-1"], "2024-02-01"), ValueError,
     r"begin\[1\]: invalid date text '2024-1-1'"),
    (lambda c: c.count("STD", np.array(["2024-01-01", "2024-01-0\u00e9"]), "2024-02-01"),
     ValueError, r"begin\[1\]: invalid date text"),
    (lambda c: c.is_workday("STD", "2024-01-01\0"), ValueError, "NUL"),
    (lambda c: c.is_workday("STD", datetime.date(1899, 12, 31)), ValueError, "before 1900-01-01"),
    (lambda c: c.is_workday("STD", np.datetime64("1899-12-31")), ValueError, "before 1900-01-01"),
    (lambda c: c.is_workday("STD", np.datetime64("40000-01-01")), ValueError, "after 32767-12-31"),
    (lambda c: c.is_workday("STD", np.array(["2024-01-01", "NaT"], dtype="M8[D]")), ValueError,
     r"date\[1\]: NaT"),
    (lambda c: c.is_workday("STD", 12559), TypeError, "a date must be"),
    (lambda c: c.is_workday("STD", np.array([12559])), TypeError, "dates must be"),
    (lambda c: c.add("STD", "2024-01-01", 32768), OverflowError, "count 32768 lies outside"),
    (lambda c: c.sub("STD", "2024-01-01", -32768), OverflowError, "outside -32767..32767"),
    (lambda c: c.add("STD", "2024-01-01", 2**70), OverflowError, "outside"),
    (lambda c: c.add("STD", "2024-01-01", [1, 40000]), OverflowError, r"count\[1\]: count 40000"),
    (lambda c: c.add("STD", "2024-01-01", np.array([2**64 - 1], dtype=np.uint64)), OverflowError,
     "outside"),
    (lambda c: c.add("STD", "2024-01-01", 1.0), TypeError, "count must be an int"),
    (lambda c: c.add("STD", "2024-01-01", [1.0]), TypeError, "counts must be integers"),
    (lambda c: c.sub("STD", "1900-01-02", 10), ValueError, "leaves 1900-01-01..32767-12-31"),
    (lambda c: c.add("STD", np.array(["2024-01-01", "32767-12-30"], dtype="M8[D]"), 10),
     ValueError, r"element \[1\]: \*\*\*\*-12-30 \+ 10 working days .* leaves"),
]


@pytest.mark.parametrize("call, error, match", ERRORS)
def test_errors(sample_path, call, error, match):
    with pytest.raises(error, match=match):
        call(tallycal.Calendar(sample_path))


def test_calendar_defects_raise(rng):
    none = tallycal.Calendar.from_bytes(
        make_image([{"code": "NONE", "workdays": ()}, {"code": "OUT", "workdays": MON_FRI,
                                                       "first": 3, "count": 5}]), force=True)
    assert none.count("NONE", "2024-01-01", "2024-02-01") == 0
    with pytest.raises(tallycal.CalendarError, match="no working weekday"):
        none.add("NONE", "2024-01-01", 1)
    with pytest.raises(tallycal.CalendarError, match="holidays outside the file"):
        none.is_workday("OUT", "2024-01-01")
    lazy = tallycal.Calendar.from_bytes(make_image(
        [{"code": "Z", "workdays": MON_FRI, "work_days_per_week": 0}]), force=True)
    with pytest.raises(tallycal.CalendarError, match="WorkDaysPerWeek does not match"):
        lazy.add("Z", "2024-01-01", 10)


def test_callers_objects_are_not_written(sample_path):
    cal = tallycal.Calendar(sample_path)
    code = "std"
    dates = np.array(["2024-12-20", "2024-12-23"], dtype="M8[D]")
    counts = np.array([5, 6])
    before = dates.copy(), counts.copy()
    cal.add(code, dates, counts)
    cal.count(code, dates, dates)
    assert code == "std" and "std".upper() == "STD"
    assert (dates == before[0]).all() and (counts == before[1]).all()
    data = bytearray(cal.image)
    copy = tallycal.Calendar.from_bytes(data)
    data[0:3] = b"XYZ"
    assert copy.codes == ("STD", "SIXDAY")


# ---- threads and the GIL


def test_threads_share_one_calendar(sample_path, rng):
    cal = tallycal.Calendar(sample_path)
    n = 20000
    a = np.datetime64("2015-01-01") + rng.integers(0, 6000, n)
    b = a + rng.integers(-1000, 1000, n)
    k = rng.integers(-2000, 2000, n)
    texts = [str(d) for d in a[:200]]

    def job():
        return (cal.count("STD", a, b), cal.add("STD", a, k), cal.sub("SIXDAY", a, k),
                cal.is_workday("STD", a), [cal.add("STD", t, 3) for t in texts])

    serial = job()
    results = [None] * 8

    def run(i):
        for _ in range(5):
            results[i] = job()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
        assert not t.is_alive()
    for r in results:
        for got, want in zip(r[:4], serial[:4]):
            assert (got == want).all()
        assert r[4] == serial[4]


def test_vectorised_calls_release_the_gil(sample_path, releases_gil):
    """A thread that only runs Python code advances while one long call runs:
    with the GIL held for the call, it could not run in the call's middle."""
    cal = tallycal.Calendar(sample_path)
    a = np.datetime64("2000-01-01") + np.arange(6_000_000) % 20000
    b = a + 4000
    releases_gil(lambda: cal.count("STD", a, b), lambda: cal.add("STD", a, 3000))


def test_every_public_name_is_documented_with_an_example():
    names = [getattr(tallycal, n) for n in tallycal.__all__ if not n[0].isupper() or
             n == "Calendar"]
    names += [getattr(tallycal.Calendar, n) for n in
              ("__init__", "from_bytes", "count", "add", "sub", "is_workday")]
    for obj in [tallycal] + names:
        assert ">>>" in (obj.__doc__ or ""), obj
    for obj in (tallycal.CalendarError, tallycal.UnknownCode, tallycal.Calendar.codes,
                tallycal.Calendar.image):
        assert obj.__doc__, obj
