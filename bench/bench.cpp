// Benchmarks of the exported C functions as a host calls them, with peers and
// plain floors in the same run: QuantLib (BespokeCalendar), Howard Hinnant's date
// library and C++20 std::chrono for the date texts, and hand-written floors that
// do the same work in the cheapest plain way. After the table it prints the
// ratios and PASS/FAIL per target. Before timing, every peer's results are
// checked against the library's on the bench data.
//
// This file registers the cases and runs them, counting allocations with the
// tests' counter (tests/support/allocation_counter.h); peers.h holds
// the peers and floors, data.cpp the bench data and the agreement check,
// report.cpp the ratios and targets.
//
// tight.h holds the tight floors and tight.cpp their cases and targets;
// hours_bench.cpp the working-hours calls and theirs.
//
// Usage: tallycal-bench [Google Benchmark flags]. The table goes to standard
// output in the format --benchmark_format names, the ratios and targets to
// standard error. Exit status 1 when a peer disagrees or a call allocates; a
// target of a ratio that fails is only reported (noise alone can fail one). With
// TALLYCAL_BENCH_SMOKE set in the environment, no targets are checked.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "data.h"
#include "hours_bench.h"
#include "peers.h"
#include "report.h"
#include "support/allocation_counter.h"
#include "tallycal.h"
#include "threads.h"
#include "tight_bench.h"

namespace tallycal::bench {
namespace {

// ---- benchmarks ---------------------------------------------------------------------

// Runs `body(i)` for i cycling over [0, n), and records operator new calls per call.
template <typename Body>
void Loop(benchmark::State& state, size_t n, Body body) {
  size_t i = 0;
  const long before = test::AllocationCount();
  for (auto _ : state) {
    body(i);
    if (++i == n) i = 0;
  }
  state.counters["allocs"] = static_cast<double>(test::AllocationCount() - before) /
                             static_cast<double>(state.iterations());
}

void RegisterDateBenchmarks() {
  const Data& data = BenchData();
  const size_t n = data.days.size();
  auto parse = [&data, n](const char* name, const std::vector<std::string>* texts, auto fn) {
    benchmark::RegisterBenchmark(name, [texts, n, fn](benchmark::State& state) {
      Loop(state, n, [&](size_t i) {
        int32_t units = 0;
        benchmark::DoNotOptimize(fn((*texts)[i].c_str(), &units));
        benchmark::DoNotOptimize(units);
      });
    });
  };
  parse("DSQLTOUNITS/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return DSQLTOUNITS(t, u); });
  parse("floor_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return FloorParseSql(t, *u); });
  parse("chrono_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return ChronoParseSql(t, *u); });
  parse("hinnant_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return HinnantParseSql(t, *u); });
  parse("DSQLTOUNITS/mixed", &data.mixed_sql,
        [](const char* t, int32_t* u) { return DSQLTOUNITS(t, u); });
  parse("floor_sql_parse/mixed", &data.mixed_sql,
        [](const char* t, int32_t* u) { return FloorParseSql(t, *u); });
  parse("DARTTOUNITS/valid", &data.art_texts,
        [](const char* t, int32_t* u) { return DARTTOUNITS(t, u); });
  parse("floor_art_parse/valid", &data.art_texts,
        [](const char* t, int32_t* u) { return FloorParseArt(t, *u); });
  parse("DARTTOUNITS/mixed", &data.mixed_art,
        [](const char* t, int32_t* u) { return DARTTOUNITS(t, u); });
  parse("floor_art_parse/mixed", &data.mixed_art,
        [](const char* t, int32_t* u) { return FloorParseArt(t, *u); });

  auto format = [&data, n](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, [&data, n, fn](benchmark::State& state) {
      char out[16];
      Loop(state, n, [&](size_t i) {
        fn(out, &data.days[i]);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
      });
    });
  };
  format("DUNITSTOSQL", [](char* o, const int32_t* u) { DUNITSTOSQL(o, u); });
  format("floor_sql_format", [](char* o, const int32_t* u) { FloorFormatSql(o, *u); });
  format("chrono_sql_format", [](char* o, const int32_t* u) { ChronoFormatSql(o, *u); });
  format("hinnant_sql_format", [](char* o, const int32_t* u) { HinnantFormatSql(o, *u); });
  format("DUNITSTOART", [](char* o, const int32_t* u) { DUNITSTOART(o, u); });
  format("floor_art_format", [](char* o, const int32_t* u) { FloorFormatArt(o, *u); });
}

void RegisterCalendarBenchmarks() {
  for (int holidays : kHolidayCounts) {
    LoadedCalendar* c = &CalendarWith(holidays);
    for (int span : kSpans) {
      for (int p = 0; p < 3; ++p) {
        const auto intervals = std::make_shared<std::vector<Interval>>(Intervals(span, p));
        benchmark::RegisterBenchmark(CaseName("DCALDIF", span, holidays, p).c_str(),
                                     [c, intervals](benchmark::State& state) {
                                       char code[] = "STD";
                                       Loop(state, intervals->size(), [&](size_t i) {
                                         int16_t count = 0;
                                         benchmark::DoNotOptimize(DCALDIF(
                                             &c->handle, code, (*intervals)[i].from_text.c_str(),
                                             (*intervals)[i].to_text.c_str(), &count));
                                         benchmark::DoNotOptimize(count);
                                       });
                                     });
        benchmark::RegisterBenchmark(
            CaseName("floor_dif", span, holidays, p).c_str(),
            [c, intervals](benchmark::State& state) {
              Loop(state, intervals->size(), [&](size_t i) {
                int32_t from = 0, to = 0;
                int64_t count = 0;
                if (FloorParseSql((*intervals)[i].from_text.c_str(), from) &&
                    FloorParseSql((*intervals)[i].to_text.c_str(), to))
                  count = c->floor.Count(from, to);
                benchmark::DoNotOptimize(count);
              });
            });
        if (p != 1) continue;
        benchmark::RegisterBenchmark(
            CaseName("quantlib_dif", span, holidays, p).c_str(),
            [c, intervals](benchmark::State& state) {
              Loop(state, intervals->size(), [&](size_t i) {
                benchmark::DoNotOptimize(c->ql.businessDaysBetween(
                    (*intervals)[i].ql_from, (*intervals)[i].ql_to, true, false));
              });
            });
      }
    }
  }
  // Moves: forward from kCases random days of 1949 to 1955, backward from 2084 to
  // 2089, so that 32,767 working days stay inside the bench range.
  for (int holidays : {0, 500, 16000}) {
    LoadedCalendar* c = &CalendarWith(holidays);
    for (int16_t count : kCounts) {
      auto starts = std::make_shared<std::vector<std::pair<std::string, QuantLib::Date>>>();
      auto ends = std::make_shared<std::vector<std::string>>();
      for (int32_t forward : ForwardStarts())
        starts->emplace_back(SqlText(forward), QlDate(forward));
      for (int32_t backward : BackwardStarts()) ends->push_back(SqlText(backward));
      const std::string suffix =
          "/count:" + std::to_string(count) + "/hol:" + std::to_string(holidays);
      benchmark::RegisterBenchmark(
          ("DCALADD" + suffix).c_str(), [c, starts, count](benchmark::State& state) {
            char code[] = "STD";
            char out[11];
            Loop(state, starts->size(), [&](size_t i) {
              benchmark::DoNotOptimize(
                  DCALADD(&c->handle, code, (*starts)[i].first.c_str(), out, &count));
              benchmark::ClobberMemory();
            });
          });
      benchmark::RegisterBenchmark(
          ("DCALSUB" + suffix).c_str(), [c, ends, count](benchmark::State& state) {
            char code[] = "STD";
            char out[11];
            Loop(state, ends->size(), [&](size_t i) {
              benchmark::DoNotOptimize(DCALSUB(&c->handle, code, (*ends)[i].c_str(), out, &count));
              benchmark::ClobberMemory();
            });
          });
      benchmark::RegisterBenchmark(
          ("quantlib_advance" + suffix).c_str(), [c, starts, count](benchmark::State& state) {
            Loop(state, starts->size(), [&](size_t i) {
              benchmark::DoNotOptimize(c->ql.advance((*starts)[i].second, count, QuantLib::Days));
            });
          });
    }
  }
  // The crafted files: each loaded once, one call timed per case.
  for (const CraftedCase& crafted : CraftedCases()) {
    const std::string path =
        WriteFile(crafted.name.substr(8, crafted.name.find('/', 8) - 8) + ".bin", crafted.file);
    auto handle = std::make_shared<uint16_t>(0);
    if (!LOADCALENDAR(handle.get(), path.c_str())) Abort("LOADCALENDAR failed on " + path);
    benchmark::RegisterBenchmark(crafted.name.c_str(), [handle, crafted](benchmark::State& state) {
      char code[] = "STD";
      char out[11];
      for (auto _ : state) {
        benchmark::DoNotOptimize(
            crafted.add ? DCALADD(handle.get(), code, crafted.date.c_str(), out, &crafted.count)
                        : DCALSUB(handle.get(), code, crafted.date.c_str(), out, &crafted.count));
        benchmark::ClobberMemory();
      }
    });
  }
  // Load and destroy: a small file and the largest one (65,535 bytes).
  const std::string small = WriteFile("small.bin", CalendarFile(MakeHolidays(10, 3)));
  const std::string large = WriteFile("large.bin", CalendarFile(MakeHolidays(16339, 4), 65535));
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"LOADCALENDAR+DESTROY/small", small},
        std::pair<std::string, std::string>{"LOADCALENDAR+DESTROY/65535", large}}) {
    benchmark::RegisterBenchmark(name.c_str(), [path = path](benchmark::State& state) {
      for (auto _ : state) {
        uint16_t handle = 0;
        if (!LOADCALENDAR(&handle, path.c_str())) state.SkipWithError("LOADCALENDAR failed");
        if (!DESTROYCALENDAR(&handle)) state.SkipWithError("DESTROYCALENDAR failed");
      }
    });
  }
}

}  // namespace
}  // namespace tallycal::bench

int main(int argc, char** argv) {
  using namespace tallycal::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  LoadCalendars();
  CheckAgreement();
  CheckTightAgreement();
  RegisterDateBenchmarks();
  RegisterCalendarBenchmarks();
  RegisterThreadBenchmarks();
  RegisterTightBenchmarks();
  RegisterHoursBenchmarks();
  AddTightContext();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // A smoke run (CI) only shows that everything runs: no ratios, no targets.
  const bool smoke = std::getenv("TALLYCAL_BENCH_SMOKE") != nullptr;
  if (!smoke) {
    Report(collector);
    ReportTight(collector);
    ReportHours(collector);
  }
  benchmark::Shutdown();
  DestroyCalendars();
  DestroyThreadCalendars();
  CloseHoursCalendar();
  RemoveTempFiles();
  return Failures() == 0 ? 0 : 1;
}
