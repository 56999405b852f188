"""tallycal.pandas: Series and Index in and out, missing rows, row-label errors,
the accessor, and the Dask accessor's graph (on Dask's local scheduler; the
cluster tests are in test_cluster.py)."""
import datetime

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import tallycal
import tallycal.pandas  # noqa: F401  (registers the accessors)

NAT = pd.NaT


@pytest.fixture(scope="module")
def cal(sample_path):
    return tallycal.Calendar(sample_path)


def random_frame(rng, n, missing=0.0):
    opened = np.datetime64("1995-01-01", "ns") + rng.integers(0, 30000, n).astype("m8[D]")
    closed = opened + rng.integers(-400, 400, n).astype("m8[D]")
    counts = rng.integers(-500, 500, n)
    df = pd.DataFrame({"opened": opened, "closed": closed, "k": counts},
                      index=pd.Index(rng.permutation(n) * 3 + 1, name="ticket"))
    if missing:
        for column in ("opened", "closed"):
            df.loc[rng.random(n) < missing, column] = NAT
    return df


# ---- Series and Index in and out


def test_results_keep_index_and_name_with_nullable_dtypes(cal):
    index = pd.Index(["a", "b", "c", "d"], name="row")
    opened = pd.Series(pd.to_datetime(["2024-12-20", None, "2024-12-24", "2024-12-25"]),
                       index=index, name="opened")
    closed = pd.Series(["2025-01-01", "2025-01-01", None, "2024-12-27"], index=index)
    cases = [
        (opened.tallycal.count(cal, "STD", closed), "Int64", [6, pd.NA, pd.NA, 0]),
        (opened.tallycal.add(cal, "STD", 5), "datetime64[ns]",
         pd.to_datetime(["2024-12-31", None, "2025-01-03", "2025-01-06"]).tolist()),
        (opened.tallycal.sub(cal, "STD", 1), "datetime64[ns]",
         pd.to_datetime(["2024-12-19", None, "2024-12-23", "2024-12-24"]).tolist()),
        (opened.tallycal.is_workday(cal, "STD"), "boolean", [True, pd.NA, True, False]),
        (cal.count("STD", opened, closed), "Int64", [6, pd.NA, pd.NA, 0]),
    ]
    for got, dtype, want in cases:
        assert isinstance(got, pd.Series) and got.dtype == dtype
        assert got.index.equals(index) and got.index.name == "row" and got.name == "opened"
        assert got.astype(object).where(got.notna(), None).tolist() == [
            None if w is pd.NA or w is NAT else w for w in want]
    # nothing the caller passed was written to
    assert opened.isna().tolist() == [False, True, False, False]
    assert closed.tolist()[2] is None


@pytest.mark.parametrize("dates", [
    pd.Series(pd.to_datetime(["2024-12-20", "2024-12-23", None])),
    pd.Series(["2024-12-20", "2024-12-23", None]),
    pd.Series(["2024-12-20", "2024-12-23", None], dtype="string"),
    pd.Series([datetime.date(2024, 12, 20), np.datetime64("2024-12-23"), np.nan]),
    pd.Series([datetime.datetime(2024, 12, 20, 18), "2024-12-23", pd.NA]),
    pd.Series(pd.to_datetime(["2024-12-20 23:30", "2024-12-23", None]).tz_localize("Asia/Tokyo")),
    pd.Series(pd.to_datetime(["2024-12-20", "2024-12-23", None]).astype("category")),
], ids=["datetime64", "str", "string", "date objects", "mixed", "tz-aware", "category"])
def test_input_kinds(cal, dates):
    want = pd.Series(pd.to_datetime(["2024-12-31", "2025-01-02", None]))
    pd.testing.assert_series_equal(dates.tallycal.add(cal, "STD", 5), want)
    pd.testing.assert_series_equal(cal.count("STD", dates, "2025-01-01"),
                                   pd.Series([6, 5, pd.NA], dtype="Int64"))


def test_index_inputs_and_broadcasting(cal):
    days = pd.DatetimeIndex(["2024-12-20", "2024-12-21", None], name="d")
    got = cal.is_workday("STD", days)
    assert isinstance(got, pd.Index) and got.name == "d" and got.dtype == "boolean"
    assert got.tolist() == [True, False, pd.NA]
    moved = cal.add("STD", days, 1)
    assert isinstance(moved, pd.DatetimeIndex) and moved.name == "d"
    # an Index beside a Series goes by position; the Series gives the labels
    counts = pd.Series([1, 2, pd.NA], index=[10, 20, 30], dtype="Int64", name="k")
    got = cal.add("STD", days, counts)
    assert got.index.tolist() == [10, 20, 30] and got.name == "d"
    assert got.tolist()[:2] == [pd.Timestamp("2024-12-23"), pd.Timestamp("2024-12-27")]
    assert got.isna().tolist() == [False, False, True]
    # a scalar, or a missing scalar, for every row; an array by position
    s = pd.Series(["2024-12-20", "2024-12-23"], index=[5, 6])
    assert cal.count("STD", "2024-12-01", s).tolist() == [14, 15]
    assert cal.count("STD", s, None).isna().all() and cal.add("STD", s, pd.NA).isna().all()
    assert cal.add("STD", s, np.array([1, 2])).tolist() == [pd.Timestamp("2024-12-23"),
                                                            pd.Timestamp("2024-12-27")]
    # counts as floats with gaps, what an int column with missing values becomes
    got = cal.sub("STD", s, pd.Series([1.0, np.nan], index=[5, 6]))
    assert got.tolist()[0] == pd.Timestamp("2024-12-19") and got.isna().tolist() == [False, True]


def test_results_equal_the_numpy_path(cal, rng):
    df = random_frame(rng, 100_000, missing=0.02)
    a, b = df["opened"].to_numpy(), df["closed"].to_numpy()
    ok = ~(np.isnat(a) | np.isnat(b))
    got = df["opened"].tallycal.count(cal, "STD", df["closed"])
    assert (got.isna().to_numpy() == ~ok).all()
    assert (got[ok].to_numpy("int64") == cal.count("STD", a[ok], b[ok])).all()
    ok_a = ~np.isnat(a)
    for call in ("add", "sub"):
        got = getattr(df["opened"].tallycal, call)(cal, "STD", df["k"])
        assert (got.isna().to_numpy() == ~ok_a).all()
        want = getattr(cal, call)("STD", a[ok_a], df["k"].to_numpy()[ok_a])
        assert (got[ok_a].to_numpy() == want.astype("M8[ns]")).all()
    got = df["opened"].tallycal.is_workday(cal, "STD")
    assert (got[ok_a].to_numpy(bool) == cal.is_workday("STD", a[ok_a])).all()


ERRORS = [
    (lambda c, s: c.count("STD", s, s.set_axis(["x", "y", "z"])), ValueError,
     "different indexes"),
    (lambda c, s: c.count("STD", s, pd.Index(["2024-01-01"])), ValueError, "different lengths"),
    (lambda c, s: c.count("STD", s.set_axis(["a", "b", "c"]).mask([False, True, False],
                                                                  "2024-13-01"), "2025-01-01"),
     ValueError, "begin at index label 'b': invalid date text '2024-13-01'"),
    (lambda c, s: c.is_workday("STD", s.set_axis(["a", "b", "c"]).mask(
        [False, False, True], np.datetime64("1850-06-01", "ns"))), ValueError,
     "date at index label 'c': .*1850-06-01.* lies before 1900-01-01"),
    (lambda c, s: c.add("STD", pd.Series(["2024-01-01", "2100-02-28"], index=[4, 9]), 0),
     ValueError, "row at index label 9: 2100-02-29 is a day of the library's numbering"),
    (lambda c, s: c.is_workday("STD", pd.Index(["2024-01-01", "2024-02-30"])), ValueError,
     "date at position 1: invalid date text"),
    (lambda c, s: c.add("STD", pd.Series(["2262-04-01"], index=["late"]), 30), ValueError,
     "row at index label 'late': 2262-05-1.* lies past 2262-04-11"),
    (lambda c, s: c.add("STD", s, pd.Series([1, 40000, 2], index=s.index)), OverflowError,
     "count at index label 1: count 40000 lies outside"),
    (lambda c, s: c.add("STD", s, pd.Series([1, 4e4, 2], index=s.index)), OverflowError,
     "count at index label 1: count 40000 lies outside"),
    (lambda c, s: c.add("STD", s, pd.Series([1, 2.5, 2], index=s.index)), TypeError,
     "count at index label 1: 2.5 is not a whole number"),
    (lambda c, s: c.add("STD", s, pd.Series([True] * 3, index=s.index)), TypeError,
     "counts must be integers"),
    (lambda c, s: c.add("XX", s, 1), tallycal.UnknownCode, "its codes are STD, SIXDAY"),
    (lambda c, s: s.tallycal.add("std.cal", "STD", 1), TypeError, "must be a tallycal.Calendar"),
]


@pytest.mark.parametrize("call, error, match", ERRORS)
def test_errors_name_the_row(cal, call, error, match):
    s = pd.Series(pd.to_datetime(["2024-12-20", "2024-12-23", "2024-12-24"]))
    with pytest.raises(error, match=match):
        call(cal, s)


# ---- Dask (the local scheduler)


def test_dask_graph_is_lazy_and_holds_the_calendar_once(cal):
    def broken(i):
        raise AssertionError("a partition was computed")

    meta = pd.DataFrame({"opened": pd.Series([], dtype="M8[ns]"),
                         "k": pd.Series([], dtype="int64")})
    lazy = dd.from_map(broken, range(6), meta=meta, divisions=list(range(7)))
    for call, args, dtype in (("count", (lazy["opened"],), "Int64"),
                              ("add", (lazy["k"],), "datetime64[ns]"),
                              ("sub", (3,), "datetime64[ns]"), ("is_workday", (), "boolean")):
        got = getattr(lazy["opened"].tallycal, call)(cal, "STD", *args)
        assert got.dtype == dtype and got.name == "opened"
        assert got.divisions == lazy.divisions
        graph = dict(got.__dask_graph__())
        keys = [k for k, v in graph.items() if isinstance(v, tallycal.Calendar)]
        assert len(keys) == 1, keys
        # one task per partition, on top of the input's, each using that key
        own = [k for k in graph if isinstance(k, tuple) and k[0] == got._name]
        assert len(own) == lazy.npartitions
        assert all(keys[0] in repr(graph[k]) for k in own)
    with pytest.raises(tallycal.UnknownCode):  # checked when the graph is made
        lazy["opened"].tallycal.is_workday(cal, "NOPE")


def test_dask_results_equal_pandas_partition_by_partition(cal, rng):
    df = random_frame(rng, 20_000, missing=0.01).sort_index()
    ddf = dd.from_pandas(df, npartitions=5)
    o, c, k = ddf["opened"], ddf["closed"], ddf["k"]
    calls = [(o.tallycal.count(cal, "STD", c), lambda p: p["opened"].tallycal.count(
                cal, "STD", p["closed"])),
             (o.tallycal.add(cal, "SIXDAY", k), lambda p: p["opened"].tallycal.add(
                 cal, "SIXDAY", p["k"])),
             (o.tallycal.sub(cal, "STD", 7), lambda p: p["opened"].tallycal.sub(cal, "STD", 7)),
             (o.tallycal.is_workday(cal, "STD"), lambda p: p["opened"].tallycal.is_workday(
                 cal, "STD"))]
    with dask.config.set(scheduler="sync"):
        for got, on_pandas in calls:
            assert got.divisions == ddf.divisions
            for i in range(ddf.npartitions):
                pd.testing.assert_series_equal(got.get_partition(i).compute(),
                                               on_pandas(ddf.get_partition(i).compute()))
            pd.testing.assert_series_equal(got.compute(), on_pandas(df))


def test_dask_refuses_unmatched_operands(cal, rng):
    df = random_frame(rng, 1000).sort_index()
    a = dd.from_pandas(df, npartitions=4)
    b = dd.from_pandas(df, npartitions=3)
    with pytest.raises(ValueError, match="different partitions"):
        a["opened"].tallycal.count(cal, "STD", b["closed"])
    for other in (df["closed"], df["closed"].to_numpy(), a):
        with pytest.raises(TypeError, match="scalar or a Dask Series"):
            a["opened"].tallycal.count(cal, "STD", other)
    # within a partition, rows are never matched by label either
    shifted = a["closed"].map_partitions(lambda p: p.set_axis(p.index + 1))
    with dask.config.set(scheduler="sync"), pytest.raises(ValueError, match="different indexes"):
        a["opened"].tallycal.count(cal, "STD", shifted).compute()
