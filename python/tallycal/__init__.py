"""Working-day date arithmetic on tallycal calendar files, for scalars and numpy arrays.

A calendar file holds up to eight calendars, each named by a code of up to eight
characters: its working weekdays and its holidays. The package loads a file into
memory, checks it as the ``tallycal calendar check`` command does, and counts,
adds and subtracts working days on it with the library's own arithmetic, so its
results equal those of the C interface (DCALDIF, DCALADD, DCALSUB) for the same
file and dates.

    >>> import numpy as np, tallycal
    >>> cal = tallycal.Calendar("std.cal")
    >>> cal.codes
    ('STD', 'SIXDAY')
    >>> cal.count("STD", "2024-12-01", "2025-01-01")
    20
    >>> cal.add("STD", "2024-12-20", 5)
    datetime.date(2024, 12, 31)
    >>> cal.add("STD", np.array(["2024-12-20", "2024-12-23"], dtype="M8[D]"), [5, 1])
    array(['2024-12-31', '2024-12-24'], dtype='datetime64[D]')

Conventions:

* Dates in are ``str`` (an SQL date text ``YYYY-MM-DD``, read exactly as DSQLTOUNITS
  reads it: fields at fixed positions, nothing after the tenth character looked
  at, 1900-01-01 to 9999-12-31), ``datetime.date`` (and ``datetime.datetime``, by
  its date) or ``numpy.datetime64`` of any unit (by its day). Sequences, numpy
  arrays and anything with ``__array__`` are vectorised and broadcast as numpy
  broadcasts. Results are ``datetime.date`` / ``int`` / ``bool`` for scalars and
  ``datetime64[D]`` / ``int64`` / ``bool`` arrays otherwise.
* Dates map by year-month-day. The library's numbering makes every year divisible
  by 4 a leap year except 1900, so it has days that the Gregorian calendar lacks
  (2100-02-29, 2200-02-29, ...): as text they work, but a result that would be
  one raises ValueError. From 2100-03-01 on, the library's weekday of a date is
  not the Gregorian one: it is one day later for each such extra day passed.
* The library's range is 1900-01-01 to 32767-12-31; ``datetime.date`` stops at
  9999-12-31, so a later scalar result raises ValueError (arrays hold it).
* Counts are exact integers: the C interface's 16-bit wrap of DCALDIF is not
  reproduced. Move counts must lie in -32767..32767 (else OverflowError).
* Errors are exceptions, never a window and never a wait: a code the file does
  not hold (also in a file with one calendar, which the library would use for any
  code; see :attr:`Calendar.codes`) raises :class:`UnknownCode` (a KeyError)
  naming the file's codes; a bad date text
  raises ValueError quoting it; a calendar the library makes no call on, or a
  file that breaks the format, raises :class:`CalendarError` (a ValueError).
  Nothing the caller passes is ever written to.
* A date (in or out) before 1 January of the year of a calendar's first holiday
  or after 31 December of the year of its last gives a UserWarning, at most one
  per call, as the ``tallycal`` command warns: outside those years every working
  weekday counts. A calendar without holidays gives none.
* A :class:`Calendar` never changes once loaded and may be shared between
  threads; vectorised calls release the GIL while they compute.
* The calendars shipped with the package (national, market and settlement
  calendars, each named by its code) are listed by :func:`shipped_calendars`;
  ``Calendar.shipped("GB-EAW")`` compiles one from its source, and a source of
  one's own takes their holiday sets with ``shipped = ["GB-EAW"]``.
* A calendar whose source gives it working hours (every shipped exchange has
  them) answers on instants: ``working_time``, ``add_working_time``, ``is_open``,
  ``next_open``, ``next_close``, ``previous_open``, ``previous_close`` and
  ``sessions``, on ``datetime`` scalars, numpy ``datetime64`` arrays and pandas
  Series (docs/python.md, "Working hours").
* The package calls no export of libtallycal.so.1 and shares no state with it.
"""
import collections
from importlib import resources

from ._tallycal import (Calendar, CalendarError, UnknownCode, _describe_shipped, _from_pickle,
                        art_to_units, sql_to_units, units_to_art, units_to_sql)

__all__ = ["Calendar", "CalendarError", "UnknownCode", "sql_to_units", "units_to_sql",
           "art_to_units", "units_to_art", "shipped_calendars", "ShippedCalendar"]

ShippedCalendar = collections.namedtuple("ShippedCalendar",
                                         ["code", "name", "first_year", "last_year", "as_of"])
ShippedCalendar.__doc__ = """A shipped calendar: its code ("GB-EAW"), its name, the first and
last year of its holidays (outside them every working weekday counts, with a
UserWarning) and the date its data was checked against its documents
(datetime.date); None for what its source does not say."""


def _shipped_folder():
    return resources.files(__name__) / "calendars"


def _shipped_codes():
    """The codes of the calendars the package ships: its calendars/CODE.toml files."""
    folder = _shipped_folder()
    if not folder.is_dir():
        return []
    return sorted(entry.name[:-len(".toml")] for entry in folder.iterdir()
                  if entry.name.endswith(".toml") and not entry.name.endswith(".peers.toml"))


def _shipped_source(code):
    """(file name, source text) of the shipped calendar `code` (upper case), or the list
    of the shipped codes when there is none of that code."""
    codes = _shipped_codes()
    if code not in codes:
        return codes
    source = _shipped_folder() / (code + ".toml")
    return (str(source), source.read_bytes())


def shipped_calendars():
    """The calendars shipped with the package, by code: a list of ShippedCalendar
    (code, name, first_year, last_year, as_of), as `tallycal calendar list` prints
    them. Calendar.shipped(code) gives one as a Calendar.

    >>> "GB-EAW" in [c.code for c in tallycal.shipped_calendars()]
    True
    """
    return [ShippedCalendar(*_describe_shipped(code)) for code in _shipped_codes()]


from . import _hours  # noqa: E402  (the working-hours calls on Calendar)

_hours.install(Calendar)

for _name in __all__:
    try:
        globals()[_name].__module__ = __name__
    except (AttributeError, TypeError):
        pass
del _name


def _restore(data, force, path, names=None, make_up=None, source=None):
    """Unpickles a Calendar: its file's bytes, checked again as from_bytes checks them,
    and the holiday names and make-up working days of a calendar from a source; a
    calendar with working hours is compiled again from its source."""
    return _from_pickle(data, force, path, names, make_up, source)
