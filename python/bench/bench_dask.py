"""Times the Dask accessor on a Dask cluster on this machine: the sum of
``count`` over 20,000,000 rows made on the workers, with 1, 2 and 4 worker
processes of one thread each, beside numpy's busday_count in map_partitions on
the same cluster and the plain pandas path in this process. Prints rows per
second and PASS/FAIL/SKIP per target.

    PYTHONPATH=build/python/python /usr/bin/python3 python/bench/bench_dask.py [CALENDAR]

Targets: 4 workers at least 3.2 times the rows per second of 1 worker (SKIP on
fewer than 5 cores); the tallycal path at least 2 times numpy's rows per second
on the same cluster; 1 worker within 1.5 times the plain pandas path's time.
The exit status is 1 only when the paths disagree on the sum (a FAIL is a
figure, not an error).
"""
import logging
import os
import struct
import sys
import time

import dask.dataframe as dd
import distributed
import numpy as np
import pandas as pd

import tallycal
import tallycal.pandas  # noqa: F401  (registers the accessors)

ROWS = 20_000_000
PARTS = 40
WAIT = 600  # seconds for any one wait on a cluster
WEEKMASK = "1111100"


def image(holidays):
    """A one-calendar file: STD, Monday to Friday, with these holidays."""
    units = (holidays - np.datetime64("1989-09-17", "D")).astype("<i4")
    entry = struct.pack("<8sHhH7BB", b"STD     ", 5, len(units), 1 if len(units) else 0,
                        0, 1, 1, 1, 1, 1, 0, 0)
    return entry + (b" " * 8 + bytes(14)) * 7 + units.tobytes()


def make(i, rows):
    """Partition i: dates in 2000..2040 and spans of up to +-1000 days."""
    rng = np.random.default_rng(i)
    opened = np.datetime64("2000-01-01", "ns") + rng.integers(0, 40 * 365, rows).astype("m8[D]")
    closed = opened + rng.integers(-1000, 1000, rows).astype("m8[D]")
    return pd.DataFrame({"opened": opened, "closed": closed},
                        index=pd.RangeIndex(i * rows, (i + 1) * rows))


def numpy_sum(part, holidays):
    a = part["opened"].to_numpy().astype("M8[D]")
    b = part["closed"].to_numpy().astype("M8[D]")
    return pd.Series([np.busday_count(a, b, weekmask=WEEKMASK, holidays=holidays).sum()])


def best(f, repeat=3):
    times, value = [], None
    for _ in range(repeat):
        start = time.perf_counter()
        value = f()
        times.append(time.perf_counter() - start)
    return min(times), value


def on_cluster(workers, cal, holidays):
    rows = ROWS // PARTS
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", scheduler_port=0, dashboard_address=":0",
                                  silence_logs=logging.CRITICAL) as cluster, \
            distributed.Client(cluster, timeout=WAIT) as client:
        client.wait_for_workers(workers, timeout=WAIT)
        meta = make(0, 0)
        ddf = dd.from_map(make, range(PARTS), rows=rows, meta=meta,
                          divisions=[i * rows for i in range(PARTS)] + [ROWS - 1])
        ddf = client.persist(ddf)  # made on the workers, kept there
        distributed.wait(ddf, timeout=WAIT)
        ours = ddf["opened"].tallycal.count(cal, "STD", ddf["closed"]).sum()
        peer = ddf.map_partitions(numpy_sum, holidays, meta=(None, "int64")).sum()

        def forgotten(key, dask_scheduler=None):
            return key not in dask_scheduler.tasks

        def run(x):
            def once():
                future = client.compute(x)
                value = future.result(timeout=WAIT)
                # Held results would be handed back at once the next time.
                key = future.key
                del future
                deadline = time.monotonic() + WAIT
                while not client.run_on_scheduler(forgotten, key):
                    if time.monotonic() > deadline:
                        raise TimeoutError(f"the scheduler keeps {key}")
                    time.sleep(0.01)
                return value
            return once

        run(ours)()  # the workers load the calendar and warm up
        return best(run(ours)), best(run(peer))


def main(path):
    sample = tallycal.Calendar(path)
    # Monday to Friday with the sample STD calendar's weekday holidays: numpy
    # never counts a holiday on a weekend, the library always does.
    days = np.datetime64("1999-01-01") + np.arange(50 * 366)
    holidays = days[np.is_busday(days, weekmask=WEEKMASK) & ~sample.is_workday("STD", days)]
    cal = tallycal.Calendar.from_bytes(image(holidays))
    cores = len(os.sched_getaffinity(0))
    print(f"Dask: sum of count over {ROWS:,} rows in {PARTS} partitions made on the workers, "
          f"best of 3, {cores} cores")

    df = pd.concat([make(i, ROWS // PARTS) for i in range(PARTS)])
    t_pandas, want = best(lambda: df["opened"].tallycal.count(cal, "STD", df["closed"]).sum())
    del df
    rows = [("plain pandas, one process", "-", t_pandas, want)]
    figures = {}
    for workers in (1, 2, 4):
        (t_ours, s_ours), (t_peer, s_peer) = on_cluster(workers, cal, holidays)
        figures[workers] = (t_ours, t_peer)
        rows.append(("tallycal accessor", workers, t_ours, s_ours))
        rows.append(("numpy busday_count peer", workers, t_peer, s_peer))

    print(f"{'path':<28}{'workers':>8}{'time':>11}{'rows/s':>14}")
    for name, workers, t, _ in rows:
        print(f"{name:<28}{workers:>8}{t * 1e3:>8.0f} ms{ROWS / t / 1e6:>10.1f} M/s")
    wrong = [r for r in rows if r[3] != want]
    for name, workers, _, value in wrong:
        print(f"WRONG: {name} with {workers} workers sums to {value}, pandas to {want}")

    def verdict(ok):
        return "PASS" if ok else "FAIL"

    scaling = figures[1][0] / figures[4][0]
    state = verdict(scaling >= 3.2) if cores >= 5 else f"SKIP (only {cores} cores)"
    print(f"4 workers / 1 worker, rows per second: {scaling:.2f}x  target >= 3.2x {state}")
    for workers, (t_ours, t_peer) in figures.items():
        ratio = t_peer / t_ours
        print(f"tallycal / numpy peer, {workers} worker(s), rows per second: {ratio:.2f}x  "
              f"target >= 2x {verdict(ratio >= 2)}")
    cost = figures[1][0] / t_pandas
    print(f"1 worker time / plain pandas time: {cost:.2f}x  target <= 1.5x {verdict(cost <= 1.5)}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/python/tools/sample.cal"))
