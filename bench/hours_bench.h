// The working-hours part of the bench: working time and add through the engine's
// C calls on a calendar with hours, breaks, special hours and a zone that changes
// its clocks, over spans of a day to ten years, beside DCALDIF on the same
// calendar's days; then their ratios and targets.
#ifndef TALLYCAL_BENCH_HOURS_BENCH_H
#define TALLYCAL_BENCH_HOURS_BENCH_H

#include "report.h"

namespace tallycal::bench {

// Opens the calendar, checks that add and working time agree with each other on
// every bench case (or aborts the run) and registers the cases.
void RegisterHoursBenchmarks();

// The table of the figures, the ratios and the targets, on standard error.
void ReportHours(const Collector& c);

// Closes the calendar.
void CloseHoursCalendar();

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_HOURS_BENCH_H
