#include "calendar/arithmetic.h"

#include "calendar/fast_move.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tallycal::calendar {

namespace {

using dates::kFirstDay;
using dates::kLastDay;

constexpr int kMaxSteps = 1 << 20;
// Seven steps that find no working day past the holidays bring back a state
// (weekday, shortfall) seen before: the stepping would go round for ever.
constexpr int kRepeatingSteps = 7;

bool HasWorkingWeekday(const WorkCalendar& cal) {
  return std::any_of(cal.work_day, cal.work_day + 7, [](uint8_t f) { return f != 0; });
}

// Index of the first holiday that is not less than `day`, or holiday_count.
// Precondition: cal.ascending.
int32_t LowerBound(const WorkCalendar& cal, DayUnits day) {
  int32_t first = 0, length = cal.holiday_count;
  while (length > 0) {
    const int32_t half = length / 2;
    if (cal.Holiday(first + half) < day) {
      first += half + 1;
      length -= half + 1;
    } else {
      length = half;
    }
  }
  return first;
}

// Holidays counted by the walk in list order: past those below `from`, then
// those below `to`. On a non-decreasing run the walk stops exactly at the two
// lower bounds, so the count is their difference. Precondition: from <= to.
int32_t HolidaysWalked(const WorkCalendar& cal, DayUnits from, DayUnits to) {
  if (cal.ascending) return LowerBound(cal, to) - LowerBound(cal, from);
  int32_t i = 0;
  while (i < cal.holiday_count && cal.Holiday(i) < from) ++i;
  int32_t inside = 0;
  while (i < cal.holiday_count && cal.Holiday(i) < to) {
    ++inside;
    ++i;
  }
  return inside;
}

bool IsAscending(const WorkCalendar& cal) {
  for (int32_t i = 1; i < cal.holiday_count; ++i) {
    if (cal.Holiday(i) < cal.Holiday(i - 1)) return false;
  }
  return true;
}

// Largest and smallest holiday of the run (the run need not be ascending).
std::pair<int32_t, int32_t> HolidayBounds(const WorkCalendar& cal) {
  if (cal.ascending) return {cal.Holiday(0), cal.Holiday(cal.holiday_count - 1)};
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = 0; i < cal.holiday_count; ++i) {
    lo = std::min(lo, cal.Holiday(i));
    hi = std::max(hi, cal.Holiday(i));
  }
  return {lo, hi};
}

// Rolls from `day` by `direction` (+1 or -1) onto a working day within the model.
bool Roll(const WorkCalendar& cal, int64_t day, int direction, DayUnits& result) {
  if (!HasWorkingWeekday(cal)) return false;
  while (day >= kFirstDay && day <= kLastDay) {
    if (IsWorkingDay(cal, static_cast<DayUnits>(day))) {
      result = static_cast<DayUnits>(day);
      return true;
    }
    day += direction;
  }
  return false;
}

// Moves from `day` by n >= 0 working days forward. Each step covers the whole
// shortfall; the next shortfall is what the span just covered lacked. Targets only
// grow, and the result lies on or after every target, so a target past the model
// ends the search.
bool StepForward(const WorkCalendar& cal, int64_t day, int64_t n, int64_t& result) {
  bool bounds_known = false;
  int32_t last_holiday = 0;
  int repeats = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    const int64_t target = day + n;
    if (target > kLastDay) return false;
    const int64_t got =
        CountWorkDaysExact(cal, static_cast<DayUnits>(day), static_cast<DayUnits>(target));
    if (got >= n) {
      result = target;
      return true;
    }
    if (got == 0) {
      if (!bounds_known) {
        last_holiday = cal.holiday_count > 0 ? HolidayBounds(cal).second : INT32_MIN;
        bounds_known = true;
      }
      repeats = day > last_holiday ? repeats + 1 : 0;
      if (repeats >= kRepeatingSteps) return false;
    } else {
      repeats = 0;
    }
    n -= got;  // > 0
    day = target;
  }
  return false;
}

// The mirror image of StepForward: Got is minus the working days in [target, day).
bool StepBackward(const WorkCalendar& cal, int64_t day, int64_t n, int64_t& result) {
  bool bounds_known = false;
  int32_t first_holiday = 0;
  int repeats = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    const int64_t target = day - n;
    if (target < kFirstDay) return false;
    const int64_t got =
        CountWorkDaysExact(cal, static_cast<DayUnits>(day), static_cast<DayUnits>(target));
    if (-n >= got) {
      result = target;
      return true;
    }
    if (got == 0) {
      if (!bounds_known) {
        first_holiday = cal.holiday_count > 0 ? HolidayBounds(cal).first : INT32_MAX;
        bounds_known = true;
      }
      repeats = day <= first_holiday ? repeats + 1 : 0;
      if (repeats >= kRepeatingSteps) return false;
    } else {
      repeats = 0;
    }
    n += got;  // > 0
    day = target;
  }
  return false;
}

bool Move(const WorkCalendar& cal, DayUnits day, int16_t count, int direction, DayUnits& result) {
  if (count == INT16_MIN) return false;
  if (count < 0) {
    count = static_cast<int16_t>(-count);
    direction = -direction;
  }
  if (!HasWorkingWeekday(cal)) return false;
  int64_t stepped = 0;
  const bool ended = direction > 0 ? StepForward(cal, day, count, stepped)
                                   : StepBackward(cal, day, count, stepped);
  return ended && Roll(cal, stepped, direction, result);
}

}  // namespace

std::unique_ptr<ImageIndex> BuildImageIndex(const uint8_t* image, uint32_t size) {
  std::unique_ptr<ImageIndex> derived(new (std::nothrow) ImageIndex);
  if (derived == nullptr) return nullptr;
  for (CalendarIndex i = 0; i < kEntryCount; ++i) {
    const CalendarEntry entry = ReadEntry(image, i);
    derived->ascending[i] =
        HolidayRunInside(entry, size) && IsAscending(MakeWorkCalendar(image, entry));
    if (derived->ascending[i]) {
      BuildMoveLevels(MakeWorkCalendar(image, entry, *derived, i), derived->moves[i]);
    }
  }
  return derived;
}

WorkCalendar MakeWorkCalendar(const uint8_t* image, const CalendarEntry& entry) {
  WorkCalendar cal;
  cal.work_days_per_week = entry.work_days_per_week;
  std::copy(entry.work_day, entry.work_day + 7, cal.work_day);
  if (entry.holiday_count > 0) {
    cal.holiday_count = entry.holiday_count;
    cal.holidays = image + kHeaderSize + 4 * (uint32_t{entry.first_holiday} - 1);
  }
  return cal;
}

WorkCalendar MakeWorkCalendar(const uint8_t* image, const CalendarEntry& entry,
                              const ImageIndex& derived, CalendarIndex which) {
  WorkCalendar cal = MakeWorkCalendar(image, entry);
  cal.ascending = derived.ascending[which];
  return cal;
}

int64_t CountWorkDaysExact(const WorkCalendar& cal, DayUnits from, DayUnits to) {
  bool negate = false;
  if (from > to) {
    std::swap(from, to);
    negate = true;
  }
  const int64_t span = int64_t{to} - from;  // [0, 2^32)
  const int64_t weeks = span / 7;
  const int rest = static_cast<int>(span % 7);
  int64_t total = 0;
  for (int i = 0, wd = dates::WeekdayOf(from); i < rest; ++i, wd = wd == 6 ? 0 : wd + 1) {
    if (cal.work_day[wd] != 0) ++total;
  }
  total += int64_t{cal.work_days_per_week} * weeks;

  total -= HolidaysWalked(cal, from, to);
  return negate ? -total : total;
}

int16_t CountWorkDays(const WorkCalendar& cal, DayUnits from, DayUnits to) {
  return static_cast<int16_t>(static_cast<uint16_t>(CountWorkDaysExact(cal, from, to)));
}

bool IsWorkingDay(const WorkCalendar& cal, DayUnits day) {
  if (!cal.IsWorkingWeekday(day)) return false;
  if (cal.ascending) {
    const int32_t i = LowerBound(cal, day);
    return i == cal.holiday_count || cal.Holiday(i) != day;
  }
  for (int32_t i = 0; i < cal.holiday_count; ++i) {
    if (cal.Holiday(i) == day) return false;
  }
  return true;
}

bool NextWorkDay(const WorkCalendar& cal, DayUnits day, DayUnits& result) {
  return Roll(cal, day, +1, result);
}

bool PrevWorkDay(const WorkCalendar& cal, DayUnits day, DayUnits& result) {
  return Roll(cal, day, -1, result);
}

bool AddWorkDays(const WorkCalendar& cal, DayUnits day, int16_t count, DayUnits& result) {
  return Move(cal, day, count, +1, result);
}

bool SubtractWorkDays(const WorkCalendar& cal, DayUnits day, int16_t count, DayUnits& result) {
  return Move(cal, day, count, -1, result);
}

}  // namespace tallycal::calendar
