"""Batch throughput of the tallycal command against numpy doing the same job.

    batch_bench.py TALLYCAL SAMPLE_CAL WORK_DIR

Makes a file of a million `dif` requests and one of a million `add` requests
(fixed seed, dates 2021 to 2029 inside the sample calendar's holiday years),
runs `tallycal dif -` / `tallycal add -` on them and batch_numpy.py, which does
the same job with numpy on the first calendar's weekmask and holidays (read from
`tallycal calendar show`), all pinned to one core (TALLYCAL_BENCH_CPU, else the
first core this process may use). Prints lines per second (end to end: process
start, calendar load, reading, answering and writing; the best of several runs)
and peak memory (the largest resident set of the runs), then PASS/FAIL per
target. TALLYCAL_BATCH_LINES changes the number of lines.

Exit status 1 when the outputs differ or a run fails; a missed target is
reported, not an error.
"""
import datetime
import os
import random
import subprocess
import sys
import time
import tomllib
from pathlib import Path

TOOL_RUNS = 5
NUMPY_RUNS = 3
TARGETS = {"dif": 6e6, "add": 5e6}  # lines per second of the tool
NUMPY_FACTOR = 3.0  # the tool's throughput at least this times numpy's


def write_requests(lines: int, dif_path: Path, add_path: Path) -> None:
    rng = random.Random(15)
    first = datetime.date(2021, 1, 1).toordinal()
    last = datetime.date(2029, 12, 31).toordinal()
    day = datetime.date.fromordinal
    with open(dif_path, "w", encoding="ascii") as f:
        for _ in range(lines):
            a = rng.randint(first, last)
            f.write(f"{day(a)} {day(a + rng.randint(-365, 365))}\n")
    with open(add_path, "w", encoding="ascii") as f:
        for _ in range(lines):
            f.write(f"{day(rng.randint(first, last))} {rng.randint(-250, 250)}\n")


def first_calendar(tool: str, sample: str) -> tuple[str, list[str]]:
    """The weekmask (Monday first) and holidays of the file's first calendar."""
    shown = subprocess.run([tool, "calendar", "show", sample], check=True, capture_output=True)
    calendar = tomllib.loads(shown.stdout.decode())["calendar"][0]
    days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
    mask = "".join("1" if d in calendar["workdays"] else "0" for d in days)
    return mask, [h.isoformat() for h in calendar.get("holidays", [])]


def timed_run(argv: list[str], source: Path, target: Path, cpu: int) -> tuple[float, int]:
    """Wall seconds and peak resident set (KiB) of one run of argv."""
    # /usr/bin/time reports the peak of its own small child, which taskset pins
    # and which then becomes the program (a child forked from this script would
    # count this script's memory too).
    peak_file = target.with_suffix(".peak")
    with open(source, "rb") as stdin, open(target, "wb") as stdout:
        start = time.perf_counter()
        done = subprocess.run(
            ["/usr/bin/time", "-f", "%M", "-o", str(peak_file), "taskset", "-c", str(cpu), *argv],
            stdin=stdin, stdout=stdout, check=False)
        seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} exited with status {done.returncode}")
    return seconds, int(peak_file.read_text(encoding="ascii").split()[-1])


def best_of(runs: int, argv: list[str], source: Path, target: Path, cpu: int) -> tuple[float, int]:
    results = [timed_run(argv, source, target, cpu) for _ in range(runs)]
    return min(s for s, _ in results), max(m for _, m in results)


def main() -> int:
    tool, sample, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    lines = int(os.environ.get("TALLYCAL_BATCH_LINES", "1000000"))
    cpu = int(os.environ.get("TALLYCAL_BENCH_CPU", min(os.sched_getaffinity(0))))
    work.mkdir(parents=True, exist_ok=True)
    inputs = {"dif": work / "dif.txt", "add": work / "add.txt"}
    write_requests(lines, inputs["dif"], inputs["add"])
    weekmask, holidays = first_calendar(tool, sample)
    holidays_path = work / "holidays.txt"
    holidays_path.write_text("".join(h + "\n" for h in holidays), encoding="ascii")
    numpy_job = str(Path(__file__).with_name("batch_numpy.py"))

    print(f"batch: {lines:,} lines a job on core {cpu}; weekmask {weekmask}, "
          f"{len(holidays)} holidays; best of {TOOL_RUNS} (tallycal) and {NUMPY_RUNS} (numpy) runs")
    print(f"{'job':<16} {'seconds':>8} {'lines/s':>12} {'peak MB':>8}")
    status = 0
    verdicts = []
    for job, source in inputs.items():
        ours, theirs = work / f"{job}.tallycal.out", work / f"{job}.numpy.out"
        try:
            t_seconds, t_peak = best_of(TOOL_RUNS, [tool, job, "-f", sample, "-"], source, ours,
                                        cpu)
            n_seconds, n_peak = best_of(
                NUMPY_RUNS,
                ["/usr/bin/python3", numpy_job, job, str(source), str(theirs), weekmask,
                 str(holidays_path)],
                source, theirs, cpu)
        except (OSError, RuntimeError) as e:
            print(f"batch: {job}: {e}", file=sys.stderr)
            return 1
        for name, seconds, peak in ((f"tallycal {job} -", t_seconds, t_peak),
                                    (f"numpy {job}", n_seconds, n_peak)):
            print(f"{name:<16} {seconds:8.3f} {lines / seconds:12,.0f} {peak / 1024:8.1f}")
        if ours.read_bytes() != theirs.read_bytes():
            print(f"batch: {job}: tallycal and numpy disagree ({ours}, {theirs})", file=sys.stderr)
            status = 1
        rate, ratio = lines / t_seconds, n_seconds / t_seconds
        verdicts.append(f"tallycal {job} -: {rate / 1e6:.2f} M lines/s, target "
                        f"{TARGETS[job] / 1e6:.0f} M: {'PASS' if rate >= TARGETS[job] else 'FAIL'}")
        verdicts.append(f"tallycal {job} -: {ratio:.2f}x numpy's throughput, target "
                        f"{NUMPY_FACTOR:.0f}x: {'PASS' if ratio >= NUMPY_FACTOR else 'FAIL'}")
    for line in verdicts:
        print(line)
    if status == 0:
        print("batch: tallycal and numpy give the same output for both jobs")
    return status


if __name__ == "__main__":
    sys.exit(main())
