# shellcheck shell=bash
# CI leg of the benchmarks, sourced by `./run test`: builds the bench preset and
# runs one very short pass (the agreement checks with the peers, then each case
# briefly). Ratios are not gated here; `./run bench` measures them.
need_packages libbenchmark-dev libquantlib0-dev libhowardhinnant-date-dev
preset bench no
TALLYCAL_BENCH_SMOKE=1 ./build/bench/bench/tallycal-bench --benchmark_min_time=0.001 \
  >/dev/null
echo "bench: built, peers agree, smoke run done"
