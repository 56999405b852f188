// The timing loop the hours and tight benches share: `body(i)` once an iteration,
// with i cycling over the n prepared cases.
#ifndef TALLYCAL_BENCH_CYCLE_H
#define TALLYCAL_BENCH_CYCLE_H

#include <benchmark/benchmark.h>

#include <cstddef>

namespace tallycal::bench {

template <typename Body>
void Cycle(benchmark::State& state, size_t n, Body body) {
  size_t i = 0;
  for (auto _ : state) {
    body(i);
    if (++i == n) i = 0;
  }
}

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_CYCLE_H
