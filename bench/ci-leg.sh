# shellcheck shell=bash
# CI leg of the benchmarks, sourced by `./run test`: builds the bench preset and
# runs one very short pass (the agreement checks with the peers, then each case
# briefly), and the Python working-hours bench on few rows for its agreement check.
# Ratios are not gated here; `./run bench` measures them. Can also be run on its
# own: bash bench/ci-leg.sh
if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

need_packages libbenchmark-dev libquantlib0-dev libhowardhinnant-date-dev
preset bench no
TALLYCAL_BENCH_SMOKE=1 ./build/bench/bench/tallycal-bench --benchmark_min_time=0.001 \
  >/dev/null
# Working hours in Python: the numpy reference must agree with the package; the
# figures of so short a run are not read.
need_packages pybind11-dev python3-dev python3-numpy python3-pandas
preset python no
TALLYCAL_BENCH_SMOKE=1 PYTHONPATH=build/python/python /usr/bin/python3 \
  python/bench/bench_hours.py >/dev/null
echo "bench: built, peers agree, smoke run done"
