"""Calendar codes, checked by the tallycal command's rule, and the command's warning
for dates outside the years a calendar lists holidays for."""
import warnings

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import tallycal
import tallycal.pandas  # noqa: F401 (registers the accessors)

from conftest import make_image, units_of

MON_FRI = ("Mon", "Tue", "Wed", "Thu", "Fri")

ONE = make_image([{"code": "OFFICE", "workdays": MON_FRI, "holidays": [units_of(2025, 12, 25)]}])
BLANK = make_image([{"code": "", "workdays": MON_FRI}])
TWO = make_image([{"code": "STD", "workdays": MON_FRI},
                  {"code": "SAT", "workdays": MON_FRI + ("Sat",)}])

# (file, code, accepted, the export answers it): the library selects entry 0 of a
# file with one calendar for any code; a request must name the stored code there
# (any code when it is blank). Codes are upper-cased and blank-padded; a code that
# begins with a blank is the empty one; more than 8 characters are refused.
CODES = [
    (ONE, "OFFICE", True, True),
    (ONE, "office", True, True),
    (ONE, "OFFICE  ", True, True),
    (ONE, "", True, True),
    (ONE, " X", True, True),
    (ONE, "NOPE", False, True),
    (ONE, "OFFICEX", False, True),
    (ONE, "OFFICE   ", False, True),  # 9 characters
    (BLANK, "ANY", True, True),
    (BLANK, "", True, True),
    (BLANK, "ANYTHING1", False, True),
    (TWO, "sat", True, True),
    (TWO, "STD     X", False, True),  # the library reads its first 8 bytes: STD
    (TWO, "NOPE", False, False),
]


FILE_NAMES = {ONE: "one", BLANK: "blank", TWO: "two"}


@pytest.mark.parametrize("image, code, accepted, export_answers", CODES,
                         ids=[f"{FILE_NAMES[image]}-{code!r}" for image, code, *_ in CODES])
def test_a_code_must_be_the_stored_one(loaded, image, code, accepted, export_answers):
    cal = tallycal.Calendar.from_bytes(image)
    exported = loaded(image).add(code, "2025-12-24", 1) if export_answers else None
    if accepted:
        assert str(cal.add(code, "2025-12-24", 1)) == exported
        assert cal.count(code, ["2025-12-01"], "2026-01-01").shape == (1,)
        return
    codes = ", ".join(cal.codes) or "none"
    calls = [lambda: cal.add(code, "2025-12-24", 1), lambda: cal.count(code, "2025-12-01",
                                                                       ["2026-01-01"]),
             lambda: cal.is_workday(code, pd.Series(["2025-12-24"])),
             lambda: pd.Series(pd.to_datetime(["2025-12-24"])).tallycal.sub(cal, code, 1)]
    for call in calls:
        with pytest.raises(tallycal.UnknownCode) as raised:
            call()
        assert raised.value.args[0] == f"no calendar {code!r} in image; its codes are {codes}"


def test_a_dask_graph_with_a_wrong_code_fails_when_made():
    cal = tallycal.Calendar.from_bytes(ONE)
    ddf = dd.from_pandas(pd.DataFrame({"d": pd.to_datetime(["2025-12-24"] * 4)}), npartitions=2)
    for call in (lambda s: s.tallycal.add(cal, "NOPE", 1),
                 lambda s: s.tallycal.count(cal, "OFFICE   X", s),
                 lambda s: s.tallycal.is_workday(cal, "nope")):
        with pytest.raises(tallycal.UnknownCode, match="its codes are OFFICE"):
            call(ddf["d"])
    with dask.config.set(scheduler="sync"):
        got = ddf["d"].tallycal.add(cal, "office", 1).compute()
    assert got.tolist() == [pd.Timestamp("2025-12-26")] * 4


# ---- the holiday horizon

HORIZON = make_image([
    {"code": "H", "workdays": MON_FRI, "holidays": [units_of(2024, 1, 1), units_of(2026, 12, 25)]},
    {"code": "ONEYEAR", "workdays": MON_FRI, "holidays": [units_of(2025, 5, 1)]},
    {"code": "NONE", "workdays": MON_FRI},
])
WARNING = ('calendar "H" lists holidays from 2024 to 2026 only; outside those years every '
           'working weekday counts')
IN_2025 = ('calendar "ONEYEAR" lists holidays in 2025 only; outside those years every working '
           'weekday counts')
days = np.array(["2025-03-03"] * 999 + ["2027-03-01"], dtype="M8[D]")

# (call, the warnings it gives): the days looked at are the inputs and results, and
# for a count its first and last day (ending on 1 January looks at no day of that
# year); one warning per call however many elements lie outside.
HORIZON_CASES = [
    (lambda c: c.count("H", "2024-01-01", "2027-01-01"), []),
    (lambda c: c.count("H", "2027-01-01", "2024-01-01"), []),
    (lambda c: c.count("H", "2024-01-01", "2027-01-02"), [WARNING]),
    (lambda c: c.count("H", "2023-12-31", "2024-06-01"), [WARNING]),
    (lambda c: c.count("H", "2023-06-01", "2023-06-01"), [WARNING]),
    (lambda c: c.add("H", "2026-12-31", 1), [WARNING]),
    (lambda c: c.sub("H", "2024-01-02", 1), [WARNING]),
    (lambda c: c.add("H", "2025-06-02", 100), []),
    (lambda c: c.is_workday("H", "2027-01-01"), [WARNING]),
    (lambda c: c.is_workday("h", "2026-12-31"), []),
    (lambda c: c.is_workday("ONEYEAR", "2026-01-01"), [IN_2025]),
    (lambda c: c.is_workday("NONE", "1950-01-02"), []),
    (lambda c: c.count("H", ["2020-01-01"] * 1000, "2025-01-01"), [WARNING]),
    (lambda c: c.count("H", days, days + 1), [WARNING]),
    (lambda c: c.count("H", days[:999], days[:999] + 1), []),
    (lambda c: c.add("H", days, 1), [WARNING]),
    (lambda c: c.add("H", days.astype("M8[ns]"), np.arange(1000)), [WARNING]),
    (lambda c: c.sub("H", days.astype(str), np.int16(1)), [WARNING]),
    (lambda c: c.add("H", days[:999].tolist(), 1), []),
    (lambda c: c.is_workday("H", days), [WARNING]),
    (lambda c: c.count("H", pd.Series(days), pd.Series(days + 1)), [WARNING]),
    (lambda c: c.add("H", pd.Series(days), 1), [WARNING]),
    # Missing values: their rows are filled for the call and dropped from the
    # result, and give no warning.
    (lambda c: c.add("H", pd.Series(pd.to_datetime(["2025-03-03", None])), 1), []),
    (lambda c: c.count("H", pd.Series(["2025-03-03", None]), pd.Series([None, "2025-04-01"])), []),
    (lambda c: c.is_workday("H", pd.Series([None, "2025-03-03"], dtype=object)), []),
    (lambda c: pd.Series(pd.to_datetime([None, "2027-03-01"])).tallycal.count(c, "H", "2025-01-01"),
     [WARNING]),
]


@pytest.mark.parametrize("call, expected", HORIZON_CASES)
def test_dates_outside_the_holiday_years_warn_once_per_call(call, expected):
    cal = tallycal.Calendar.from_bytes(HORIZON)
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        call(cal)
    assert [str(w.message) for w in seen] == expected
    assert all(w.category is UserWarning and w.filename == __file__ for w in seen)


def test_the_horizon_warning_as_an_error_and_on_dask():
    cal = tallycal.Calendar.from_bytes(HORIZON)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match="from 2024 to 2026 only"):
            cal.add("H", "2030-01-01", 1)
        # Making a graph looks at no date.
        ddf = dd.from_pandas(pd.DataFrame({"d": pd.to_datetime(["2025-03-03"] * 4)}),
                             npartitions=2)
        graph = ddf["d"].tallycal.add(cal, "H", 1)
    with warnings.catch_warnings(record=True) as seen, dask.config.set(scheduler="sync"):
        warnings.simplefilter("always")
        assert graph.compute().tolist() == [pd.Timestamp("2025-03-04")] * 4
    assert seen == []
