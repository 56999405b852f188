"""Times the package on 1,000,000 random elements against numpy's busday
functions in the same run, and one scalar call; prints PASS/FAIL per target.

    PYTHONPATH=build/python/python /usr/bin/python3 python/bench/bench_package.py [CALENDAR]

Targets: vectorised count at most half of numpy.busday_count's time, vectorised
add at most a quarter of numpy.busday_offset's, a scalar call under 1 us. The
calendar is Monday to Friday with the sample's holidays; the dates lie in
2000..2040, counts in -500..500. The exit status is 1 only when the package and
numpy disagree: a target that fails on time alone is reported, not an error.
"""
import datetime
import struct
import sys
import timeit
import warnings

import numpy as np

import tallycal


def best(f, repeat=5, number=1):
    return min(timeit.repeat(f, repeat=repeat, number=number)) / number


def image(holidays):
    """A one-calendar file: STD, Monday to Friday, with these holidays."""
    units = (holidays - np.datetime64("1989-09-17", "D")).astype("<i4")
    entry = struct.pack("<8sHhH7BB", b"STD     ", 5, len(units), 1 if len(units) else 0,
                        0, 1, 1, 1, 1, 1, 0, 0)
    return entry + (b" " * 8 + bytes(14)) * 7 + units.tobytes()


def main(path):
    # The dates run past the years of the sample's holidays on purpose; the
    # package's warning about them would only interleave with the table.
    warnings.filterwarnings("ignore", "calendar .* lists holidays", UserWarning)
    sample = tallycal.Calendar(path)
    rng = np.random.default_rng(1)
    n = 1_000_000
    a = np.datetime64("2000-01-01") + rng.integers(0, 40 * 365, n)
    b = a + rng.integers(-1000, 1000, n)
    k = rng.integers(-500, 500, n)
    # The sample STD calendar's weekday holidays only: numpy never counts a
    # holiday on a weekend, the library always does.
    days = np.datetime64("1999-01-01") + np.arange(50 * 366)
    hol = days[np.is_busday(days, weekmask="1111100") & ~sample.is_workday("STD", days)]
    cal = tallycal.Calendar.from_bytes(image(hol))
    cal_np = np.busdaycalendar(weekmask="1111100", holidays=hol)
    assert (cal.count("STD", a, b) == np.busday_count(a, b, busdaycal=cal_np)).all()
    assert (cal.add("STD", a, k) == np.busday_offset(a, k, roll="forward", busdaycal=cal_np)).all()

    rows = []
    t_count = best(lambda: cal.count("STD", a, b))
    t_np_count = best(lambda: np.busday_count(a, b, busdaycal=cal_np))
    t_add = best(lambda: cal.add("STD", a, k))
    t_np_add = best(lambda: np.busday_offset(a, k, roll="forward", busdaycal=cal_np))
    day = datetime.date(2024, 12, 20)
    t_scalar = best(lambda: cal.add("STD", day, 5), number=200000)
    t_scalar_text = best(lambda: cal.count("STD", "2024-12-01", "2025-01-01"), number=200000)
    rows.append(("count, 1e6 elements", t_count, "np.busday_count", t_np_count, 0.5))
    rows.append(("add, 1e6 elements", t_add, "np.busday_offset", t_np_add, 0.25))
    print(f"{'call':<24}{'tallycal':>12}  {'peer':<18}{'peer time':>12}{'ratio':>9}  target")
    for name, t, peer, tp, target in rows:
        ok = t / tp <= target
        print(f"{name:<24}{t * 1e3:>9.2f} ms  {peer:<18}{tp * 1e3:>9.2f} ms{t / tp:>8.2f}x"
              f"  <= {target}x {'PASS' if ok else 'FAIL'}")
    for name, t in (("scalar add(date, 5)", t_scalar), ("scalar count(str, str)", t_scalar_text)):
        ok = t < 1e-6
        print(f"{name:<24}{t * 1e9:>9.0f} ns  {'':<18}{'':>12}{'':>9}  < 1 us {'PASS' if ok else 'FAIL'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/python/tools/sample.cal"))
