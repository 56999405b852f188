// Thread scaling of the working-day calls: DCALDIF from T = min(8, cores)
// threads at once against one thread, each thread on a handle of its own and all
// threads on one shared handle.
#ifndef TALLYCAL_BENCH_THREADS_H
#define TALLYCAL_BENCH_THREADS_H

#include <string>

namespace tallycal::bench {

// T: min(8, the machine's cores).
int ScalingThreads();
// The machine's cores as the standard library sees them.
int Cores();

// The name of a scaling case with `threads` threads: "threads/<handles>/..." as
// Google Benchmark names it (handles "own" or "shared").
std::string ScalingName(const char* handles, int threads);

// Loads the scaling calendars (one per thread and one shared) and registers the
// cases; DestroyThreadCalendars() releases them.
void RegisterThreadBenchmarks();
void DestroyThreadCalendars();

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_THREADS_H
