// Working-day arithmetic on one calendar of a loaded image: counting working days
// between two days, rolling onto a working day, and moving by a number of working
// days. Days are DayUnits; counts are signed 16-bit and wrap modulo 65536.
//
// A working weekday is one whose WorkDay flag is not 0 (flags indexed by
// WeekdayOf: 0 Sunday .. 6 Saturday). A working day is a working weekday that is
// not one of the calendar's holidays. A holiday is subtracted from a count
// whatever its weekday, so short counts can fall below 0.
#ifndef TALLYCAL_CALENDAR_ARITHMETIC_H
#define TALLYCAL_CALENDAR_ARITHMETIC_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "calendar/file_format.h"
#include "dates/day_units.h"

namespace tallycal::calendar {

using dates::DayUnits;

struct RunIndex;

// The fields of one entry that the arithmetic reads, with its holiday run
// resolved to a pointer into the image. Reads nothing outside the run.
struct WorkCalendar {
  uint16_t work_days_per_week = 0;
  uint8_t work_day[7] = {};
  const uint8_t* holidays = nullptr;  // element FirstHoliday, little-endian int32 each
  int32_t holiday_count = 0;          // [0, 32767]; a stored count <= 0 means none
  // True when the run is known to be non-decreasing. Then the holiday walks are
  // binary searches with the same results; otherwise they are done in list order.
  bool ascending = false;
  // The entry's searches, built with the image's index; null without one. When
  // set, every count, roll and move is answered from it in O(log n) searches.
  const RunIndex* run = nullptr;

  int32_t Holiday(int32_t i) const { return ReadI32(holidays + 4 * i); }  // 0-based
  bool IsWorkingWeekday(DayUnits d) const { return work_day[dates::WeekdayOf(d)] != 0; }
};

// The working weekdays of a week by the flags (indexed by WeekdayOf), counted
// from day 0, a Sunday: see arithmetic.cpp.
struct Weekdays {
  int flags = 0;            // working weekdays in a week
  int before[8] = {};       // working weekdays among weekdays 0 .. i-1
  int nth[7] = {};          // the weekday of the i-th working weekday of a week
  uint8_t rest[7][7] = {};  // working weekdays among the first r days from weekday w

  Weekdays() = default;
  explicit Weekdays(const uint8_t* work_day);
  // Working weekdays in [0, x) for x >= 0, minus those in [x, 0) below it.
  int64_t Ahead(int64_t x) const;
  // The working weekday z with Ahead(z) == m. flags > 0.
  int64_t Nth(int64_t m) const;
};

// The searches derived from one entry's holiday run (see arithmetic.cpp for how
// each answers its question). Days of the walk: the run's prefix maxima, so that
// the walk in list order over [from, to) counts exactly the keys in [from, to).
struct RunIndex {
  bool built = false;            // the run lies inside the image (or there is none)
  bool additive = false;         // WorkDaysPerWeek equals the working weekday flags
  std::vector<int32_t> walk;     // prefix maxima of the run, non-decreasing
  std::vector<int32_t> records;  // the distinct values of `walk`, ascending
  std::vector<int32_t> below;    // per record: walk keys less than it; then the key count
  std::vector<int64_t> top;      // max-tree over the per-gap highest balance
  std::vector<int64_t> bottom;   // min-tree over the per-gap lowest balance
  std::vector<int32_t> closed;   // distinct holidays on working weekdays, ascending
  uint32_t leaves = 0;           // leaves of each tree (a power of two)
  Weekdays week;                 // of the entry's flags
};

// What the closed-form moves (calendar/fast_move.h) read for one entry. Only an
// entry whose run ascends and whose WorkDaysPerWeek equals its number of working
// weekday flags has them (`built`); the moves of any other entry step.
//
// With W(x) the working weekdays in [0, x) (negative below 0) and h[0..n) the run,
// the count of [a, b) is G(b) - G(a) for G(x) = W(x) - (holidays below x). G is
// W(x) - j on the days (h[j-1], h[j]]; `rise` and `fall` are its values at the
// top and just above the bottom of those stretches.
struct MoveLevels {
  bool built = false;
  int32_t holiday_count = 0;
  int32_t working = 0;                    // working weekday flags, >= 1 when built
  int8_t nth[7] = {};                     // weekday of the r-th working weekday of a week
  int8_t before[7] = {};                  // working weekdays among 0 .. wd - 1
  std::unique_ptr<int64_t[]> rise;        // W(h[j]) - j
  std::unique_ptr<int64_t[]> fall;        // W(h[j] + 1) - (j + 1)
  std::unique_ptr<int32_t[]> rise_end;    // rise is non-decreasing on [j, rise_end[j])
  std::unique_ptr<int32_t[]> fall_begin;  // fall is non-decreasing on [fall_begin[j], j]
  // Buckets that narrow a search to a few elements: the holidays below a day (over
  // the run's days), and, where rise or fall never decreases, the first index
  // whose value reaches a level. Empty when not built (the searches bisect).
  struct Buckets {
    int64_t base = 0;                  // the key of bucket 0
    int shift = 0;                     // keys per bucket: 2^shift
    int32_t size = 0;                  // buckets + 1 entries, or 0
    std::unique_ptr<int32_t[]> first;  // the first index whose key reaches each bucket
  };
  Buckets days, rises, falls;
  // Where every holiday falls on a working weekday, once (so a day's rank below,
  // G, rises by exactly 1 on each working day): G(d) for d in [rank_first,
  // rank_first + span] and the working day of each rank in [rank_base, rank_base +
  // ranks), over the holidays' span only. The move is then one lookup each way.
  // Empty (span 0) otherwise or when too large; the moves above answer. With no
  // holidays there are no tables and G is W: `ranked` says the move by rank
  // applies (tables or none).
  bool ranked = false;
  int32_t rank_first = 0;
  int32_t span = 0;
  int32_t rank_base = 0;
  int32_t ranks = 0;
  std::unique_ptr<int32_t[]> rank;     // G(rank_first + i), i in [0, span]
  std::unique_ptr<int32_t[]> by_rank;  // the working day of rank rank_base + i
};

// What is derived once from a loaded image and kept with it for the working-day
// calls. Built when the image is complete, never changed afterwards. A
// WorkCalendar made from it points into it, so it must outlive those calendars.
struct ImageIndex {
  // Per entry: its holiday run is non-decreasing (false for a run that does not
  // lie inside the image, which no call reads).
  std::array<bool, kEntryCount> ascending{};
  std::array<RunIndex, kEntryCount> runs{};
  // Per entry: the tables of the closed-form moves (left unbuilt when they cannot
  // be allocated; the moves then step, with the same results).
  std::array<MoveLevels, kEntryCount> moves{};
  // Per entry whose run is built: MakeWorkCalendar(image, entry, *this, i), made
  // once, so that a call takes it as it is. Valid for the image at `image` of
  // `size` bytes.
  std::array<WorkCalendar, kEntryCount> calendars{};
  const uint8_t* image = nullptr;
  uint32_t size = 0;
};

// The index of an image of `size` bytes (at least kHeaderSize). Null when it
// cannot be allocated; nothing throws.
std::unique_ptr<ImageIndex> BuildImageIndex(const uint8_t* image, uint32_t size);

// The entry's calendar, its holiday walks done in list order (the literal walk).
// Precondition: HolidayRunInside(entry, size of image).
WorkCalendar MakeWorkCalendar(const uint8_t* image, const CalendarEntry& entry);

// The same for entry `which` of the image that `derived` was built from, answered
// from its searches with the same results (points into `derived`).
WorkCalendar MakeWorkCalendar(const uint8_t* image, const CalendarEntry& entry,
                              const ImageIndex& derived, CalendarIndex which);

// Working weekdays in [from, to), by whole weeks (WorkDaysPerWeek each, as stored) plus at most six
// flags, less the holidays that the walk in list order counts; negated when to lies before from.
// The walk skips holidays while they lie below `from`, then counts them while they lie below `to`,
// stopping at the first one that does not. On an ascending run that is exactly the holidays in
// [from, to); on any other run it is the holidays met before the walk stops, and a holiday of
// [from, to) after that point is not subtracted. Any run is handled. Exact (not wrapped).
int64_t CountWorkDaysExact(const WorkCalendar& cal, DayUnits from, DayUnits to);

// The same count modulo 65536, read as signed: CountWorkDays(0, 73500) on a
// Monday-to-Friday calendar is -13036, the 16-bit form of 52500.
int16_t CountWorkDays(const WorkCalendar& cal, DayUnits from, DayUnits to);

// True when `day` is a working weekday and none of the holidays equals it.
bool IsWorkingDay(const WorkCalendar& cal, DayUnits day);

// The first working day on or after `day` / the last on or before it. False when
// the calendar has no working weekday, or when the day found would leave the
// model's range [kFirstDay, kLastDay].
bool NextWorkDay(const WorkCalendar& cal, DayUnits day, DayUnits& result);
bool PrevWorkDay(const WorkCalendar& cal, DayUnits day, DayUnits& result);

// `day` moved `count` working days forward (AddWorkDays) or backward
// (SubtractWorkDays), a negative count meaning the other direction, then rolled
// onto a working day in the direction of travel. Stepping asks for the whole
// remaining shortfall in each step, with exact (not 16-bit) counts, so a large
// count takes a handful of steps.
// False, with `result` untouched, when: count is -32768 (no 16-bit negation); the
// calendar has no working weekday; the stepping can make no more progress (a step
// that finds nothing, with no holiday in its span, from which every later step
// finds nothing until its span reaches a holiday, and no holiday lies ahead); or
// the stepping or the result would leave [kFirstDay, kLastDay]. There is no cap on
// the number of steps: where stepping ends inside the model, its result is given.
bool AddWorkDays(const WorkCalendar& cal, DayUnits day, int16_t count, DayUnits& result);
bool SubtractWorkDays(const WorkCalendar& cal, DayUnits day, int16_t count, DayUnits& result);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_ARITHMETIC_H
