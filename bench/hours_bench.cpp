#include "hours_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cycle.h"
#include "data.h"
#include "tallycal.h"
#include "tallycal_engine.h"

namespace tallycal::bench {

namespace {

// The bench calendar: two intervals a day with a lunch break, a shorter Friday, an
// early close every Christmas Eve by a rule, a dated late open, 500 holidays, in
// London (GMT and BST).
std::string HoursSource() {
  std::string holidays;
  for (int32_t day : MakeHolidays(500, 2501)) {
    if (day > 40282) continue;  // hours end on 2099-12-31
    if (!holidays.empty()) holidays += ", ";
    holidays += SqlText(day);
  }
  return "[[calendar]]\n"
         "code = \"SUPPORT\"\n"
         "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
         "holidays = [" +
         holidays +
         "]\n"
         "timezone = \"Europe/London\"\n"
         "hours = [\"08:30-12:30\", \"13:30-17:30\"]\n"
         "hours_on = { Fri = [\"08:30-12:30\", \"13:30-16:00\"] }\n"
         "special_hours = [\n"
         "  { month = 12, day = 24, hours = [\"08:30-13:00\"] },\n"
         "  { date = 2026-03-02, hours = [\"10:00-17:30\"] },\n"
         "]\n";
}

constexpr int kHourSpans[] = {1, 7, 365, 3650};

struct HoursCase {
  int64_t start, end, working;  // [start, end) and its working time
  std::string from_text, to_text;
};

struct HoursBench {
  tce_calendar* calendar = nullptr;
  int entry = 0;
  uint16_t handle = 0;                        // the same calendar's file, for DCALDIF
  std::vector<std::vector<HoursCase>> cases;  // by kHourSpans
};

HoursBench& Bench() {
  static HoursBench bench;
  return bench;
}

constexpr int64_t kDay = 86400;
// 1970-01-01 in day units.
constexpr int32_t kEpochUnits = -7199;

std::string HoursName(const char* what, int span) {
  return std::string(what) + "/span:" + std::to_string(span) + "d";
}

void Open() {
  HoursBench& b = Bench();
  const std::string text = HoursSource();
  char* messages = nullptr;
  if (tce_open_source(text.data(), text.size(), "bench-hours.toml", nullptr, nullptr, &b.calendar,
                      &messages) != TCE_OK)
    Abort(std::string("the hours calendar does not open: ") + (messages ? messages : ""));
  std::free(messages);
  if (tce_select(b.calendar, "SUPPORT", 7, &b.entry) != TCE_OK ||
      tce_has_hours(b.calendar, b.entry) != 1)
    Abort("the hours calendar has no hours");
  size_t size = 0;
  const uint8_t* bytes = tce_bytes(b.calendar, &size);
  const std::string path = WriteFile("hours.bin", std::vector<uint8_t>(bytes, bytes + size));
  if (!LOADCALENDAR(&b.handle, path.c_str())) Abort("LOADCALENDAR failed on " + path);
}

// kCases starts at random seconds of 2000 to 2085, so that ten years stay inside
// the hours; each case's working time, and add of it checked to come back to
// within the case (its earliest instant: no later than the end, and the same
// working time to it).
void MakeCases() {
  HoursBench& b = Bench();
  std::mt19937_64 rng(20270103);
  int32_t y2000 = 0;
  if (!DSQLTOUNITS("2000-01-01", &y2000)) Abort("DSQLTOUNITS 2000-01-01");
  const int64_t t0 = static_cast<int64_t>(y2000 - kEpochUnits) * kDay;
  const int64_t window = 85LL * 365 * kDay;
  for (int span : kHourSpans) {
    std::vector<HoursCase> cases;
    for (int i = 0; i < kCases; ++i) {
      HoursCase k;
      k.start = t0 + static_cast<int64_t>(rng() % static_cast<uint64_t>(window));
      k.end = k.start + span * kDay;
      if (tce_working_time(b.calendar, b.entry, k.start, k.end, &k.working) != TCE_OK)
        Abort("tce_working_time failed");
      int64_t deadline = 0, again = 0;
      if (k.working > 0) {
        if (tce_add_working_time(b.calendar, b.entry, k.start, k.working, &deadline) != TCE_OK ||
            deadline > k.end ||
            tce_working_time(b.calendar, b.entry, k.start, deadline, &again) != TCE_OK ||
            again != k.working)
          Abort("tce_add_working_time disagrees with tce_working_time from " +
                std::to_string(k.start));
      }
      k.from_text = SqlText(static_cast<int32_t>(k.start / kDay) + kEpochUnits);
      k.to_text = SqlText(static_cast<int32_t>(k.end / kDay) + kEpochUnits);
      cases.push_back(std::move(k));
    }
    b.cases.push_back(std::move(cases));
  }
}

}  // namespace

void RegisterHoursBenchmarks() {
  Open();
  MakeCases();
  HoursBench* b = &Bench();
  for (size_t s = 0; s < std::size(kHourSpans); ++s) {
    const std::vector<HoursCase>* cases = &b->cases[s];
    benchmark::RegisterBenchmark(
        HoursName("tce_working_time", kHourSpans[s]).c_str(), [b, cases](benchmark::State& state) {
          Cycle(state, cases->size(), [&](size_t i) {
            int64_t r = 0;
            benchmark::DoNotOptimize(
                tce_working_time(b->calendar, b->entry, (*cases)[i].start, (*cases)[i].end, &r));
            benchmark::DoNotOptimize(r);
          });
        });
    benchmark::RegisterBenchmark(
        HoursName("tce_add_working_time", kHourSpans[s]).c_str(),
        [b, cases](benchmark::State& state) {
          Cycle(state, cases->size(), [&](size_t i) {
            int64_t r = 0;
            benchmark::DoNotOptimize(tce_add_working_time(b->calendar, b->entry, (*cases)[i].start,
                                                          (*cases)[i].working, &r));
            benchmark::DoNotOptimize(r);
          });
        });
    benchmark::RegisterBenchmark(
        HoursName("DCALDIF/hours-calendar", kHourSpans[s]).c_str(),
        [b, cases](benchmark::State& state) {
          char code[] = "SUPPORT";
          Cycle(state, cases->size(), [&](size_t i) {
            int16_t count = 0;
            benchmark::DoNotOptimize(DCALDIF(&b->handle, code, (*cases)[i].from_text.c_str(),
                                             (*cases)[i].to_text.c_str(), &count));
            benchmark::DoNotOptimize(count);
          });
        });
  }
}

void ReportHours(const Collector& c) {
  auto t = [&c](const std::string& name) {
    const auto it = c.time_ns.find(name);
    return it == c.time_ns.end() ? -1.0 : it->second;
  };
  std::fprintf(stderr,
               "\nWorking hours (ns per call; SUPPORT: two intervals a day, a shorter Friday,\n"
               "special hours, 500 holidays, Europe/London; DCALDIF on the same calendar)\n");
  std::fprintf(stderr, "  %-10s %16s %20s %16s %10s %10s\n", "span", "tce_working_time",
               "tce_add_working_time", "DCALDIF", "time/DIF", "add/DIF");
  double worst_time = 0, worst_add = 0;
  bool missing = false;
  for (int span : kHourSpans) {
    const double wt = t(HoursName("tce_working_time", span));
    const double add = t(HoursName("tce_add_working_time", span));
    const double dif = t(HoursName("DCALDIF/hours-calendar", span));
    if (wt < 0 || add < 0 || dif < 0) {
      missing = true;
      continue;
    }
    worst_time = std::max(worst_time, wt / dif);
    worst_add = std::max(worst_add, add / dif);
    std::fprintf(stderr, "  %-10s %16.1f %20.1f %16.1f %10s %10s\n",
                 (std::to_string(span) + " d").c_str(), wt, add, dif, Ratio(wt / dif).c_str(),
                 Ratio(add / dif).c_str());
  }
  auto target = [&missing](const std::string& what, bool pass, const std::string& detail) {
    if (missing)
      std::fprintf(stderr, "SKIP  %-58s not measured in this run\n", what.c_str());
    else
      CheckTarget(what, pass, detail);
  };
  std::fprintf(stderr, "\nTargets (working hours)\n");
  target("tce_working_time within 3x DCALDIF, every span", worst_time <= 3,
         "worst " + Ratio(worst_time));
  target("tce_add_working_time within 3x DCALDIF, every span", worst_add <= 3,
         "worst " + Ratio(worst_add));
  for (const char* what : {"tce_working_time", "tce_add_working_time"}) {
    const double r = t(HoursName(what, 3650)) / t(HoursName(what, 1));
    target(std::string(what) + " flat: 10 years within 1.5x of 1 day", r <= 1.5, Ratio(r));
  }
  std::fprintf(stderr, "      %-58s %s\n", "the Python and PostgreSQL targets",
               "after this table (bench_hours.py, bench.sql)");
}

void CloseHoursCalendar() {
  HoursBench& b = Bench();
  if (b.handle != 0) DESTROYCALENDAR(&b.handle);
  tce_close(b.calendar);
  b.calendar = nullptr;
}

}  // namespace tallycal::bench
