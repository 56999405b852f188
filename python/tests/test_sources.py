"""Calendars from calendar sources (from_source, from_toml) and the conventions
(roll, nth, inclusive counts): a source gives the file `tallycal calendar build`
writes of it, and the conventions give the command's answers, those of
tests/tools/conventions_cli_test.cpp on the same fixtures."""
import datetime
import os
import pathlib
import warnings

import numpy as np
import pytest

import tallycal

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "tools" / "fixtures"
SAMPLE_TOML = ROOT / "data" / "sample.toml"
D = datetime.date.fromisoformat
MWF = '[[calendar]]\ncode = "MWF"\nworkdays = ["Mon", "Wed", "Fri"]\nuse = ["x"]\n'
XMAS = "[holidays.x]\ndates = [2024-12-25]\n"


def quiet(call, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return call(*args, **kwargs)


@pytest.fixture(scope="module")
def conv():
    return tallycal.Calendar.from_source(FIXTURES / "conv.toml")


@pytest.fixture(scope="module")
def ends():
    return tallycal.Calendar.from_source(str(FIXTURES / "ends.toml"))


def test_sample_source_is_the_built_sample():
    with open(os.environ["TALLYCAL_SAMPLE"], "rb") as f:
        built = f.read()
    with pytest.warns(UserWarning, match=r'sample\.toml: calendar "STD": left out 13 holidays'):
        cal = tallycal.Calendar.from_source(SAMPLE_TOML)
    assert cal.image == built
    assert cal.path == str(SAMPLE_TOML) and cal.codes == ("STD", "SIXDAY")
    text = SAMPLE_TOML.read_text()
    assert quiet(tallycal.Calendar.from_toml, text).image == built
    assert quiet(tallycal.Calendar.from_toml, text).path is None
    # Equal to the built file loaded: the same answers.
    loaded = tallycal.Calendar.from_bytes(built)
    days = np.arange("2020-01-01", "2031-01-01", dtype="datetime64[D]")
    assert (cal.is_workday("STD", days) == loaded.is_workday("STD", days)).all()


def test_includes_are_read_relative_to_the_file(tmp_path, monkeypatch):
    (tmp_path / "cals" / "sets").mkdir(parents=True)
    (tmp_path / "cals" / "sets" / "x.toml").write_text(XMAS)
    source = "include = ['sets/x.toml']\n" + MWF
    (tmp_path / "cals" / "cal.toml").write_text(source)
    monkeypatch.chdir(tmp_path)
    cal = tallycal.Calendar.from_source("cals/cal.toml")
    assert not cal.is_workday("MWF", "2024-12-25") and cal.is_workday("MWF", "2024-12-27")
    assert tallycal.Calendar.from_toml(source, tmp_path / "cals").image == cal.image
    assert tallycal.Calendar.from_toml(source, base_dir=str(tmp_path / "cals")).image == cal.image


@pytest.mark.parametrize("call, first_error", [
    (lambda d: tallycal.Calendar.from_toml("include = ['sets/x.toml']\n" + MWF),
     '<toml>:1:12: cannot include "sets/x.toml" here (no files can be read)'),
    (lambda d: tallycal.Calendar.from_toml("include = ['gone.toml']\n" + MWF, d),
     "{d}/<toml>:1:12: cannot read \"{d}/gone.toml\": No such file or directory"),
    (lambda d: tallycal.Calendar.from_toml('[[calendar]]\ncode = 7\n'),
     '<toml>:2:8: "code" must be a string'),
])
def test_refused_sources(tmp_path, call, first_error):
    with pytest.raises(tallycal.CalendarError) as e:
        call(tmp_path)
    first_error = first_error.format(d=tmp_path)
    assert e.value.errors[0] == first_error
    assert str(e.value).startswith("calendar source ")
    assert "\n  " + first_error in str(e.value)


def test_a_missing_source_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        tallycal.Calendar.from_source(tmp_path / "none.toml")


# (code, date, convention, the tool's answer): `tallycal roll -f conv.cal ...`.
ROLLS = [
    ("STD", "2024-12-28", "following", "2024-12-30"),
    ("STD", "2024-12-25", "following", "2024-12-27"),
    ("STD", "2024-08-31", "following", "2024-09-02"),
    ("STD", "2024-06-01", "following", "2024-06-03"),
    ("STD", "2024-12-25", "preceding", "2024-12-24"),
    ("STD", "2024-08-31", "preceding", "2024-08-30"),
    ("STD", "2024-06-01", "preceding", "2024-05-31"),
    ("STD", "2024-12-25", "modified-following", "2024-12-27"),
    ("STD", "2024-08-31", "modified-following", "2024-08-30"),
    ("STD", "2024-06-01", "modified-following", "2024-06-03"),
    ("STD", "2024-12-25", "modified-preceding", "2024-12-24"),
    ("STD", "2024-08-31", "modified-preceding", "2024-08-30"),
    ("STD", "2024-06-01", "modified-preceding", "2024-06-03"),
]
# On ends.toml (the first and last two dates are holidays).
END_ROLLS = [
    ("ALL", "9999-12-31", "modified-following", "9999-12-29"),
    ("ALL", "9999-12-30", "modified-following", "9999-12-29"),
    ("ALL", "9999-12-31", "modified-preceding", "9999-12-29"),
    ("ALL", "9999-12-31", "preceding", "9999-12-29"),
    ("STD", "9999-12-31", "modified-following", "9999-12-27"),
    ("ALL", "1900-01-01", "modified-preceding", "1900-01-03"),
    ("ALL", "1900-01-01", "modified-following", "1900-01-03"),
]


def test_roll_gives_the_tools_answers(conv, ends):
    for cal, cases in ((conv, ROLLS), (ends, END_ROLLS)):
        for code, day, convention, expected in cases:
            assert quiet(cal.roll, code, day, convention) == D(expected), (code, day, convention)
    assert conv.roll("STD", "2024-12-28") == D("2024-12-30")  # following by default
    days = np.array([d for _, d, c, _ in ROLLS if c == "preceding"], dtype="datetime64[D]")
    assert conv.roll("STD", days, "preceding").tolist() == [
        D(e) for _, _, c, e in ROLLS if c == "preceding"]


@pytest.mark.parametrize("code, year, month, n, expected", [
    ("STD", 2025, 1, 1, "2025-01-02"), ("STD", 2024, 12, 3, "2024-12-04"),
    ("STD", 2024, 12, -1, "2024-12-31"), ("STD", 2024, 12, -3, "2024-12-27"),
    ("STD", 2024, 12, 20, "2024-12-31"), ("STD", 2024, 12, -20, "2024-12-02"),
    ("mwf", 2024, 12, 1, "2024-12-02"),
])
def test_nth_gives_the_tools_answers(conv, code, year, month, n, expected):
    assert conv.nth(code, year, month, n) == D(expected)


def test_nth_at_the_ends(ends):
    assert quiet(ends.nth, "ALL", 9999, 12, -1) == D("9999-12-29")
    assert quiet(ends.nth, "ALL", 1900, 1, 1) == D("1900-01-03")


def test_inclusive_counts_give_the_tools_answers(conv, ends):
    # `tallycal dif [--inclusive]`: NETWORKDAYS, reversed minus [to, from].
    cases = [("2024-12-23", "2024-12-27", False, 2), ("2024-12-23", "2024-12-27", True, 3),
             ("2024-12-27", "2024-12-23", True, -3), ("2024-12-23", "2024-12-25", True, 2),
             ("2024-12-25", "2024-12-23", True, -2), ("2024-12-24", "2024-12-24", True, 1),
             ("2024-12-25", "2024-12-25", True, 0)]
    for a, b, inclusive, expected in cases:
        assert conv.count("STD", a, b, inclusive=inclusive) == expected, (a, b, inclusive)
    inclusive = [c for c in cases if c[2]]
    got = conv.count("STD", [c[0] for c in inclusive], [c[1] for c in inclusive], inclusive=True)
    assert got.tolist() == [c[3] for c in inclusive]
    assert quiet(ends.count, "ALL", "9999-12-28", "9999-12-31", inclusive=True) == 2


def test_inclusive_counts_of_pandas_series(conv):
    import pandas as pd
    begin = pd.Series(pd.to_datetime(["2024-12-23", "2024-12-27", None]), index=[5, 6, 7])
    got = conv.count("STD", begin, "2024-12-25", inclusive=True)
    assert got.tolist()[:2] == [2, -1] and got.isna().tolist() == [False, False, True]
    assert list(got.index) == [5, 6, 7]


@pytest.mark.parametrize("call, message", [
    (lambda c, e: e.roll("ALL", "9999-12-31", "following"),
     "no working day on or after 9999-12-31 (the dates end at 9999-12-31)"),
    (lambda c, e: e.roll("ALL", "1900-01-02", "preceding"),
     "no working day on or before 1900-01-02 (the dates begin at 1900-01-01)"),
    (lambda c, e: c.roll("STD", "2024-12-25", "backward"),
     "convention 'backward' is not one of following, preceding, modified-following, "
     "modified-preceding"),
    (lambda c, e: c.nth("STD", 2024, 12, 21), "2024-12 has 20 working days, fewer than 21"),
    (lambda c, e: c.nth("STD", 2024, 12, 0),
     "n 0 is not a whole number from 1 to 32767 or -32767 to -1"),
    (lambda c, e: c.nth("STD", 2024, 13, 1), "month 2024-13 lies outside 1900-01 to 9999-12"),
    (lambda c, e: c.roll("STD", np.datetime64("10000-01-03"), "following"),
     "10000-01-03 lies after 9999-12-31, the last day of the conventions"),
    (lambda c, e: c.roll("STD", np.array(["2024-12-25", "10000-01-03"], dtype="datetime64[D]")),
     "element [1]: 10000-01-03 lies after 9999-12-31, the last day of the conventions"),
    (lambda c, e: e.roll("ALL", np.array(["9999-12-29", "9999-12-31"], dtype="datetime64[D]")),
     "element [1]: no working day on or after 9999-12-31 (the dates end at 9999-12-31)"),
    (lambda c, e: c.count("STD", "2024-12-25", np.array(["2024-12-26", "10000-01-03"],
                                                         dtype="datetime64[D]"), inclusive=True),
     "element [1]: 10000-01-03 lies after 9999-12-31, the last day of the conventions"),
])
def test_conventions_without_an_answer(conv, ends, call, message):
    with pytest.raises(ValueError) as e:
        quiet(call, conv, ends)
    assert str(e.value) == message


# `tallycal holidays` on the same fixture (tests/tools/cli/holidays_cli_test.cpp):
# observed days named as such, rest-day holidays left out as the build leaves them
# out, a day without a name None, both ends of the range included.
HOLIDAY_CASES = [
    ("UK", "2022-01-01", "2022-12-31",
     [("2022-01-03", "New Year's Day (observed)"), ("2022-06-03", None),
      ("2022-09-19", "State Funeral"), ("2022-12-26", "Boxing Day"),
      ("2022-12-27", "Christmas Day (observed)")]),
    ("uk", "2021-12-27", "2022-01-03",
     [("2021-12-27", "Christmas Day (observed)"), ("2021-12-28", "Boxing Day (observed)"),
      ("2022-01-03", "New Year's Day (observed)")]),
    ("UK", D("2022-09-19"), D("2022-09-19"), [("2022-09-19", "State Funeral")]),
    ("PLAIN", "2021-01-01", "2021-12-31", [("2021-12-25", None)]),
    ("UK", "2030-01-01", "2030-12-31", []),
]


@pytest.fixture(scope="module")
def named():
    return quiet(tallycal.Calendar.from_source, FIXTURES / "named.toml")


@pytest.mark.parametrize("code,start,end,want", HOLIDAY_CASES)
def test_holidays_named_as_the_command_lists_them(named, code, start, end, want):
    assert named.holidays(code, start, end) == [(D(d), n) for d, n in want]


def test_holidays_of_a_built_file_have_no_names(named):
    built = tallycal.Calendar.from_bytes(named.image)
    assert built.holidays("UK", "2022-01-01", "2022-12-31") == [
        (d, None) for d, _ in named.holidays("UK", "2022-01-01", "2022-12-31")]
    toml = tallycal.Calendar.from_toml(MWF + XMAS)
    assert toml.holidays("MWF", "2024-12-25", "2024-12-25") == [(D("2024-12-25"), None)]


def test_holidays_refusals(named):
    with pytest.raises(ValueError, match="end 2022-01-01 is before start 2022-12-31"):
        named.holidays("UK", "2022-12-31", "2022-01-01")
    with pytest.raises(tallycal.UnknownCode):
        named.holidays("US", "2022-01-01", "2022-12-31")


def test_holidays_as_frame(named):
    import pandas as pd
    frame = named.holidays("UK", "2021-12-27", "2022-06-03", as_frame=True)
    assert list(frame.columns) == ["date", "name"]
    assert frame["date"].dtype.kind == "M"
    assert list(frame.itertuples(index=False, name=None)) == [
        (pd.Timestamp(d), n) for d, n in named.holidays("UK", "2021-12-27", "2022-06-03")]
    assert frame["name"].iloc[-1] is None
    empty = named.holidays("UK", "2030-01-01", "2030-12-31", as_frame=True)
    assert list(empty.columns) == ["date", "name"] and len(empty) == 0


MAKE_UP = FIXTURES / "makeup.toml"


def test_make_up_days_are_working_days():
    # Sunday 2024-02-04 and 2024-02-18 are worked; 12 to 16 February are holidays.
    cal = tallycal.Calendar.from_source(MAKE_UP)
    assert cal.is_workday("CN", "2024-02-04") and cal.is_workday("CN", "2024-02-18")
    assert not cal.is_workday("CN", "2024-02-11") and not cal.is_workday("CN", "2024-02-12")
    assert cal.count("CN", "2024-02-01", "2024-02-29") == 17
    assert cal.add("CN", "2024-02-09", 1) == D("2024-02-18")
    assert cal.sub("CN", "2024-02-19", 1) == D("2024-02-18")
    assert cal.roll("CN", "2024-02-03") == D("2024-02-04")
    assert cal.nth("CN", 2024, 2, 3) == D("2024-02-04")
    days = np.array(["2024-02-03", "2024-02-04", "2024-02-05"], dtype="datetime64[D]")
    assert list(cal.is_workday("CN", days)) == [False, True, True]
    # The file it makes has no place for them.
    assert not tallycal.Calendar.from_bytes(cal.image).is_workday("CN", "2024-02-04")
    assert tallycal.Calendar.from_toml(MAKE_UP.read_text()).is_workday("CN", "2024-02-18")


def test_holidays_and_pickles_of_a_calendar_with_make_up_days():
    import pickle
    cal = tallycal.Calendar.from_source(MAKE_UP)
    assert cal.holidays("CN", "2024-02-01", "2024-02-13") == [
        (D("2024-02-12"), "Spring Festival"), (D("2024-02-13"), None)]
    again = pickle.loads(pickle.dumps(cal))
    assert again.is_workday("CN", "2024-02-04")
    assert again.count("CN", "2024-02-01", "2024-02-29") == 17
    assert again.holidays("CN", "2024-02-12", "2024-02-12") == [(D("2024-02-12"), "Spring Festival")]
