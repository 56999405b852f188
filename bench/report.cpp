/*
 * Turns a benchmark run into a table and a list of verdicts. While the run goes on, the collector
 * passes finished runs to the display reporter and folds their figures into maps keyed by
 * benchmark name. Afterwards Report() reads the maps, prints library-to-peer ratios and judges
 * each target through CheckTarget(), which raises the count that Failures() returns. Names are the
 * only link between the two halves, so a name built here must match the registered one exactly.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>

#include "data.h"
#include "threads.h"

namespace tallycal::bench {

Collector::Collector() : display_(benchmark::CreateDefaultDisplayReporter()) {}

bool Collector::ReportContext(const Context& context) {
  return display_->ReportContext(context);
}

void Collector::Finalize() {
  display_->Finalize();
}

void Collector::ReportRuns(const std::vector<Run>& runs) {
  // Google Benchmark reports a case's repetitions, then in a second call its
  // aggregates. The table shows the repetitions only when there is one; otherwise
  // the aggregates and the minimum (all repetitions are in the --benchmark_out file).
  std::vector<Run> shown;
  bool aggregates = false;
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Aggregate) {
      aggregates = true;
      shown.push_back(run);
      continue;
    }
    // A run that ended in an error is shown but not recorded: the next line leaves before any map
    // is touched.
    if (run.repetitions <= 1 || run.error_occurred) shown.push_back(run);
    if (run.error_occurred) continue;
    // The adjusted time is in the case's own unit, so 2.5 microseconds becomes 2500 here; the last
    // branch takes seconds.
    const double ns =
        run.GetAdjustedRealTime() * (run.time_unit == benchmark::kNanosecond    ? 1
                                     : run.time_unit == benchmark::kMicrosecond ? 1e3
                                     : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                : 1e9);
    const std::string name = run.benchmark_name();
    const auto known = time_ns.find(name);
    // On a tie the earlier repetition stays. least_ changes together with the map, so it holds the
    // run behind the figure in time_ns.
    if (known == time_ns.end() || ns < known->second) {
      time_ns[name] = ns;
      if (run.repetitions > 1) least_.assign(1, run);
    }
    const auto it = run.counters.find("allocs");
    // operator[] creates the entry at 0, so a case that reports zero allocations still gets a key,
    // by which Report() knows that the counter was measured.
    if (it != run.counters.end()) allocs[name] = std::max(allocs[name], it->second.value);
    const auto items = run.counters.find("items_per_second");
    if (items != run.counters.end()) {
      items_per_second[name] = std::max(items_per_second[name], items->second.value);
    }
  }
  // The repetitions came in an earlier call, and least_ carries the fastest one over to this one.
  // A copy is relabelled as an aggregate named min, and least_ is emptied so that the next case
  // can't inherit it.
  if (aggregates && !least_.empty()) {
    Run min = least_.front();
    min.run_type = Run::RT_Aggregate;
    min.aggregate_name = "min";
    min.aggregate_unit = benchmark::kTime;
    min.repetition_index = Run::no_repetition_index;
    shown.push_back(min);
    least_.clear();
  }
  // With several repetitions the call that brings them may leave nothing to show.
  if (!shown.empty()) display_->ReportRuns(shown);
}

namespace {

int g_failures = 0;

}  // namespace

void CheckTarget(const std::string& what, bool pass, const std::string& detail, bool gating) {
  std::fprintf(stderr, "%s  %-58s %s\n", pass ? "PASS" : "FAIL", what.c_str(), detail.c_str());
  if (!pass && gating) ++g_failures;
}

std::string Ratio(double r) {
  char buf[32];
  // 1.5 gives 1.50x and 50000 gives 50000x; the buffer limits the text to 31 characters.
  std::snprintf(buf, sizeof buf, r >= 100 ? "%.0fx" : "%.2fx", r);
  return buf;
}

int Failures() {
  return g_failures;
}

void Report(const Collector& c) {
  // A target is checked only when the run measured every case it reads (a run
  // filtered with --benchmark_filter may leave some out); t() notes a missing one.
  bool missing = false;
  auto t = [&c, &missing](const std::string& name) {
    const auto it = c.time_ns.find(name);
    if (it != c.time_ns.end()) return it->second;
    // The 1.0 keeps the caller's division defined, and the flag makes the next Target() print SKIP
    // instead of judging it.
    missing = true;
    return 1.0;
  };
  // Judges the t() lookups made since the previous call, then clears the flag. A target's lookups
  // must therefore come after the previous Target() and before its own.
  auto Target = [&missing](const std::string& what, bool pass, const std::string& detail,
                           bool gating = false) {
    if (missing)
      std::fprintf(stderr, "SKIP  %-58s not measured in this run\n", what.c_str());
    else
      CheckTarget(what, pass, detail, gating);
    missing = false;
  };
  auto have = [&c](const std::string& name) { return c.time_ns.count(name) != 0; };
  std::fprintf(stderr, "\nRatios (library time / peer time; below 1 is faster than the peer)\n");
  // Both names are tested before t() is called, so an unmeasured pair prints nothing and leaves no
  // flag set for the first target.
  auto vs = [&](const std::string& lib, const std::string& peer) {
    if (have(lib) && have(peer))
      std::fprintf(stderr, "  %-40s vs %-34s %8.1f ns / %8.1f ns = %s\n", lib.c_str(), peer.c_str(),
                   t(lib), t(peer), Ratio(t(lib) / t(peer)).c_str());
  };
  for (const char* kind : {"valid", "mixed"}) {
    vs(std::string("DSQLTOUNITS/") + kind, std::string("floor_sql_parse/") + kind);
    vs(std::string("DARTTOUNITS/") + kind, std::string("floor_art_parse/") + kind);
  }
  vs("DSQLTOUNITS/valid", "chrono_sql_parse/valid");
  vs("DSQLTOUNITS/valid", "hinnant_sql_parse/valid");
  vs("DUNITSTOSQL", "floor_sql_format");
  vs("DUNITSTOSQL", "chrono_sql_format");
  vs("DUNITSTOSQL", "hinnant_sql_format");
  vs("DUNITSTOART", "floor_art_format");

  std::fprintf(
      stderr,
      "\nCrafted files (one call each; a literal stepping takes seconds on the first two)\n");
  for (const auto& [name, ns] : c.time_ns) {
    if (name.rfind("crafted/", 0) == 0)
      std::fprintf(stderr, "  %-40s %12.1f ns\n", name.c_str(), ns);
  }

  std::fprintf(stderr, "\nTargets\n");
  for (const char* kind : {"valid", "mixed"}) {
    const double r =
        t(std::string("DSQLTOUNITS/") + kind) / t(std::string("floor_sql_parse/") + kind);
    Target(std::string("DSQLTOUNITS/") + kind + " within 2x of the floor", r <= 2, Ratio(r));
    const double a =
        t(std::string("DARTTOUNITS/") + kind) / t(std::string("floor_art_parse/") + kind);
    Target(std::string("DARTTOUNITS/") + kind + " within 3x of the floor", a <= 3, Ratio(a));
  }
  const double sql = t("DUNITSTOSQL") / t("floor_sql_format");
  Target("DUNITSTOSQL within 2x of the floor", sql <= 2, Ratio(sql));
  const double art = t("DUNITSTOART") / t("floor_art_format");
  Target("DUNITSTOART within 3x of the floor", art <= 3, Ratio(art));

  // One verdict covers the whole grid, with the largest ratio and its case name as the detail. A
  // single missing case skips it, as the worst ratio is then unknown.
  double worst = 0;
  std::string worst_case;
  for (int holidays : kHolidayCounts)
    for (int span : kSpans)
      for (int p = 0; p < 3; ++p) {
        const double r =
            t(CaseName("DCALDIF", span, holidays, p)) / t(CaseName("floor_dif", span, holidays, p));
        if (r > worst) worst = r, worst_case = CaseName("DCALDIF", span, holidays, p);
      }
  Target("DCALDIF within 2x of the floor, every case", worst <= 2,
         "worst " + Ratio(worst) + " (" + worst_case + ")");
  // The library is compared with itself: if 7 days take 20 ns, 36500 days may take at most 24 ns.
  double widest = 0;
  std::string widest_case;
  for (int holidays : kHolidayCounts)
    for (int p = 0; p < 3; ++p) {
      const double r =
          t(CaseName("DCALDIF", 36500, holidays, p)) / t(CaseName("DCALDIF", 7, holidays, p));
      if (r > widest) widest = r, widest_case = CaseName("DCALDIF", 36500, holidays, p);
    }
  Target("DCALDIF flat in span: 36500 days within 1.2x of 7", widest <= 1.2,
         "worst " + Ratio(widest) + " (" + widest_case + ")");
  for (int span : {365, 36500}) {
    // The required factor is 500 for 365 days and 50000 for 36500. The peer's time is the
    // numerator, so the smallest quotient is the weakest result; 1e300 gives way to the first one.
    const double need = span == 365 ? 500 : 50000;
    double least = 1e300;
    for (int holidays : kHolidayCounts)
      least = std::min(least, t(CaseName("quantlib_dif", span, holidays, 1)) /
                                  t(CaseName("DCALDIF", span, holidays, 1)));
    Target("DCALDIF span " + std::to_string(span) + " >= " + Ratio(need) + " faster than QuantLib",
           least >= need, "least " + Ratio(least) + " over the holiday counts");
  }
  const int add_holidays[] = {0, 500, 16000};
  double least_add = 1e300;
  for (int holidays : add_holidays) {
    const std::string h = "/hol:" + std::to_string(holidays);
    least_add =
        std::min(least_add, t("quantlib_advance/count:250" + h) / t("DCALADD/count:250" + h));
  }
  Target("DCALADD count 250 >= 100x faster than QuantLib advance", least_add >= 100,
         "least " + Ratio(least_add));
  double worst_growth = 0;
  for (int holidays : add_holidays) {
    const std::string h = "/hol:" + std::to_string(holidays);
    worst_growth = std::max(worst_growth, t("DCALADD/count:2500" + h) / t("DCALADD/count:20" + h));
  }
  Target("DCALADD cost at 2500 <= 5x its cost at 20", worst_growth <= 5,
         "worst " + Ratio(worst_growth));
  double most_allocs = 0;
  // The flag starts set here, and the first allocs entry whose name begins with D clears it.
  // Otherwise the initial zero of most_allocs would pass without a measurement.
  missing = true;
  for (const auto& [name, n] : c.allocs) {
    if (name.rfind("D", 0) == 0) most_allocs = std::max(most_allocs, n), missing = false;
  }
  // The one gating target in this function: an allocation count is not subject to timing noise.
  Target("no allocation in any working-day or conversion call", most_allocs == 0,
         "most operator new per call: " + std::to_string(most_allocs), true);

  // Thread scaling: all T threads' calls per second against one thread's.
  const int threads = ScalingThreads();
  for (const char* handles : {"own", "shared"}) {
    // Integer arithmetic writes 0.6 * threads to one decimal: 8 threads give 48, hence 4.8x. Keep
    // it in step with the test below.
    const std::string what = std::string("DCALDIF from ") + std::to_string(threads) + " threads, " +
                             (handles[0] == 'o' ? "a handle each" : "one handle") +
                             ", >= " + std::to_string(threads * 6 / 10) + "." +
                             std::to_string(threads * 6 % 10) + "x one thread";
    // From 4 cores up ScalingThreads() is at least 4, so the two names looked up below differ.
    if (Cores() < 4) {
      std::fprintf(stderr, "SKIP  %-58s %d cores, fewer than 4\n", what.c_str(), Cores());
      continue;
    }
    const auto one = c.items_per_second.find(ScalingName(handles, 1));
    const auto all = c.items_per_second.find(ScalingName(handles, threads));
    if (one == c.items_per_second.end() || all == c.items_per_second.end()) {
      std::fprintf(stderr, "SKIP  %-58s not measured in this run\n", what.c_str());
      continue;
    }
    const double scale = all->second / one->second;
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.2fx (%.2f M calls/s, one thread %.2f M)", scale,
                  all->second / 1e6, one->second / 1e6);
    Target(what, scale >= 0.6 * threads, detail);
  }
}

}  // namespace tallycal::bench
