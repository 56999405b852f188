"""Working hours on a Calendar: the calls on instants, for scalars, numpy arrays and
pandas Series. The engine answers on int64 seconds since 1970-01-01T00:00:00Z
(Calendar._hours, vectorised with the GIL released); this module converts the
operands to those seconds and the results back.

Instants in: an aware ``datetime`` (any tzinfo); a naive ``datetime`` or an
RFC 3339 text without an offset, read as the calendar's local time (never the
machine's); a text with ``Z`` or an offset; ``numpy.datetime64`` scalars and
arrays, naive, read as the calendar's local time, or as UTC with ``utc=True``;
pandas Series of ``datetime64`` (tz-aware ones by their instant). A local time in
a skipped hour is the first instant after the gap, one in a repeated hour its
first occurrence. Fractions of a second are dropped (the hours count whole
seconds).

Durations in: ``timedelta`` (pandas ``Timedelta`` too), ``numpy.timedelta64``,
an int of seconds, a text ``H:MM[:SS]``, ``4h30m`` or ``PT4H30M`` with a sign;
arrays and Series of ``timedelta64``.
"""
import datetime
import re

import numpy as np

_NAT = np.iinfo(np.int64).min
_NS = 1_000_000_000
_PER_SECOND = {"s": 1, "ms": 1_000, "us": 1_000_000, "ns": _NS}
_EPOCH = datetime.datetime(1970, 1, 1)
_EPOCH_UTC = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
_CLOCK = re.compile(r"^([+-]?)(\d+):([0-5]\d)(?::([0-5]\d))?$")
_UNITS = re.compile(r"^([+-]?)(?=\d)(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?$")
_ISO = re.compile(r"^([+-]?)PT(?=\d)(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?$")


def _pd():
    import sys
    return sys.modules.get("pandas")


def _is_series(x):
    pd = _pd()
    return pd is not None and isinstance(x, (pd.Series, pd.Index))


def _zone(calendar, code):
    zone, _, _ = calendar._hours_info(code)
    try:
        import zoneinfo
        return zoneinfo.ZoneInfo(zone)
    except (ImportError, ValueError, OSError):  # the engine's offsets remain right
        return None


# ---- instants


def _scalar_instant(calendar, code, t, utc):
    """(seconds, tzinfo of an aware input or None) of one instant."""
    if isinstance(t, str):
        text = t.strip()
        try:
            t = datetime.datetime.fromisoformat(text[:-1] + "+00:00" if text[-1:] in "zZ" and text
                                                else text)
        except ValueError:
            raise ValueError(f"instant {t!r} is not an RFC 3339 time (2026-03-02T09:30:00, "
                             "with Z or an offset, or without one for the calendar's local "
                             "time)") from None
    if isinstance(t, datetime.datetime):
        if t.tzinfo is not None and t.utcoffset() is not None:
            seconds = (t - _EPOCH_UTC) // datetime.timedelta(seconds=1)
            return int(seconds), t.tzinfo
        local = (t.replace(tzinfo=None) - _EPOCH) // datetime.timedelta(seconds=1)
        return int(calendar._hours("local", code, np.int64(local))), None
    if isinstance(t, datetime.date):
        raise TypeError(f"an instant must be a datetime, not a date ({t!r}); "
                        "sessions() takes days")
    if isinstance(t, np.datetime64):
        if np.isnat(t):
            return _NAT, None
        seconds = np.int64(t.astype("datetime64[s]").astype(np.int64))
        if utc:
            return int(seconds), None
        return int(calendar._hours("local", code, seconds)), None
    raise TypeError(f"an instant must be a datetime, numpy.datetime64 or str, not "
                    f"{type(t).__name__}")


def _array_instants(calendar, code, values, utc):
    """int64 seconds of a datetime64 array (naive: local unless utc)."""
    values = np.asarray(values)
    if values.dtype.kind != "M":
        if values.dtype.kind in "OUS":  # datetimes or texts, one by one
            return np.array([_scalar_instant(calendar, code, v, utc)[0] for v in values.ravel()],
                            dtype=np.int64).reshape(values.shape)
        raise TypeError(f"instants must be datetime64, not {values.dtype}")
    unit = np.datetime_data(values.dtype)[0]
    if unit in _PER_SECOND:  # read in place, rounded down to seconds by the engine
        counts, per_second = values.view(np.int64), _PER_SECOND[unit]
    else:
        counts, per_second = values.astype("datetime64[s]").view(np.int64), 1
    if utc:
        return counts if per_second == 1 else np.where(counts == _NAT, _NAT, counts // per_second)
    return calendar._hours("local", code, counts, per_second=per_second)


def _raw_instants(calendar, code, values, utc):
    """(int64 counts, their units a second) of instants: a datetime64 array of
    seconds to nanoseconds taken as it is with utc (the engine reads the units),
    anything else as seconds."""
    values = np.asarray(values)
    if utc and values.dtype.kind == "M":
        unit = np.datetime_data(values.dtype)[0]
        if unit in _PER_SECOND:
            return values.view(np.int64), _PER_SECOND[unit]
    return _array_instants(calendar, code, values, utc), 1


# ---- durations


def _text_duration(text):
    for pattern in (_CLOCK, _UNITS, _ISO):
        m = pattern.match(text.strip())
        if m:
            sign, h, mi, s = m.groups()
            if pattern is _CLOCK:
                value = int(h) * 3600 + int(mi) * 60 + int(s or 0)
            else:
                value = int(h or 0) * 3600 + int(mi or 0) * 60 + int(s or 0)
            return -value if sign == "-" else value
    raise ValueError(f"duration {text!r} is not H:MM[:SS], 4h30m or PT4H30M")


def _scalar_duration(d):
    if isinstance(d, (bool, np.bool_)):
        raise TypeError("a duration must be a timedelta, not a bool")
    if isinstance(d, str):
        return _text_duration(d)
    if isinstance(d, np.timedelta64):
        if np.isnat(d):
            return _NAT
        d = d.astype("timedelta64[us]").item()
    if isinstance(d, datetime.timedelta):
        if d.microseconds:
            raise ValueError(f"duration {d} is not a whole number of seconds")
        return d.days * 86400 + d.seconds
    if isinstance(d, (int, np.integer)):
        return int(d)
    raise TypeError(f"a duration must be a timedelta, numpy.timedelta64, int seconds or str, "
                    f"not {type(d).__name__}")


def _array_durations(values):
    values = np.asarray(values)
    if values.dtype.kind == "m":
        if np.datetime_data(values.dtype)[0] in ("W", "D", "h", "m", "s"):  # whole seconds
            return values.astype("timedelta64[s]", copy=False).view(np.int64)
        ns = values.astype("timedelta64[ns]").view(np.int64)
        nat = ns == _NAT
        if (ns[~nat] % 1_000_000_000).any():
            raise ValueError("durations must be whole numbers of seconds")
        return np.where(nat, _NAT, ns // 1_000_000_000)
    if values.dtype.kind in "iu":
        return values.astype(np.int64)
    if values.dtype.kind in "OUS":
        return np.array([_scalar_duration(v) for v in values.ravel()],
                        dtype=np.int64).reshape(values.shape)
    raise TypeError(f"durations must be timedelta64, not {values.dtype}")


# ---- results


def _instant_out(seconds, tz, zone):
    if seconds == _NAT:
        return None
    utc = _EPOCH_UTC + datetime.timedelta(seconds=int(seconds))
    return utc.astimezone(tz if tz is not None else zone or datetime.timezone.utc)


def _instants_out(calendar, code, seconds, utc):
    """datetime64[ns] of int64 seconds: UTC with utc, else the calendar's local time."""
    if not utc:
        offsets = calendar._hours("offset", code, seconds)
        seconds = np.where(seconds == _NAT, _NAT, seconds + offsets)
    return (seconds.astype("datetime64[s]")).astype("datetime64[ns]")


def _seconds_out(seconds):
    nat = seconds == _NAT
    return np.where(nat, _NAT, seconds * 1_000_000_000).view("timedelta64[ns]")


# ---- the calls

_INSTANT_CALLS = ("next_open", "next_close", "previous_open", "previous_close")


def _is_array(x):
    return isinstance(x, (np.ndarray, list, tuple))


def _call(calendar, call, code, a, b=None, *, utc=False):
    """calendar.<call>(code, a[, b]) on any of the operand kinds."""
    if _is_series(a) or _is_series(b):
        return _series_call(calendar, call, code, a, b, utc)
    if not _is_array(a) and not _is_array(b):
        return _scalar_call(calendar, call, code, a, b, utc)
    x, per_second = _raw_instants(calendar, code, a if _is_array(a) else [a], utc)
    if not _is_array(a):
        x = x.reshape(())
    y = None
    if call == "working_time":
        y, per_y = _raw_instants(calendar, code, b if _is_array(b) else [b], utc)
        if not _is_array(b):
            y = y.reshape(())
        if per_y != per_second:  # of two units, both in seconds
            x = np.where(x == _NAT, _NAT, x // per_second)
            y = np.where(y == _NAT, _NAT, y // per_y)
            per_second = 1
    elif call == "add":
        y = _array_durations(b) if _is_array(b) else np.int64(_scalar_duration(b))
    # Nanoseconds straight from the engine where no zone's offset is added after.
    direct = call == "working_time" or (utc and call != "is_open")
    result = calendar._hours(call, code, x, y, per_second=per_second,
                             out_per_second=_NS if direct else 1)
    if call == "working_time":
        return result.view("timedelta64[ns]")
    if call == "is_open":
        if (result < 0).any():
            raise ValueError("is_open: NaT has no answer in a bool array (a pandas Series "
                             "gives <NA>)")
        return result.astype(bool)
    if direct:
        return result.view("datetime64[ns]")
    return _instants_out(calendar, code, result, utc)


def _scalar_call(calendar, call, code, a, b, utc):
    t, tz = _scalar_instant(calendar, code, a, utc)
    if call == "working_time":
        u, _ = _scalar_instant(calendar, code, b, utc)
        seconds = int(calendar._hours(call, code, np.int64(t), np.int64(u)))
        return None if seconds == _NAT else datetime.timedelta(seconds=seconds)
    d = None
    if call == "add":
        d = np.int64(_scalar_duration(b))
    result = calendar._hours(call, code, np.int64(t), d)
    if call == "is_open":
        return None if int(result) < 0 else bool(result)
    return _instant_out(int(result), tz, _zone(calendar, code))


def _series_call(calendar, call, code, a, b, utc):
    pd = _pd()
    series = [x for x in (a, b) if isinstance(x, pd.Series)]
    for other in series[1:]:
        if not other.index.equals(series[0].index):
            raise ValueError(f"{call}: the Series have different indexes; align them first "
                             "(for example with Series.align): rows are not matched by label "
                             "here")
    first = next(x for x in (a, b) if _is_series(x))
    tz = None

    def instants(x):
        nonlocal tz
        if _is_series(x):
            dtype = x.dtype
            if isinstance(dtype, pd.DatetimeTZDtype):
                tz = tz or dtype.tz
                values = (x.dt.tz_convert("UTC").dt.tz_localize(None) if isinstance(x, pd.Series)
                          else x.tz_convert("UTC").tz_localize(None)).to_numpy()
                return values.astype("datetime64[s]").view(np.int64)
            if dtype.kind != "M":
                x = pd.to_datetime(x)
                return instants(x)
            return _array_instants(calendar, code, x.to_numpy(), utc)
        if x is None or (not isinstance(x, str) and pd.isna(x)):
            return np.int64(_NAT)
        return np.int64(_scalar_instant(calendar, code, x, utc)[0])

    x = instants(a)
    y = None
    if call == "working_time":
        y = instants(b)
    elif call == "add":
        if _is_series(b):
            y = _array_durations(pd.to_timedelta(b).to_numpy())
        elif b is None or (not isinstance(b, str) and pd.isna(b)):
            y = np.int64(_NAT)
        else:
            y = np.int64(_scalar_duration(b))
    result = calendar._hours(call, code, x, y)
    labels = series[0].index if series else None
    if call == "working_time":
        out = pd.to_timedelta(_seconds_out(result))
    elif call == "is_open":
        out = pd.arrays.BooleanArray(result > 0, result < 0)
    else:
        if tz is not None:
            values = result.astype("datetime64[s]").astype("datetime64[ns]")
            out = pd.DatetimeIndex(values).tz_localize("UTC").tz_convert(tz)
        else:
            out = pd.DatetimeIndex(_instants_out(calendar, code, result, utc))
        out = out.array
    if labels is not None:
        return pd.Series(out, index=labels, name=first.name, copy=False)
    return pd.Index(out, name=first.name)


def sessions(calendar, code, start, end, *, inclusive=False, utc=False, as_frame=False):
    """The sessions opening on the days of [start, end) ([start, end] when
    inclusive): a list of (open, close) aware datetimes in the calendar's zone (UTC
    with utc=True), or with as_frame=True a pandas DataFrame of columns open and
    close (tz-aware)."""
    if inclusive:
        from . import units_to_sql, sql_to_units
        end = units_to_sql(sql_to_units(_day_text(end)) + 1)
    rows = calendar._sessions(code, start, end)
    zone = datetime.timezone.utc if utc else (_zone(calendar, code) or datetime.timezone.utc)
    if as_frame:
        import pandas as pd
        index = pd.DatetimeIndex(rows.reshape(-1).astype("datetime64[s]").astype(
            "datetime64[ns]")).tz_localize("UTC").tz_convert(zone)
        return pd.DataFrame({"open": index[0::2], "close": index[1::2]})
    return [(_instant_out(o, None, zone), _instant_out(c, None, zone)) for o, c in rows]


def _day_text(day):
    if isinstance(day, str):
        return day
    if isinstance(day, (datetime.date, np.datetime64)):
        return str(np.datetime64(day, "D"))
    raise TypeError(f"a day must be a str or a date, not {type(day).__name__}")


def _method(call, doc):
    if call in ("working_time",):
        def method(self, code, start, end, *, utc=False):
            return _call(self, call, code, start, end, utc=utc)
    elif call == "add_working_time":
        def method(self, code, t, duration, *, utc=False):
            return _call(self, "add", code, t, duration, utc=utc)
    else:
        def method(self, code, t, *, utc=False):
            return _call(self, call, code, t, utc=utc)
    method.__name__ = call
    method.__doc__ = doc
    return method


_DOCS = {
    "working_time": """Working time in [start, end): the elapsed time the calendar is open,
negative when end is before start. A timedelta for scalars, timedelta64[ns] for
arrays and Series (NaT where an operand is missing).

>>> cal = tallycal.Calendar.shipped("XNYS")
>>> cal.working_time("XNYS", "2024-11-29T09:00", "2024-12-02T10:00")
datetime.timedelta(seconds=14400)""",
    "add_working_time": """The instant `duration` of working time after t (before it for a
negative duration): for d > 0 the earliest u >= t with working time d in [t, u),
so a deadline that uses up a day's last second is that day's closing instant.
An aware datetime for scalars (in t's zone when t is aware, else the calendar's),
datetime64[ns] for arrays (local, or UTC with utc=True), a Series for a Series.""",
    "is_open": """True when the calendar is open at t (open at an opening instant, closed
at a closing one). A bool, a bool array, or a nullable boolean Series.""",
    "next_open": "The first opening instant strictly after t.",
    "next_close": "The first closing instant strictly after t (the end of the whole "
                  "session, when intervals touch or overlap).",
    "previous_open": "The last opening instant strictly before t.",
    "previous_close": "The last closing instant strictly before t.",
}


def install(cls):
    """Adds the working-hours calls to the Calendar class."""
    for call, doc in _DOCS.items():
        setattr(cls, call, _method(call, doc))

    def has_hours(self, code):
        """True when the code's calendar has working hours."""
        return self._has_hours(code)

    def timezone(self, code):
        """The name of the zone of the code's working hours ("America/New_York")."""
        return self._hours_info(code)[0]

    def _sessions_method(self, code, start_date, end_date, *, inclusive=False, utc=False,
                         as_frame=False):
        return sessions(self, code, start_date, end_date, inclusive=inclusive, utc=utc,
                        as_frame=as_frame)
    _sessions_method.__name__ = "sessions"
    _sessions_method.__doc__ = sessions.__doc__
    cls.sessions = _sessions_method
    cls.has_hours = has_hours
    cls.timezone = timezone
