"""Times the Dask accessor on a Dask cluster on this machine: the sum of
``count`` over 20,000,000 rows made on the workers, with 1, 2 and 4 worker
processes of one thread each, beside numpy's busday_count in map_partitions on
the same cluster and the plain pandas path in this process. Prints rows per
second and PASS/FAIL/SKIP per target.

Each worker makes and keeps an equal share of the partitions, dealt out in
turn (partition i on worker i mod workers), as a data set spread evenly over a
cluster lies. The scheduler hands a run's ready tasks out in partition order;
dealt in turn, the workers' queues grow evenly and it never judges copying a
partition (8 MB) to another worker worth it. Left to where the making happened
to run, or in blocks of consecutive partitions, it copies a few per run to even
out the queues, the cluster's memory manager then drops one of the two copies,
and over the runs the placement drifts until one of four workers holds 12 or 13
of the 40 and every run waits for it.

Each path is timed end to end as a user sees it, from compute() called to the
sum back (the wait for the scheduler to release the run's keys, so that the next
run computes afresh, follows untimed), after WARM untimed runs of it on the same
cluster: those take the one-time costs of a long-lived cluster (imports and
first calls in the worker processes, the connections between workers, the
scheduler learning how long the tasks take), which a user's own cluster pays
once and not for every computation. The figure is the best of REPEAT timed runs.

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
import warnings

import dask
import dask.dataframe as dd
from dask.utils import stringify
import distributed
import numpy as np
import pandas as pd

import tallycal
import tallycal.pandas  # noqa: F401  (registers the accessors)

ROWS = 20_000_000
PARTS = 40
WARM = 3  # untimed runs of each path before the timed ones
REPEAT = 5  # timed runs of each path; the best is reported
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


def best(f, settle=None):
    """The least time of REPEAT calls of f after WARM untimed ones, and f's value.
    settle, when given, is called untimed after each call."""
    times, value = [], None
    for i in range(WARM + REPEAT):
        start = time.perf_counter()
        value = f()
        if i >= WARM:
            times.append(time.perf_counter() - start)
        if settle is not None:
            settle()
    return min(times), value


def on_pandas(cal):
    df = pd.concat([make(i, ROWS // PARTS) for i in range(PARTS)])
    return best(lambda: df["opened"].tallycal.count(cal, "STD", df["closed"]).sum())


def on_cluster(workers, cal, holidays):
    rows = ROWS // PARTS
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", scheduler_port=0, dashboard_address=":0",
                                  silence_logs=logging.CRITICAL) as cluster, \
            distributed.Client(cluster, timeout=WAIT) as client:
        client.wait_for_workers(workers, timeout=WAIT)
        addresses = sorted(client.scheduler_info()["workers"])

        def maker(key):  # partition i is made and kept on worker i mod workers
            return [addresses[key[1] % workers]]

        meta = make(0, 0)
        with dask.annotate(workers=maker):
            ddf = dd.from_map(make, range(PARTS), rows=rows, meta=meta,
                              divisions=[i * rows for i in range(PARTS)] + [ROWS - 1])
        ddf = client.persist(ddf)  # made on the workers, kept there
        distributed.wait(ddf, timeout=WAIT)
        paths = {"ours": ddf["opened"].tallycal.count(cal, "STD", ddf["closed"]).sum(),
                 "peer": ddf.map_partitions(numpy_sum, holidays, meta=(None, "int64")).sum()}

        def forgotten(keys, dask_scheduler=None):
            return not any(key in dask_scheduler.tasks for key in keys)

        def released(x):
            """Waits until the scheduler holds none of x's keys: held results would
            be handed back at once the next time."""
            keys = [stringify(key) for key in x.__dask_keys__()]

            def wait():
                deadline = time.monotonic() + WAIT
                while not client.run_on_scheduler(forgotten, keys):
                    if time.monotonic() > deadline:
                        raise TimeoutError(f"the scheduler keeps {keys}")
                    time.sleep(0.01)
            return wait

        # As a user computes: the value is back once compute() returns.
        return {name: best(x.compute, released(x)) for name, x in paths.items()}


def main(path):
    # The rows run past the years of the holidays on purpose; the package's warning
    # about them, here and in the workers (which inherit the environment), would
    # only interleave with the table.
    os.environ["PYTHONWARNINGS"] = "ignore:calendar:UserWarning"
    warnings.filterwarnings("ignore", "calendar .* lists holidays", UserWarning)
    sample = tallycal.Calendar(path)
    # Monday to Friday with the sample STD calendar's weekday holidays: numpy
    # never counts a holiday on a weekend, the library always does.
    days = np.datetime64("1999-01-01") + np.arange(50 * 366)
    holidays = days[np.is_busday(days, weekmask=WEEKMASK) & ~sample.is_workday("STD", days)]
    cal = tallycal.Calendar.from_bytes(image(holidays))
    cores = len(os.sched_getaffinity(0))
    print(f"Dask: sum of count over {ROWS:,} rows in {PARTS} partitions made on the workers "
          f"(dealt to them in turn), best of {REPEAT} runs after {WARM} untimed ones on the "
          f"same cluster, {cores} cores")

    t_pandas, want = on_pandas(cal)
    rows = [("plain pandas, one process", "-", t_pandas, want)]
    names = {"ours": "tallycal accessor", "peer": "numpy busday_count peer"}
    figures = {}
    for workers in (1, 2, 4):
        figures[workers] = on_cluster(workers, cal, holidays)
        for path, (t, value) in figures[workers].items():
            rows.append((names[path], workers, t, value))

    print(f"{'path':<28}{'workers':>8}{'time':>11}{'rows/s':>14}")
    for name, workers, t, _ in rows:
        print(f"{name:<28}{workers:>8}{t * 1e3:>8.0f} ms{ROWS / t / 1e6:>10.1f} M/s")
    wrong = [r for r in rows if r[3] != want]
    for name, workers, _, value in wrong:
        print(f"WRONG: {name} with {workers} workers sums to {value}, pandas to {want}")

    def verdict(ok):
        return "PASS" if ok else "FAIL"

    scaling = figures[1]["ours"][0] / figures[4]["ours"][0]
    state = verdict(scaling >= 3.2) if cores >= 5 else f"SKIP (only {cores} cores)"
    print(f"4 workers / 1 worker, rows per second: {scaling:.2f}x  target >= 3.2x {state}")
    for workers, times in figures.items():
        ratio = times["peer"][0] / times["ours"][0]
        print(f"tallycal / numpy peer, {workers} worker(s), rows per second: {ratio:.2f}x  "
              f"target >= 2x {verdict(ratio >= 2)}")
    cost = figures[1]["ours"][0] / t_pandas
    print(f"1 worker time / plain pandas time: {cost:.2f}x  target <= 1.5x {verdict(cost <= 1.5)}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/python/tools/sample.cal"))
