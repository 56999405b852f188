"""Shared pieces of the package's tests: calendar images built from readable
descriptions, the library's exports called through ctypes on the same inputs, and
the check that long calls release the GIL.

The build's test run sets TALLYCAL_LIBRARY to the built libtallycal.so.1 and
TALLYCAL_SAMPLE to the sample calendar; without them the tests fail.
"""
import ctypes
import datetime
import os
import struct
import sys
import tempfile
import threading
import time

import numpy as np
import pytest

import tallycal

WEEKDAYS = ("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat")
EPOCH = datetime.date(1989, 9, 17)  # day number 0
FIRST_DAY, LAST_DAY = -32766, 11241769  # 1900-01-01, 32767-12-31


def units_of(year, month, day):
    """The library's day number of a Gregorian date up to 2100-02-28."""
    return (datetime.date(year, month, day) - EPOCH).days


def make_image(calendars, *, holiday_list=None, size=None):
    """Calendar file bytes: up to eight entries, each a dict with `code`,
    `workdays` (names or a 7-tuple of Sunday..Saturday flags) and `holidays`
    (day numbers). Optional raw fields: `work_days_per_week`, `first`, `count`,
    `reserved`. Holiday runs follow each other unless `holiday_list` gives the
    whole list; `size` cuts or pads the file."""
    entries, elements = [], list(holiday_list or [])
    for cal in calendars:
        days = cal.get("workdays", ())
        flags = (tuple(cal["workdays"]) if days and isinstance(days[0], int)
                 else tuple(int(w in days) for w in WEEKDAYS))
        holidays = cal.get("holidays", [])
        first = cal.get("first", len(elements) + 1 if holidays else 0)
        if holiday_list is None:
            elements += holidays
        entries.append(struct.pack(
            "<8sHhH7BB", cal["code"].encode("latin-1").ljust(8), cal.get(
                "work_days_per_week", sum(f != 0 for f in flags)),
            cal.get("count", len(holidays)), first, *flags, cal.get("reserved", 0)))
    while len(entries) < 8:
        entries.append(b" " * 8 + bytes(14))
    data = b"".join(entries) + b"".join(struct.pack("<i", h) for h in elements)
    if size is not None:
        data = data[:size].ljust(size, b"\0")
    return data


class Exports:
    """The ten exports of the built library, called as a C host calls them."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        i32, u16p, i16p, cp = ctypes.c_int32, ctypes.POINTER(ctypes.c_uint16), \
            ctypes.POINTER(ctypes.c_int16), ctypes.c_char_p
        for name, args in {
            "LOADCALENDAR": (u16p, cp), "DESTROYCALENDAR": (u16p,),
            "DCALDIF": (u16p, ctypes.c_char_p, cp, cp, i16p),
            "DCALADD": (u16p, ctypes.c_char_p, cp, ctypes.c_char_p, i16p),
            "DCALSUB": (u16p, ctypes.c_char_p, cp, ctypes.c_char_p, i16p),
            "DSQLTOUNITS": (cp, ctypes.POINTER(i32)), "DARTTOUNITS": (cp, ctypes.POINTER(i32)),
            "DUNITSTOSQL": (ctypes.c_char_p, ctypes.POINTER(i32)),
            "DUNITSTOART": (ctypes.c_char_p, ctypes.POINTER(i32)),
        }.items():
            f = getattr(lib, name)
            f.argtypes, f.restype = args, i32
            setattr(self, name, f)

    def sql_to_units(self, text):
        u = ctypes.c_int32()
        return u.value if self.DSQLTOUNITS(text.encode(), ctypes.byref(u)) else None

    def art_to_units(self, text):
        u = ctypes.c_int32()
        return u.value if self.DARTTOUNITS(text.encode(), ctypes.byref(u)) else None

    def units_to_sql(self, units):
        buf = ctypes.create_string_buffer(11)
        assert self.DUNITSTOSQL(buf, ctypes.byref(ctypes.c_int32(units))) == 1
        return buf.value.decode()

    def units_to_art(self, units):
        buf = ctypes.create_string_buffer(11)
        assert self.DUNITSTOART(buf, ctypes.byref(ctypes.c_int32(units))) == 1
        return buf.value.decode()


class LoadedCalendar:
    """A calendar image loaded through LOADCALENDAR (from a short temporary file
    name: the library opens names of at most 79 characters). Codes must be ones
    that the image holds: the library reports an unknown code on the terminal."""

    def __init__(self, exports, image):
        self.x = exports
        fd, path = tempfile.mkstemp(prefix="tc", suffix=".cal", dir="/tmp")
        with os.fdopen(fd, "wb") as f:
            f.write(image)
        self.handle = ctypes.c_uint16()
        try:
            assert exports.LOADCALENDAR(ctypes.byref(self.handle), path.encode()) == 1
        finally:
            os.unlink(path)

    def close(self):
        assert self.x.DESTROYCALENDAR(ctypes.byref(self.handle)) == 1

    def dif(self, code, begin, end):
        n = ctypes.c_int16()
        ok = self.x.DCALDIF(ctypes.byref(self.handle), ctypes.create_string_buffer(code.encode()),
                            begin.encode(), end.encode(), ctypes.byref(n))
        return n.value if ok else None

    def _move(self, f, code, date, count):
        out = ctypes.create_string_buffer(11)
        ok = f(ctypes.byref(self.handle), ctypes.create_string_buffer(code.encode()),
               date.encode(), out, ctypes.byref(ctypes.c_int16(count)))
        return out.value.decode() if ok else None

    def add(self, code, date, count):
        return self._move(self.x.DCALADD, code, date, count)

    def sub(self, code, date, count):
        return self._move(self.x.DCALSUB, code, date, count)


def pytest_configure(config):
    # Most tests use dates far outside their calendars' holiday years on purpose;
    # the warning that says so has tests of its own (test_codes_and_horizon.py).
    config.addinivalue_line("filterwarnings",
                            "ignore:calendar .* lists holidays .* only:UserWarning")


def _required_env(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run the tests through the build (ctest)", False)
    return value


@pytest.fixture(scope="session")
def exports():
    return Exports(_required_env("TALLYCAL_LIBRARY"))


@pytest.fixture(scope="session")
def sample_path():
    return _required_env("TALLYCAL_SAMPLE")


@pytest.fixture
def loaded(exports):
    """loaded(image) -> LoadedCalendar, destroyed after the test."""
    opened = []

    def load(image):
        opened.append(LoadedCalendar(exports, image))
        return opened[-1]

    yield load
    for cal in opened:
        cal.close()


@pytest.fixture
def rng():
    return np.random.default_rng(20241220)


@pytest.fixture
def releases_gil():
    """Checks that a thread running only Python code advances in the middle third
    of each of the given calls: were the GIL held through a call, it could not."""
    def check(*calls):
        ticks, stop = [], threading.Event()

        def ticker():
            while not stop.is_set():
                ticks.append(time.monotonic())

        old = sys.getswitchinterval()
        sys.setswitchinterval(0.0005)
        t = threading.Thread(target=ticker)
        t.start()
        try:
            for call in calls:
                start = time.monotonic()
                call()
                end = time.monotonic()
                third = (end - start) / 3
                inside = [x for x in list(ticks) if start + third <= x <= end - third]
                assert inside, f"no tick in the middle of a {end - start:.3f} s call"
        finally:
            stop.set()
            t.join()
            sys.setswitchinterval(old)
    return check


__all__ = ["tallycal"]

