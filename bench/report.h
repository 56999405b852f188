// The results of a run: the console table as Google Benchmark prints it, then the
// ratios of the library to its peers and PASS/FAIL (or SKIP, when a filtered run
// did not measure a case) per target.
#ifndef TALLYCAL_BENCH_REPORT_H
#define TALLYCAL_BENCH_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tallycal::bench {

// The console reporter that also keeps each run's time in nanoseconds, its
// "allocs" counter and its items per second, by benchmark name.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> time_ns, allocs, items_per_second;
};

// Prints the ratios and the targets of the runs that `c` collected.
void Report(const Collector& c);

// The targets that failed so far.
int Failures();

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_REPORT_H
