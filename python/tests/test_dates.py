"""The date functions against DSQLTOUNITS, DARTTOUNITS, DUNITSTOSQL, DUNITSTOART."""
import numpy as np
import pytest

import tallycal

from conftest import FIRST_DAY, LAST_DAY

SQL_TEXTS = [
    "2024-02-05", "1900-01-01", "9999-12-31", "1989-09-17", "2100-02-29", "2200-02-29",
    "1900-02-29", "2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "1899-12-31",
    "2024x02y05", "2024-02-05 and more", "  24-02-05", "+024-02-05", "2024-2-5", "",
    "2024-02", "abcd-ef-gh", "$7E8-02-05", "2024-02-05" + "x" * 40, "0000-01-01",
]
ART_TEXTS = [
    "15-Jan-91", " 5-Jan-91", "5-Jan-91", "05-Jan-91", "15-JAN-91", "15-jan-91", "29-Feb-00",
    "29-Feb-1900", "15-Jan-1991", "5-Jan-1991", "31-Dec-39", "01-Jan-40", "32-Jan-91",
    "15-Foo-91", "15/Jan/91", "", "15-Jan-9", "2024-02-05",
]
UNITS = [0, 1, -1, 12559, 485, FIRST_DAY, FIRST_DAY - 1, LAST_DAY, LAST_DAY + 1, 2**31 - 1,
         -2**31, 40000, 3652058 - 7199, 11241768]


@pytest.mark.parametrize("text", SQL_TEXTS)
def test_sql_to_units_as_the_export(exports, text):
    expected = exports.sql_to_units(text)
    if expected is None:
        with pytest.raises(ValueError, match="invalid date text"):
            tallycal.sql_to_units(text)
    else:
        assert tallycal.sql_to_units(text) == expected


@pytest.mark.parametrize("text", ART_TEXTS)
def test_art_to_units_as_the_export(exports, text):
    expected = exports.art_to_units(text)
    if expected is None:
        with pytest.raises(ValueError, match="invalid date text"):
            tallycal.art_to_units(text)
    else:
        assert tallycal.art_to_units(text) == expected


def test_texts_of_units_as_the_exports(exports, rng):
    values = UNITS + rng.integers(-2**31, 2**31, 2000).tolist() + \
        rng.integers(FIRST_DAY, LAST_DAY + 1, 2000).tolist()
    for u in values:
        assert tallycal.units_to_sql(u) == exports.units_to_sql(u), u
        assert tallycal.units_to_art(u) == exports.units_to_art(u), u
    # numpy integers are day numbers too
    assert tallycal.units_to_sql(np.int16(485)) == exports.units_to_sql(485)


def test_random_texts_read_as_the_exports(exports, rng):
    units = rng.integers(FIRST_DAY, tallycal.sql_to_units("9999-12-31") + 1, 3000)
    for u in units.tolist():
        sql, art = exports.units_to_sql(u), exports.units_to_art(u)
        assert tallycal.sql_to_units(sql) == exports.sql_to_units(sql)
        art_expected = exports.art_to_units(art)
        if art_expected is None:
            with pytest.raises(ValueError):
                tallycal.art_to_units(art)
        else:
            assert tallycal.art_to_units(art) == art_expected


@pytest.mark.parametrize("call, arg, error, match", [
    (tallycal.sql_to_units, "2024-02-05\0", ValueError, "NUL"),
    (tallycal.sql_to_units, "2024-02-0\u00e9", ValueError, "non-ASCII"),
    (tallycal.sql_to_units, b"2024-02-05", TypeError, "str"),
    (tallycal.art_to_units, "15-Jan-91\0", ValueError, "NUL"),
    (tallycal.art_to_units, 485, TypeError, "str"),
    (tallycal.units_to_sql, 2**31, OverflowError, "32 bits"),
    (tallycal.units_to_sql, -2**31 - 1, OverflowError, "32 bits"),
    (tallycal.units_to_art, 1.5, TypeError, "int"),
    (tallycal.units_to_art, True, TypeError, "int"),
])
def test_date_function_errors(call, arg, error, match):
    with pytest.raises(error, match=match):
        call(arg)
