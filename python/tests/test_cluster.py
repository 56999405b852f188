"""The Dask accessor on a real cluster on this machine: a scheduler and two
worker processes under their nannies, on the loopback interface. Every wait is
bounded, and the cluster's processes are gone when the tests end."""
import faulthandler
import logging
import os
import signal
import time

import dask.dataframe as dd
import distributed
import numpy as np
import pandas as pd
import psutil
import pytest

import tallycal
import tallycal.pandas  # noqa: F401  (registers the accessors)

WAIT = 120  # seconds for any one wait on the cluster
HARD_LIMIT = 600  # the whole module; past it the run is stopped with a traceback


def children():
    """This process's descendants, less multiprocessing's resource tracker: the
    first spawned process starts it, and it lives as long as this interpreter."""
    return [p for p in psutil.Process().children(recursive=True)
            if "multiprocessing.resource_tracker" not in " ".join(_cmdline(p))]


def _cmdline(p):
    try:
        return p.cmdline()
    except psutil.Error:
        return []


@pytest.fixture(scope="module")
def client():
    before = {p.pid for p in children()}
    # A cluster that hangs where no timeout reaches stops the run instead.
    faulthandler.dump_traceback_later(HARD_LIMIT, exit=True)
    cluster = c = None
    try:
        cluster = distributed.LocalCluster(
            n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
            scheduler_port=0, dashboard_address=":0", silence_logs=logging.CRITICAL)
        c = distributed.Client(cluster, timeout=WAIT)
        c.wait_for_workers(2, timeout=WAIT)
        yield c
    finally:
        if c is not None:
            c.close(timeout=WAIT)
        if cluster is not None:
            cluster.close(timeout=WAIT)
        faulthandler.cancel_dump_traceback_later()
        deadline = time.monotonic() + 30
        left = [p for p in children() if p.pid not in before]
        while left and time.monotonic() < deadline:
            time.sleep(0.2)
            left = [p for p in children() if p.pid not in before and p.is_running() and
                    p.status() != psutil.STATUS_ZOMBIE]
        for p in left:
            p.kill()
        assert not left, f"processes left behind by the cluster: {[_cmdline(p) for p in left]}"


def frame(i, rows, delay=0.0):
    """Partition i of a table made where it is computed, the same on every run."""
    time.sleep(delay)
    rng = np.random.default_rng(1000 + i)
    opened = np.datetime64("1995-01-01", "ns") + rng.integers(0, 30000, rows).astype("m8[D]")
    df = pd.DataFrame({"opened": opened,
                       "closed": opened + rng.integers(-400, 400, rows).astype("m8[D]"),
                       "k": rng.integers(-500, 500, rows)},
                      index=pd.RangeIndex(i * rows, (i + 1) * rows))
    df.loc[df.index[::97], "opened"] = pd.NaT
    return df


def collect(client, lazy):
    """The results of dask collections computed on the cluster, waited for with a
    timeout."""
    futures = client.compute(lazy)
    distributed.wait(futures, timeout=WAIT)
    return client.gather(futures, errors="raise")


def calls(cal, o, c, k):
    return [o.tallycal.count(cal, "STD", c), o.tallycal.add(cal, "STD", k),
            o.tallycal.sub(cal, "SIXDAY", k), o.tallycal.is_workday(cal, "STD")]


def test_cluster_results_equal_pandas(client, sample_path):
    cal = tallycal.Calendar(sample_path)
    df = pd.concat([frame(i, 125_000) for i in range(8)])  # 1,000,000 rows
    ddf = dd.from_pandas(df, npartitions=8)
    assert ddf.npartitions == 8
    lazy = calls(cal, ddf["opened"], ddf["closed"], ddf["k"])
    got = collect(client, lazy)
    for g, want, result in zip(got, calls(cal, df["opened"], df["closed"], df["k"]), lazy):
        pd.testing.assert_series_equal(g, want)
        assert result.divisions == ddf.divisions
    # an error on a worker comes back with its row
    bad = ddf["closed"].map_partitions(lambda p: p.mask(p.index == 777_777, pd.Timestamp(
        "1850-01-01")), meta=ddf["closed"]._meta)
    with pytest.raises(ValueError, match="date at index label 777777: .* before 1900-01-01"):
        client.compute(bad.tallycal.is_workday(cal, "STD")).result(timeout=WAIT)


def test_killed_worker_is_restarted_and_the_result_is_complete(client, sample_path):
    cal = tallycal.Calendar(sample_path)
    parts, rows = 16, 20_000
    meta = frame(0, 0)
    # made on the workers, slowly enough that the kill lands while they work
    ddf = dd.from_map(frame, range(parts), rows=rows, delay=0.4, meta=meta,
                      divisions=[i * rows for i in range(parts)] + [parts * rows - 1])
    lazy = calls(cal, ddf["opened"], ddf["closed"], ddf["k"])
    pids = client.run(os.getpid)
    assert len(pids) == 2
    futures = client.compute(lazy)
    deadline = time.monotonic() + WAIT
    busy = []
    while not busy:
        assert time.monotonic() < deadline, "no task started on the cluster"
        busy = [w for w, tasks in client.processing().items() if tasks]
        time.sleep(0.05)
    assert not any(f.done() for f in futures)
    victim = pids[busy[0]]
    os.kill(victim, signal.SIGKILL)
    distributed.wait(futures, timeout=WAIT)
    got = client.gather(futures, errors="raise")
    df = pd.concat([frame(i, rows) for i in range(parts)])
    for g, want in zip(got, calls(cal, df["opened"], df["closed"], df["k"])):
        assert len(g) == parts * rows
        pd.testing.assert_series_equal(g, want)
    # the nanny started a new worker process in place of the killed one
    deadline = time.monotonic() + WAIT
    while True:
        now = client.run(os.getpid) if len(client.scheduler_info()["workers"]) == 2 else {}
        if len(now) == 2 and victim not in now.values():
            break
        assert time.monotonic() < deadline, f"the killed worker was not restarted: {now}"
        time.sleep(0.2)
    assert not psutil.pid_exists(victim) or psutil.Process(victim).status() == \
        psutil.STATUS_ZOMBIE
