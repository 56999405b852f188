/*
 * Measures how DCALDIF throughput scales when several threads call it at once. Registration loads
 * one calendar file under T + 1 handles and defines the own and shared cases, whose loops pick
 * their handle by thread index. The handles must outlive the run, so registration comes first,
 * then the run, then DestroyThreadCalendars().
 */
#include "threads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "data.h"
#include "tallycal.h"

namespace tallycal::bench {

namespace {

// Handle 0 to T-1: one per thread; handle T: the one that all threads share.
std::vector<uint16_t>& Handles() {
  static std::vector<uint16_t> handles;
  return handles;
}

}  // namespace

int Cores() {
  // hardware_concurrency() may return 0 when the count is unknown; that becomes 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int ScalingThreads() {
  return std::min(8, Cores());
}

std::string ScalingName(const char* handles, int threads) {
  std::string name = "threads/";
  name += handles;
  name += "/real_time/threads:";
  name += std::to_string(threads);
  return name;
}

void RegisterThreadBenchmarks() {
  const int threads = ScalingThreads();
  const std::string path = WriteFile("threads.bin", CalendarFile(MakeHolidays(500, 501)));
  // Runs to T inclusive: 8 threads need 9 handles, the last one shared.
  for (int i = 0; i <= threads; ++i) {
    uint16_t handle = 0;
    if (!LOADCALENDAR(&handle, path.c_str())) Abort("LOADCALENDAR failed on " + path);
    Handles().push_back(handle);
  }
  const auto intervals = std::make_shared<std::vector<Interval>>(Intervals(365, 1));
  for (const bool shared : {false, true}) {
    auto* b = benchmark::RegisterBenchmark(
        shared ? "threads/shared" : "threads/own", [intervals, shared](benchmark::State& state) {
          const uint16_t* handle =
              &Handles()[shared ? Handles().size() - 1 : static_cast<size_t>(state.thread_index())];
          // Each thread has its own code buffer, since the call takes it as writable.
          char code[] = "STD";
          // Threads start on different intervals, so the list needs at least T of them.
          size_t i = static_cast<size_t>(state.thread_index());
          for (auto _ : state) {
            const Interval& interval = (*intervals)[i];
            int16_t count = 0;
            benchmark::DoNotOptimize(DCALDIF(handle, code, interval.from_text.c_str(),
                                             interval.to_text.c_str(), &count));
            benchmark::DoNotOptimize(count);
            if (++i == intervals->size()) i = 0;
          }
          state.SetItemsProcessed(state.iterations());
        });
    b->UseRealTime()->Threads(1);
    // With T = 1 this would register the single-thread case twice.
    if (threads > 1) b->Threads(threads);
  }
}

void DestroyThreadCalendars() {
  for (uint16_t& handle : Handles()) DESTROYCALENDAR(&handle);
}

}  // namespace tallycal::bench
