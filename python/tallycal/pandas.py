"""Working-day and working-hours calls on pandas Series and Index, and on Dask
dataframe Series.

Importing this module registers the accessor ``Series.tallycal`` on pandas
Series and, when Dask's dataframe module can be imported, on Dask Series too.
A :class:`tallycal.Calendar`'s own calls accept pandas objects whether or not
this module was imported (they come here).

    >>> import pandas as pd, tallycal, tallycal.pandas
    >>> cal = tallycal.Calendar("std.cal")
    >>> opened = pd.Series(pd.to_datetime(["2024-12-20", None]), index=[7, 9], name="opened")
    >>> opened.tallycal.add(cal, "STD", 5)
    7   2024-12-31
    9          NaT
    Name: opened, dtype: datetime64[ns]
    >>> opened.tallycal.count(cal, "STD", "2025-01-01")
    7       6
    9    <NA>
    Name: opened, dtype: Int64

Conventions:

* Dates are Series or Index of ``datetime64[ns]`` (a time-zone aware one by its
  wall-clock date) or of objects (``str`` SQL date texts, ``datetime.date``,
  ``numpy.datetime64``), numpy arrays or scalars. Move counts are Series of
  integers (nullable ``Int64`` too, or floats holding whole numbers), arrays or
  ints.
* A Series in gives a Series out with the index of the input Series and the name
  of the first pandas operand; Index inputs alone give an Index. ``count`` gives
  nullable ``Int64``, ``add`` and ``sub`` ``datetime64[ns]``, ``is_workday``
  nullable ``boolean``.
* A missing value (``NaT``, ``None``, ``NaN``, ``<NA>``) in any operand gives
  ``<NA>`` or ``NaT`` in that row, never an error.
* Two Series must have equal indexes (else ValueError: nothing is aligned
  silently); a scalar is used for every row; arrays and Index inputs go by
  position.
* An error in a row (a bad date text, a date outside 1900-01-01..32767-12-31, a
  result Python or numpy lacks such as 2100-02-29, a result past 2262-04-11
  that ``datetime64[ns]`` cannot hold) names the row's index label.
* On a Dask Series each call is one ``map_partitions`` with an explicit ``meta``
  (nothing is computed to find the result's type), the calendar enters the task
  graph once under one key, and the result keeps the input's divisions. A
  second operand must be a scalar or a Dask Series with the same partitions.
"""
import re

import numpy as np
import pandas as pd

from ._tallycal import Calendar

__all__ = ["SeriesAccessor", "DaskSeriesAccessor"]

_RESULT_DTYPES = {"count": "Int64", "add": "datetime64[ns]", "sub": "datetime64[ns]",
                  "is_workday": "boolean"}
_OPERANDS = {"count": ("begin", "end"), "count_inclusive": ("begin", "end"),
             "add": ("date", "count"), "sub": ("date", "count"), "is_workday": ("date",)}
_DATE_FILL = np.datetime64("2000-01-03", "ns")  # any date: the row's result is discarded
_LAST_NS_DAY = np.datetime64("2262-04-11", "D")  # the last whole day of datetime64[ns]
_MAX_MOVE = 32767
# The positions the package's array calls put in their messages: "date[5]: ...",
# "count[5]: ...", "element [5]: ...".
_POSITION = re.compile(r"^(\w+) ?\[(\d+)\]: (.*)$", re.S)


def _is_pandas(x):
    return isinstance(x, (pd.Series, pd.Index))


def _is_missing_scalar(x):
    return x is None or (pd.api.types.is_scalar(x) and not isinstance(x, str) and
                         bool(pd.isna(x)))


def _date_values(x):
    """The values of a pandas date operand for the package's array calls, and
    the mask of its missing rows (None when there are none)."""
    dtype = x.dtype
    if isinstance(dtype, pd.DatetimeTZDtype):
        x = x.dt.tz_localize(None) if isinstance(x, pd.Series) else x.tz_localize(None)
        dtype = x.dtype
    if dtype.kind == "M":
        values = x.to_numpy()
        # NaT is the least int64: one pass that allocates nothing when there is none.
        if not len(values) or values.view(np.int64).min() != np.iinfo(np.int64).min:
            return values, None
        fill = _DATE_FILL.astype(values.dtype)
    else:
        values = x.to_numpy(dtype=object)
        fill = "2000-01-03"
    mask = np.asarray(pd.isna(x))
    if not mask.any():
        return values, None
    values = values.copy()
    values[mask] = fill
    return values, mask


def _count_values(x, labels):
    """The values of a pandas move-count operand, and its missing rows."""
    mask = np.asarray(pd.isna(x))
    dtype = x.dtype
    if pd.api.types.is_bool_dtype(dtype):
        raise TypeError(f"count: counts must be integers, not {dtype}")
    if pd.api.types.is_integer_dtype(dtype):
        values = x.to_numpy(dtype=getattr(dtype, "numpy_dtype", dtype), na_value=0)
    elif pd.api.types.is_float_dtype(dtype):
        # Floats holding whole numbers: what an integer column with gaps becomes.
        values = x.to_numpy(dtype="float64", na_value=0.0)
        whole = np.isfinite(values) & (values == np.round(values))
        if not whole.all():
            i = int(np.argmin(whole))
            raise TypeError(f"count at {_label(labels, i)}: {values[i]!r} is not a whole number "
                            "of working days")
        outside = np.abs(values) > _MAX_MOVE
        if outside.any():
            i = int(np.argmax(outside))
            raise OverflowError(f"count at {_label(labels, i)}: count {values[i]:.0f} lies "
                                "outside -32767..32767")
        values = values.astype(np.int64)
    else:
        values = x.to_numpy(dtype=object)
        if mask.any():
            values = values.copy()
            values[mask] = 0
    return values, (mask if mask.any() else None)


def _label(labels, position):
    if labels is None:
        return f"position {position}"
    return f"index label {labels[position]!r}"


def _relabel(error, labels):
    """The package's error for an array position, naming the row's index label."""
    message = str(error.args[0]) if error.args else ""
    m = _POSITION.match(message)
    if not m:
        return None
    what, position, why = m.groups()
    what = "row" if what == "element" else what
    return type(error)(f"{what} at {_label(labels, int(position))}: {why}")


def _call(calendar, call, code, *operands):
    """calendar.<call>(code, *operands) where an operand is a pandas Series or Index."""
    names = _OPERANDS[call]
    operands = operands[:len(names)]
    series = [x for x in operands if isinstance(x, pd.Series)]
    for other in series[1:]:
        if not other.index.equals(series[0].index):
            raise ValueError(f"{call}: the Series have different indexes; align them first "
                             "(for example with Series.align): rows are not matched by label "
                             "here")
    first = next(x for x in operands if _is_pandas(x))
    labels = series[0].index if series else None
    lengths = {len(x) for x in operands if _is_pandas(x)}
    if len(lengths) > 1:
        raise ValueError(f"{call}: the pandas operands have different lengths {sorted(lengths)}")
    n = lengths.pop()

    values, mask = [], np.zeros(n, dtype=bool)
    for name, x in zip(names, operands):
        if _is_missing_scalar(x):
            mask[:] = True
            values.append(_DATE_FILL if name != "count" else 0)
            continue
        if _is_pandas(x):
            v, m = _count_values(x, labels) if name == "count" else _date_values(x)
            if m is not None:
                mask |= m
            values.append(v)
        else:
            values.append(x)
    try:
        # The filled rows give no warning: their results are dropped.
        result = calendar._call_discarding(call, code, values[0],
                                           values[1] if len(values) > 1 else None,
                                           mask if mask.any() else None)
    except (ValueError, OverflowError) as e:
        relabelled = _relabel(e, labels)
        if relabelled is None:
            raise
        raise relabelled from None
    result = np.asarray(result)
    if result.shape != (n,):
        raise ValueError(f"{call}: the operands give {result.shape[0] if result.ndim else 1} "
                         f"rows, not the {n} of the pandas operand")

    if call in ("count", "count_inclusive"):
        out = pd.arrays.IntegerArray(result.astype(np.int64, copy=False), mask)
    elif call == "is_workday":
        out = pd.arrays.BooleanArray(result, mask)
    else:
        past = (result > _LAST_NS_DAY) & ~mask
        if past.any():
            i = int(np.argmax(past))
            raise ValueError(f"row at {_label(labels, i)}: {result[i]} lies past 2262-04-11, the "
                             "last day a datetime64[ns] holds")
        out = result.astype("datetime64[ns]")
        out[mask] = np.datetime64("NaT")
    name = first.name
    if labels is not None:
        return pd.Series(out, index=labels, name=name, copy=False)
    return pd.Index(out, name=name)


def _check_calendar(calendar):
    if not isinstance(calendar, Calendar):
        raise TypeError("the first argument must be a tallycal.Calendar, not "
                        f"{type(calendar).__name__}")


@pd.api.extensions.register_series_accessor("tallycal")
class SeriesAccessor:
    """Working-day calls on a pandas Series of dates: ``s.tallycal.count(cal, code,
    end)`` is ``cal.count(code, s, end)``, and so on. Results keep the Series'
    index and name.

    >>> opened.tallycal.is_workday(cal, "STD")
    7    True
    9    <NA>
    Name: opened, dtype: boolean
    """

    def __init__(self, series):
        self._series = series

    def count(self, calendar, code, end):
        """Working days in [this date, end) per row, as nullable Int64.

        >>> opened.tallycal.count(cal, "STD", pd.Series(["2025-01-01", "2024-12-31"], [7, 9]))
        """
        _check_calendar(calendar)
        return calendar.count(code, self._series, end)

    def add(self, calendar, code, count):
        """Each date moved `count` working days on, as datetime64[ns].

        >>> opened.tallycal.add(cal, "STD", 10)
        """
        _check_calendar(calendar)
        return calendar.add(code, self._series, count)

    def sub(self, calendar, code, count):
        """Each date moved `count` working days back, as datetime64[ns].

        >>> opened.tallycal.sub(cal, "STD", 3)
        """
        _check_calendar(calendar)
        return calendar.sub(code, self._series, count)

    def is_workday(self, calendar, code):
        """Whether each date is a working day, as nullable boolean.

        >>> opened.tallycal.is_workday(cal, "STD")
        """
        _check_calendar(calendar)
        return calendar.is_workday(code, self._series)

    # ---- working hours (calendars with hours; see Calendar.working_time)

    def working_time(self, calendar, code, end, *, utc=False):
        """Working time in [this instant, end) per row, as timedelta64[ns] (NaT for a
        missing row). Naive instants are the calendar's local time (UTC with utc=True).

        >>> opened.tallycal.working_time(cal, "XNYS", closed)
        """
        _check_calendar(calendar)
        return calendar.working_time(code, self._series, end, utc=utc)

    def add_working_time(self, calendar, code, duration, *, utc=False):
        """Each instant moved by `duration` of working time (a timedelta, or a
        Series of them); a tz-aware Series keeps its zone.

        >>> opened.tallycal.add_working_time(cal, "XNYS", pd.Timedelta(hours=4))
        """
        _check_calendar(calendar)
        return calendar.add_working_time(code, self._series, duration, utc=utc)

    def is_open(self, calendar, code, *, utc=False):
        """Whether the calendar is open at each instant, as nullable boolean."""
        _check_calendar(calendar)
        return calendar.is_open(code, self._series, utc=utc)

    def next_open(self, calendar, code, *, utc=False):
        """The first opening strictly after each instant."""
        _check_calendar(calendar)
        return calendar.next_open(code, self._series, utc=utc)

    def next_close(self, calendar, code, *, utc=False):
        """The first closing strictly after each instant."""
        _check_calendar(calendar)
        return calendar.next_close(code, self._series, utc=utc)

    def previous_open(self, calendar, code, *, utc=False):
        """The last opening strictly before each instant."""
        _check_calendar(calendar)
        return calendar.previous_open(code, self._series, utc=utc)

    def previous_close(self, calendar, code, *, utc=False):
        """The last closing strictly before each instant."""
        _check_calendar(calendar)
        return calendar.previous_close(code, self._series, utc=utc)


# ---- Dask


_HOURS_ONE = ("is_open", "next_open", "next_close", "previous_open", "previous_close")


def _partition(part, other, calendar, call, code, utc=None):
    if call == "is_workday":
        return calendar.is_workday(code, part)
    if call in _HOURS_ONE:
        return getattr(calendar, call)(code, part, utc=utc)
    if utc is not None:
        return getattr(calendar, call)(code, part, other, utc=utc)
    return getattr(calendar, call)(code, part, other)


def _hours_meta_dtype(series, call):
    """The dtype of a working-hours call's result on a Dask Series."""
    if call == "working_time":
        return "timedelta64[ns]"
    if call == "is_open":
        return "boolean"
    dtype = series._meta.dtype
    return dtype if isinstance(dtype, pd.DatetimeTZDtype) else "datetime64[ns]"


def _dask_call(series, calendar, call, code, other=None, utc=None):
    import dask
    import dask.dataframe as dd

    _check_calendar(calendar)
    # The code is looked up now, so that a wrong one fails here and not on a worker.
    calendar._require_code(code)
    if utc is not None:
        calendar._hours_info(code)  # a calendar without hours fails here too
    if isinstance(other, dd.Series):
        # Partitions are taken pair by pair; each pair's indexes must then be equal.
        same = other.npartitions == series.npartitions and (
            other.divisions == series.divisions or
            not (series.known_divisions or other.known_divisions))
        if not same:
            raise ValueError(f"{call}: the Dask Series have different partitions; repartition "
                             "one like the other first: rows are not matched by label here")
    elif isinstance(other, (dd.DataFrame, dd.Index, pd.Series, pd.Index, pd.DataFrame,
                            np.ndarray, list, tuple)):
        raise TypeError(f"{call}: the other operand of a Dask Series must be a scalar or a Dask "
                        f"Series with the same partitions, not {type(other).__name__}")
    dtype = _RESULT_DTYPES[call] if utc is None else _hours_meta_dtype(series, call)
    meta = pd.Series(pd.array([], dtype=dtype), name=series.name, index=series._meta.index)
    # One key for the calendar, whatever the number of partitions.
    key = dask.delayed(calendar, pure=True)
    return dd.map_partitions(_partition, series, other, key, call, code, utc, meta=meta,
                             align_dataframes=False)


class DaskSeriesAccessor:
    """The same calls on a Dask dataframe Series, lazily: one task per partition.

    >>> ddf["due"] = ddf["opened"].tallycal.add(cal, "STD", 10)
    """

    def __init__(self, series):
        self._series = series

    def count(self, calendar, code, end):
        """Working days in [this date, end) per row, as nullable Int64.

        >>> ddf["opened"].tallycal.count(cal, "STD", ddf["closed"])
        """
        return _dask_call(self._series, calendar, "count", code, end)

    def add(self, calendar, code, count):
        """Each date moved `count` working days on, as datetime64[ns].

        >>> ddf["opened"].tallycal.add(cal, "STD", 10)
        """
        return _dask_call(self._series, calendar, "add", code, count)

    def sub(self, calendar, code, count):
        """Each date moved `count` working days back, as datetime64[ns].

        >>> ddf["opened"].tallycal.sub(cal, "STD", 3)
        """
        return _dask_call(self._series, calendar, "sub", code, count)

    def is_workday(self, calendar, code):
        """Whether each date is a working day, as nullable boolean.

        >>> ddf["opened"].tallycal.is_workday(cal, "STD")
        """
        return _dask_call(self._series, calendar, "is_workday", code)

    # ---- working hours, as on a pandas Series

    def working_time(self, calendar, code, end, *, utc=False):
        """Working time in [this instant, end) per row, as timedelta64[ns].

        >>> ddf["opened"].tallycal.working_time(cal, "XNYS", ddf["closed"])
        """
        return _dask_call(self._series, calendar, "working_time", code, end, utc)

    def add_working_time(self, calendar, code, duration, *, utc=False):
        """Each instant moved by `duration` of working time.

        >>> ddf["opened"].tallycal.add_working_time(cal, "XNYS", pd.Timedelta(hours=4))
        """
        return _dask_call(self._series, calendar, "add_working_time", code, duration, utc)

    def is_open(self, calendar, code, *, utc=False):
        """Whether the calendar is open at each instant, as nullable boolean."""
        return _dask_call(self._series, calendar, "is_open", code, None, utc)

    def next_open(self, calendar, code, *, utc=False):
        """The first opening strictly after each instant."""
        return _dask_call(self._series, calendar, "next_open", code, None, utc)

    def next_close(self, calendar, code, *, utc=False):
        """The first closing strictly after each instant."""
        return _dask_call(self._series, calendar, "next_close", code, None, utc)

    def previous_open(self, calendar, code, *, utc=False):
        """The last opening strictly before each instant."""
        return _dask_call(self._series, calendar, "previous_open", code, None, utc)

    def previous_close(self, calendar, code, *, utc=False):
        """The last closing strictly before each instant."""
        return _dask_call(self._series, calendar, "previous_close", code, None, utc)


try:
    import dask.dataframe.extensions as _dask_extensions
except ImportError:  # Dask is optional for pandas users
    _dask_extensions = None
if _dask_extensions is not None:
    _dask_extensions.register_series_accessor("tallycal")(DaskSeriesAccessor)
