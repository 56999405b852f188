"""A Calendar travels: pickling as the file's bytes, the file checks on
unpickling, and other processes."""
import concurrent.futures
import copy
import multiprocessing
import os
import pickle

import numpy as np
import pytest

import tallycal

from conftest import make_image

MON_FRI = ("Mon", "Tue", "Wed", "Thu", "Fri")
# A repeated holiday: refused by the file checks, loaded with force.
REPEATED = make_image([{"code": "R", "workdays": MON_FRI, "holidays": [12559, 12559, 12600]}])


def random_inputs(rng, n):
    a = np.datetime64("1990-01-01") + rng.integers(0, 30000, n)  # up to 2072
    return a, a + rng.integers(-1500, 1500, n), rng.integers(-3000, 3000, n)


def results(cal, code, a, b, k):
    return (cal.count(code, a, b), cal.add(code, a, k), cal.sub(code, a, k),
            cal.is_workday(code, a))


def assert_same(got, want):
    for g, w in zip(got, want):
        assert g.dtype == w.dtype and (g == w).all()


def test_round_trip(sample_path, rng):
    a, b, k = random_inputs(rng, 5000)
    for cal, code in ((tallycal.Calendar(sample_path), "STD"),
                      (tallycal.Calendar.from_bytes(REPEATED, force=True), "R")):
        want = results(cal, code, a, b, k)
        copies = [pickle.loads(pickle.dumps(cal, p))
                  for p in range(2, pickle.HIGHEST_PROTOCOL + 1)]
        copies += [copy.copy(cal), copy.deepcopy(cal)]
        for c in copies:
            assert (c.image, c.force, c.path, c.codes, repr(c)) == (
                cal.image, cal.force, cal.path, cal.codes, repr(cal))
            assert_same(results(c, code, a, b, k), want)
    # the pickle is the file's bytes, the flag and the path, not much more
    cal = tallycal.Calendar(sample_path)
    assert cal.__reduce__() == (tallycal._restore, (cal.image, False, sample_path))
    assert len(pickle.dumps(cal)) < len(cal.image) + len(sample_path) + 100


@pytest.mark.parametrize("old, new, message", [
    (b"STD     \x05\x00", b"STD     \x04\x00", "entry 0 WorkDaysPerWeek = 4: the WorkDay flags"),
    (b"SIXDAY  \x06\x00", b"SIXDAY  \x00\x00", "entry 1 WorkDaysPerWeek = 0: the WorkDay flags"),
])
def test_changed_pickle_is_refused_as_the_file_would_be(sample_path, tmp_path, old, new,
                                                        message):
    cal = tallycal.Calendar(sample_path)
    data = pickle.dumps(cal)
    assert data.count(old) == 1
    changed = data.replace(old, new)
    with pytest.raises(tallycal.CalendarError, match="problems that change results") as e:
        pickle.loads(changed)
    assert message in str(e.value) and any(message in p for p in e.value.problems)
    # the same words as for the file itself
    path = tmp_path / "changed.cal"
    path.write_bytes(cal.image.replace(old, new))
    with pytest.raises(tallycal.CalendarError) as from_file:
        tallycal.Calendar(path)
    assert from_file.value.problems == e.value.problems
    # a pickle of a forced calendar loads changed bytes, as force loads the file
    forced = pickle.loads(pickle.dumps(tallycal.Calendar(sample_path, force=True)).replace(
        old, new))
    assert forced.force and forced.image == path.read_bytes()


def test_cut_image_is_refused_on_unpickling():
    cal = tallycal.Calendar.from_bytes(make_image([{"code": "A", "workdays": MON_FRI}]))
    restore, (image, force, path) = cal.__reduce__()
    for f in (False, True):
        with pytest.raises(tallycal.CalendarError, match="shorter than the 176 bytes"):
            restore(image[:100], f, path)


def job(cal, code, a, b, k):
    return os.getpid(), results(cal, code, a, b, k)


def test_process_pool_gives_the_serial_results(sample_path, rng):
    cal = tallycal.Calendar(sample_path)
    a, b, k = random_inputs(rng, 40000)
    want = results(cal, "STD", a, b, k)
    parts = [slice(i * 10000, (i + 1) * 10000) for i in range(4)]
    context = multiprocessing.get_context("spawn")  # a fresh interpreter: nothing inherited
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        futures = [pool.submit(job, cal, "STD", a[s], b[s], k[s]) for s in parts]
        done = [f.result(timeout=120) for f in futures]
        with pytest.raises(tallycal.UnknownCode, match="its codes are STD, SIXDAY"):
            pool.submit(job, cal, "NOPE", a[:1], b[:1], k[:1]).result(timeout=120)
    assert os.getpid() not in {pid for pid, _ in done}
    got = [np.concatenate([r[i] for _, r in done]) for i in range(4)]
    assert_same(got, want)


def test_holiday_names_travel():
    # A calendar from a source keeps its names through a pickle and a copy.
    root = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "tools", "fixtures")
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        cal = tallycal.Calendar.from_source(os.path.join(root, "named.toml"))
    want = cal.holidays("UK", "2021-01-01", "2022-12-31")
    assert ("2022-09-19", "State Funeral") in [(d.isoformat(), n) for d, n in want]
    for c in [pickle.loads(pickle.dumps(cal, p)) for p in range(2, pickle.HIGHEST_PROTOCOL + 1)] + [
            copy.copy(cal), copy.deepcopy(cal)]:
        assert c.holidays("UK", "2021-01-01", "2022-12-31") == want
        assert c.image == cal.image
