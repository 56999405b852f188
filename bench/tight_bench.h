// The tight floors' part of the bench (tight.h holds the floors): their
// agreement with the library, their cases and the library's on the same random
// inputs, and their ratios and targets.
#ifndef TALLYCAL_BENCH_TIGHT_BENCH_H
#define TALLYCAL_BENCH_TIGHT_BENCH_H

#include "report.h"

namespace tallycal::bench {

// Every tight floor gives the library's result on its bench data, or the run is
// aborted. After LoadCalendars().
void CheckTightAgreement();

// The floors' cases, and DCALDIF on the same kCases random pairs of days.
void RegisterTightBenchmarks();

// The targets, into the run's context (before the run).
void AddTightContext();

// The ratios against the tight floors and their targets, on standard error.
void ReportTight(const Collector& c);

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_TIGHT_BENCH_H
