#include "report.h"

#include <algorithm>
#include <cstdio>

#include "data.h"

namespace tallycal::bench {

void Collector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const double ns =
        run.GetAdjustedRealTime() * (run.time_unit == benchmark::kNanosecond    ? 1
                                     : run.time_unit == benchmark::kMicrosecond ? 1e3
                                     : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                : 1e9);
    time_ns[run.benchmark_name()] = ns;
    const auto it = run.counters.find("allocs");
    if (it != run.counters.end()) allocs[run.benchmark_name()] = it->second.value;
  }
  ConsoleReporter::ReportRuns(runs);
}

namespace {

int g_failures = 0;

void CheckTarget(const std::string& what, bool pass, const std::string& detail) {
  std::printf("%s  %-58s %s\n", pass ? "PASS" : "FAIL", what.c_str(), detail.c_str());
  if (!pass) ++g_failures;
}

std::string Ratio(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, r >= 100 ? "%.0fx" : "%.2fx", r);
  return buf;
}

}  // namespace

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
    missing = true;
    return 1.0;
  };
  auto Target = [&missing](const std::string& what, bool pass, const std::string& detail) {
    if (missing)
      std::printf("SKIP  %-58s not measured in this run\n", what.c_str());
    else
      CheckTarget(what, pass, detail);
    missing = false;
  };
  auto have = [&c](const std::string& name) { return c.time_ns.count(name) != 0; };
  std::printf("\nRatios (library time / peer time; below 1 is faster than the peer)\n");
  auto vs = [&](const std::string& lib, const std::string& peer) {
    if (have(lib) && have(peer))
      std::printf("  %-40s vs %-34s %8.1f ns / %8.1f ns = %s\n", lib.c_str(), peer.c_str(), t(lib),
                  t(peer), Ratio(t(lib) / t(peer)).c_str());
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

  std::printf(
      "\nCrafted files (one call each; a literal stepping takes seconds on the first two)\n");
  for (const auto& [name, ns] : c.time_ns) {
    if (name.rfind("crafted/", 0) == 0) std::printf("  %-40s %12.1f ns\n", name.c_str(), ns);
  }

  std::printf("\nTargets\n");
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
  for (int span : {365, 36500}) {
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
  missing = true;
  for (const auto& [name, n] : c.allocs) {
    if (name.rfind("D", 0) == 0) most_allocs = std::max(most_allocs, n), missing = false;
  }
  Target("no allocation in any working-day or conversion call", most_allocs == 0,
         "most operator new per call: " + std::to_string(most_allocs));
}

}  // namespace tallycal::bench
