// The bench data: random days and their texts (valid and mixed with invalid
// ones), the calendars loaded into the library with the same holidays for the
// floor and QuantLib, the intervals of the working-day cases, and the check that
// every peer agrees with the library on all of it before anything is timed.
#ifndef TALLYCAL_BENCH_DATA_H
#define TALLYCAL_BENCH_DATA_H

#include <ql/time/calendars/bespokecalendar.hpp>
#include <ql/time/date.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "peers.h"

namespace tallycal::bench {

// Prints "tallycal-bench: <why>" and ends the run with status 1.
[[noreturn]] void Abort(const std::string& why);

std::string SqlText(int32_t units);
QuantLib::Date QlDate(int32_t units);

struct Data {
  std::vector<int32_t> days;            // random bench days
  std::vector<std::string> sql_texts;   // their SQL texts
  std::vector<std::string> mixed_sql;   // one in four invalid
  std::vector<std::string> art_texts;   // their ART texts
  std::vector<std::string> mixed_art;   // one in four invalid
  std::vector<QuantLib::Date> ql_days;  // the same days for QuantLib
};

// Made once, on first use.
const Data& BenchData();

// Holidays on distinct Mondays to Fridays, spread over the bench range, ascending.
std::vector<int32_t> MakeHolidays(int count, uint32_t seed);

// One Monday-to-Friday calendar "STD" with `holidays`, as a calendar file padded
// with zero bytes to at least `size` bytes.
std::vector<uint8_t> CalendarFile(const std::vector<int32_t>& holidays, size_t size = 0);

// The crafted files that cost a literal stepping the most, each one calendar
// "STD" of 16,338 holidays in a 65,528-byte file, and the call timed on each.
struct CraftedCase {
  std::string name;  // "crafted/<file>/<call>"
  std::vector<uint8_t> file;
  bool add = true;  // DCALADD, else DCALSUB
  std::string date;
  int16_t count = 0;
};
std::vector<CraftedCase> CraftedCases();

// Writes `bytes` as `name` in the bench's temporary folder (made on first use) and
// returns the path; RemoveTempFiles() removes the folder.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
void RemoveTempFiles();

struct LoadedCalendar {
  int holiday_count = 0;
  uint16_t handle = 0;
  FloorCalendar floor;
  QuantLib::BespokeCalendar ql;
};

inline constexpr int kHolidayCounts[] = {0, 10, 500, 16000};
inline constexpr int kSpans[] = {7, 365, 3650, 36500};
inline constexpr const char* kPositions[] = {"early", "middle", "late"};
inline constexpr int16_t kCounts[] = {0, 1, 20, 250, 2500, 30000, 32767};

// One loaded calendar per entry of kHolidayCounts, loaded by LoadCalendars() and
// destroyed by DestroyCalendars().
std::vector<LoadedCalendar*>& Calendars();
LoadedCalendar& CalendarWith(int holidays);
void LoadCalendars();
void DestroyCalendars();

// The number of cases of each benchmark: random inputs, more than the branch
// predictor can learn.
inline constexpr int kCases = 1024;

// kCases intervals of `span` days starting at random in a window of 2,000 days
// near the early, middle or late part of the holiday list.
struct Interval {
  int32_t from, to;
  std::string from_text, to_text;
  QuantLib::Date ql_from, ql_to;
};

std::vector<Interval> Intervals(int span, int position);

// kCases random days from `first` to `first + window - 1`, made from `seed`: the
// starts of the moves.
std::vector<int32_t> RandomDays(int32_t first, int32_t window, uint32_t seed);
inline std::vector<int32_t> ForwardStarts() {
  return RandomDays(-14600, 2000, 1950);
}
inline std::vector<int32_t> BackwardStarts() {
  return RandomDays(34500, 2000, 2090);
}

// The name of a working-day count case: "<what>/span:<span>/hol:<holidays>/<position>".
std::string CaseName(const char* what, int span, int holidays, int position);

// Every peer gives the library's result on the bench data, or the run is aborted.
void CheckAgreement();

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_DATA_H
