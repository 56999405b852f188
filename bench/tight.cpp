#include "tight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cycle.h"
#include "data.h"
#include "report.h"
#include "tallycal.h"
#include "tight_bench.h"

namespace tallycal::bench {

namespace {

constexpr bool kMondayToFriday[7] = {false, true, true, true, true, true, false};

// The tight floor's calendar beside each loaded one, made on first use.
const tight::Calendar& TightCalendar(int holidays) {
  static std::vector<std::unique_ptr<tight::Calendar>> made;
  static std::vector<int> counts;
  for (size_t i = 0; i < counts.size(); ++i)
    if (counts[i] == holidays) return *made[i];
  made.push_back(std::make_unique<tight::Calendar>("STD", kMondayToFriday,
                                                   CalendarWith(holidays).floor.holidays));
  counts.push_back(holidays);
  return *made.back();
}

struct DifCase {
  std::string from, to;
};

// kCases pairs of days drawn independently over the bench range: any span, any
// order, any place in the holiday list.
std::vector<DifCase> RandomDifCases(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> day(kFirstBenchDay, kLastBenchDay);
  std::vector<DifCase> out;
  for (int i = 0; i < kCases; ++i) {
    const int32_t a = day(rng), b = day(rng);
    out.push_back({SqlText(a), SqlText(b)});
  }
  return out;
}

const std::vector<DifCase>& DifCases() {
  static const std::vector<DifCase> cases = RandomDifCases(20240205);
  return cases;
}

std::vector<std::string> Texts(const std::vector<int32_t>& days) {
  std::vector<std::string> out;
  for (int32_t d : days) out.push_back(SqlText(d));
  return out;
}

const std::vector<std::string>& AddStarts() {
  static const std::vector<std::string> starts = Texts(ForwardStarts());
  return starts;
}

const std::vector<std::string>& SubStarts() {
  static const std::vector<std::string> starts = Texts(BackwardStarts());
  return starts;
}

constexpr int kAddHolidays[] = {0, 500, 16000};

std::string DifName(const char* what, int holidays) {
  return std::string(what) + "/random/hol:" + std::to_string(holidays);
}

std::string AddName(const char* what, int count, int holidays) {
  return std::string(what) + "/count:" + std::to_string(count) + "/hol:" + std::to_string(holidays);
}

}  // namespace

void CheckTightAgreement() {
  const Data& data = BenchData();
  for (size_t i = 0; i < data.days.size(); ++i) {
    for (const std::string* t : {&data.sql_texts[i], &data.mixed_sql[i]}) {
      int32_t a = 0, b = 0;
      const bool ok = DSQLTOUNITS(t->c_str(), &a) != 0;
      if (ok != tight::ParseSql(t->c_str(), b) || (ok && a != b))
        Abort("tight SQL parse disagrees on \"" + *t + "\"");
    }
    for (const std::string* t : {&data.art_texts[i], &data.mixed_art[i]}) {
      int32_t a = -1, b = -2;
      const bool ok = DARTTOUNITS(t->c_str(), &a) != 0;
      if (ok != tight::ParseArt(t->c_str(), b) || a != b)
        Abort("tight ART parse disagrees on \"" + *t + "\"");
    }
    char lib[11], floor[11];
    DUNITSTOSQL(lib, &data.days[i]);
    tight::FormatSql(floor, data.days[i]);
    if (std::string(lib) != floor) Abort("tight SQL format disagrees: " + std::string(lib));
    DUNITSTOART(lib, &data.days[i]);
    tight::FormatArt(floor, data.days[i]);
    if (std::string(lib) != floor) Abort("tight ART format disagrees: " + std::string(lib));
  }
  for (int holidays : kHolidayCounts) {
    const LoadedCalendar& c = CalendarWith(holidays);
    const tight::Calendar& floor = TightCalendar(holidays);
    for (const DifCase& k : DifCases()) {
      char code[] = "std", floor_code[] = "std";
      int16_t got = 0, want = 1;
      if (!DCALDIF(&c.handle, code, k.from.c_str(), k.to.c_str(), &got) ||
          !tight::Dif(floor, floor_code, k.from.c_str(), k.to.c_str(), &want) || got != want ||
          std::string(floor_code) != code)
        Abort("tight DCALDIF " + k.from + ".." + k.to + " on " + std::to_string(holidays) +
              " holidays: " + std::to_string(got) + ", floor " + std::to_string(want));
    }
  }
  for (int holidays : kAddHolidays) {
    const LoadedCalendar& c = CalendarWith(holidays);
    const tight::Calendar& floor = TightCalendar(holidays);
    for (int16_t count : kCounts) {
      // The library's move and the floor's from each start, or the run is aborted.
      auto agree = [&](const char* name, const char* sign, const std::vector<std::string>& starts,
                       auto lib_move, auto floor_move) {
        for (const std::string& start : starts) {
          char code[] = "std", lib[11], out[11];
          if (!lib_move(&c.handle, code, start.c_str(), lib, &count) ||
              !floor_move(floor, code, start.c_str(), out, &count) || std::string(lib) != out)
            Abort(std::string("tight ") + name + " " + start + sign + std::to_string(count) +
                  " on " + std::to_string(holidays) + " holidays: " + lib + ", floor " + out);
        }
      };
      agree("DCALADD", " + ", AddStarts(), DCALADD, [](auto&&... a) { return tight::Add(a...); });
      agree("DCALSUB", " - ", SubStarts(), DCALSUB, [](auto&&... a) { return tight::Sub(a...); });
    }
  }
}

void RegisterTightBenchmarks() {
  const Data& data = BenchData();
  const size_t n = data.days.size();
  auto parse = [&data, n](const char* name, const std::vector<std::string>* texts, auto fn) {
    benchmark::RegisterBenchmark(name, [texts, n, fn](benchmark::State& state) {
      Cycle(state, n, [&](size_t i) {
        int32_t units = 0;
        benchmark::DoNotOptimize(fn((*texts)[i].c_str(), &units));
        benchmark::DoNotOptimize(units);
      });
    });
  };
  parse("tight_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return tight::ParseSql(t, *u); });
  parse("tight_sql_parse/mixed", &data.mixed_sql,
        [](const char* t, int32_t* u) { return tight::ParseSql(t, *u); });
  parse("tight_art_parse/valid", &data.art_texts,
        [](const char* t, int32_t* u) { return tight::ParseArt(t, *u); });
  parse("tight_art_parse/mixed", &data.mixed_art,
        [](const char* t, int32_t* u) { return tight::ParseArt(t, *u); });
  auto format = [&data, n](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, [&data, n, fn](benchmark::State& state) {
      char out[16];
      Cycle(state, n, [&](size_t i) {
        fn(out, data.days[i]);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
      });
    });
  };
  format("tight_sql_format", [](char* o, int32_t u) { tight::FormatSql(o, u); });
  format("tight_art_format", [](char* o, int32_t u) { tight::FormatArt(o, u); });

  for (int holidays : kHolidayCounts) {
    const LoadedCalendar* c = &CalendarWith(holidays);
    const tight::Calendar* floor = &TightCalendar(holidays);
    const std::vector<DifCase>* cases = &DifCases();
    benchmark::RegisterBenchmark(
        DifName("DCALDIF", holidays).c_str(), [c, cases](benchmark::State& state) {
          char code[] = "STD";
          Cycle(state, cases->size(), [&](size_t i) {
            int16_t count = 0;
            benchmark::DoNotOptimize(DCALDIF(&c->handle, code, (*cases)[i].from.c_str(),
                                             (*cases)[i].to.c_str(), &count));
            benchmark::DoNotOptimize(count);
          });
        });
    benchmark::RegisterBenchmark(
        DifName("tight_dif", holidays).c_str(), [floor, cases](benchmark::State& state) {
          char code[] = "STD";
          Cycle(state, cases->size(), [&](size_t i) {
            int16_t count = 0;
            benchmark::DoNotOptimize(
                tight::Dif(*floor, code, (*cases)[i].from.c_str(), (*cases)[i].to.c_str(), &count));
            benchmark::DoNotOptimize(count);
          });
        });
  }
  // A move floor's case: `fn` (tight::Add or tight::Sub) from each of `starts`.
  auto move = [](const std::string& name, const tight::Calendar* floor,
                 const std::vector<std::string>* starts, int16_t count, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), [floor, starts, count, fn](benchmark::State& state) {
      char code[] = "STD";
      char out[11];
      Cycle(state, starts->size(), [&](size_t i) {
        benchmark::DoNotOptimize(fn(*floor, code, (*starts)[i].c_str(), out, &count));
        benchmark::ClobberMemory();
      });
    });
  };
  for (int holidays : kAddHolidays) {
    const tight::Calendar* floor = &TightCalendar(holidays);
    for (int16_t count : kCounts) {
      move(AddName("tight_add", count, holidays), floor, &AddStarts(), count,
           [](auto&&... a) { return tight::Add(a...); });
      move(AddName("tight_sub", count, holidays), floor, &SubStarts(), count,
           [](auto&&... a) { return tight::Sub(a...); });
    }
  }
}

void AddTightContext() {
  benchmark::AddCustomContext(
      "tight floor targets",
      "every conversion export within 1.5x of its tight floor; DCALDIF within 1.5x of its "
      "tight floor at every holiday count on random inputs; DCALADD and DCALSUB within 2x of "
      "theirs at every count and holiday count (ratios of the least times over the "
      "repetitions, printed on standard error)");
}

void ReportTight(const Collector& c) {
  auto have = [&c](const std::string& name) { return c.time_ns.count(name) != 0; };
  auto t = [&c](const std::string& name) { return c.time_ns.at(name); };
  std::fprintf(stderr, "\nAgainst the tight floors (library time / tight floor time)\n");
  auto line = [&](const std::string& lib, const std::string& floor, double target) {
    if (!have(lib) || !have(floor)) {
      if (target > 0) std::fprintf(stderr, "SKIP  %-58s not measured in this run\n", lib.c_str());
      return;
    }
    const double r = t(lib) / t(floor);
    char detail[96];
    std::snprintf(detail, sizeof detail, "%8.1f ns / %6.1f ns = %s", t(lib), t(floor),
                  Ratio(r).c_str());
    if (target > 0)
      CheckTarget(lib + " within " + Ratio(target) + " of " + floor, r <= target, detail);
    else
      std::fprintf(stderr, "      %-58s %s\n", (lib + " vs " + floor).c_str(), detail);
  };
  for (const char* kind : {"valid", "mixed"}) {
    line(std::string("DSQLTOUNITS/") + kind, std::string("tight_sql_parse/") + kind, 1.5);
    line(std::string("DARTTOUNITS/") + kind, std::string("tight_art_parse/") + kind, 1.5);
  }
  line("DUNITSTOSQL", "tight_sql_format", 1.5);
  line("DUNITSTOART", "tight_art_format", 1.5);
  for (int holidays : kHolidayCounts)
    line(DifName("DCALDIF", holidays), DifName("tight_dif", holidays), 1.5);
  for (int holidays : kAddHolidays) {
    for (int16_t count : kCounts) {
      line(AddName("DCALADD", count, holidays), AddName("tight_add", count, holidays), 2.0);
      line(AddName("DCALSUB", count, holidays), AddName("tight_sub", count, holidays), 2.0);
    }
  }
}

}  // namespace tallycal::bench
