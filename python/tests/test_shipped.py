"""The calendars shipped inside the package (tallycal/calendars/CODE.toml, read with
importlib.resources): shipped_calendars(), Calendar.shipped(code), and a source of
one's own that takes their holiday sets with `shipped = [...]`. The tests use the
three calendars every build has (DE, GB-EAW, US); others come and go."""
import datetime
import pathlib
import pickle
import warnings
from importlib import resources

import pytest

import tallycal

D = datetime.date.fromisoformat
ROOT = pathlib.Path(__file__).resolve().parents[2]
OFFICE = ('shipped = ["gb-eaw"]\n[[calendar]]\ncode = "OFFICE"\n'
          'workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\nuse = ["gb-eaw"]\n'
          'holidays = [2024-08-01]\n')


def test_the_package_holds_the_sources_and_not_the_peer_files():
    folder = resources.files("tallycal") / "calendars"
    names = {entry.name for entry in folder.iterdir()}
    assert {"DE.toml", "GB-EAW.toml", "US.toml"} <= names
    assert not [n for n in names if n.endswith(".peers.toml")]
    # The sources as the project holds them.
    for name in ("DE.toml", "GB-EAW.toml", "US.toml"):
        assert (folder / name).read_bytes() == (ROOT / "data" / "calendars" / name).read_bytes()


def test_shipped_calendars_lists_code_name_years_and_as_of():
    listed = tallycal.shipped_calendars()
    codes = [c.code for c in listed]
    assert codes == sorted(codes)
    by_code = {c.code: c for c in listed}
    for code in ("DE", "GB-EAW", "US"):
        shipped = by_code[code]
        assert isinstance(shipped, tallycal.ShippedCalendar)
        assert isinstance(shipped.name, str) and shipped.name
        assert (shipped.first_year, shipped.last_year) == (1995, 2060)
        assert shipped.as_of is None or isinstance(shipped.as_of, datetime.date)


def test_shipped_calendar_answers_as_its_source_does():
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the build's notes on the catalogue are not the user's
        cal = tallycal.Calendar.shipped("gb-eaw")
    assert cal.codes == ("GB-EAW",)
    assert pathlib.Path(cal.path).name == "GB-EAW.toml"
    days = [day for day, _ in cal.holidays("GB-EAW", "2024-01-01", "2024-12-31")]
    assert days == [D(d) for d in ("2024-01-01", "2024-03-29", "2024-04-01", "2024-05-06",
                                   "2024-05-27", "2024-08-26", "2024-12-25", "2024-12-26")]
    assert all(name for _, name in cal.holidays("GB-EAW", "2024-01-01", "2024-12-31"))
    assert cal.add("GB-EAW", "2024-12-24", 1) == D("2024-12-27")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        built = tallycal.Calendar.from_source(ROOT / "data" / "calendars" / "GB-EAW.toml")
    assert cal.image == built.image


def test_a_date_past_the_years_warns_as_the_tool_does():
    cal = tallycal.Calendar.shipped("US")
    with pytest.warns(UserWarning, match=r'"US".* 1995 to 2060'):
        cal.count("US", "2070-01-01", "2070-02-01")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        cal.count("US", "2024-01-01", "2024-02-01")


def test_an_unknown_code_names_the_shipped_codes():
    with pytest.raises(tallycal.UnknownCode, match=r"no shipped calendar 'GB-EWA'; the shipped "
                       r"codes are .*\bGB-EAW\b"):
        tallycal.Calendar.shipped("GB-EWA")


def test_own_source_takes_a_shipped_set_and_adds_a_day():
    with pytest.warns(UserWarning, match=r'<toml>: calendar "OFFICE": left out'):
        cal = tallycal.Calendar.from_toml(OFFICE)
    august = cal.holidays("OFFICE", "2024-08-01", "2024-08-31")
    assert [day for day, _ in august] == [D("2024-08-01"), D("2024-08-26")]
    assert august[1][1] == tallycal.Calendar.shipped("GB-EAW").holidays(
        "GB-EAW", "2024-08-26", "2024-08-26")[0][1]
    with pytest.raises(tallycal.CalendarError, match=r'<toml>:1:12: no shipped calendar "XZ" '
                       r"\(shipped: .*GB-EAW.*\)"):
        tallycal.Calendar.from_toml(OFFICE.replace('"gb-eaw"]', '"XZ"]'))


def test_a_shipped_calendar_with_make_up_days_answers_as_its_source(monkeypatch):
    # XM, a fixture of the tool's tests, works two Sundays and takes the sets of XN.
    folder = ROOT / "tests" / "tools" / "fixtures" / "shipped-makeup"
    monkeypatch.setattr(tallycal, "_shipped_folder", lambda: folder)
    cal = tallycal.Calendar.shipped("xm")
    source = tallycal.Calendar.from_source(folder / "XM.toml")
    for c in (cal, source, pickle.loads(pickle.dumps(cal))):
        assert c.is_workday("XM", "2024-02-04") and c.is_workday("XM", "2024-02-18")
        assert not c.is_workday("XM", "2024-01-01")
        assert c.count("XM", "2024-02-01", "2024-02-29") == 17
        assert c.add("XM", "2024-02-09", 1) == D("2024-02-18")
        assert c.holidays("XM", "2024-01-01", "2024-02-12") == [
            (D("2024-01-01"), "New Year's Day"), (D("2024-02-12"), "Spring Festival")]
    assert cal.image == source.image
