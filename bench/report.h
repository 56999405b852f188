// The results of a run: the table as Google Benchmark prints it (in the format
// that --benchmark_format names), then, on standard error, the ratios of the
// library to its peers and PASS/FAIL (or SKIP, when a filtered run did not
// measure a case) per target. With --benchmark_repetitions above 1 the table
// shows the aggregates and the minimum of the repetitions, and the ratios are
// taken of the minima.
#ifndef TALLYCAL_BENCH_REPORT_H
#define TALLYCAL_BENCH_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tallycal::bench {

// The display reporter that --benchmark_format asks for, which also keeps each
// case's least time over its repetitions in nanoseconds and its largest "allocs"
// counter and its largest items per second, by benchmark name.
class Collector : public benchmark::BenchmarkReporter {
 public:
  Collector();
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  std::map<std::string, double> time_ns, allocs, items_per_second;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::vector<Run> least_;  // the fastest repetition of the case being reported
};

// Prints the ratios and the targets of the runs that `c` collected.
void Report(const Collector& c);

// Prints one target's line (standard error). A failed target of a ratio or a
// time is noise-prone and only reported; a failed `gating` one also counts in
// Failures().
void CheckTarget(const std::string& what, bool pass, const std::string& detail,
                 bool gating = false);
std::string Ratio(double r);

// The gating targets that failed so far.
int Failures();

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_REPORT_H
