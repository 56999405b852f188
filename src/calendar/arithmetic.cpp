#include "calendar/arithmetic.h"

#include "calendar/fast_move.h"

#include <algorithm>
#include <new>
#include <utility>

#ifdef TALLYCAL_COUNT_OPERATIONS
// Defined by the counting build's harness; a default that counts nothing.
// `kind` is 0 for a step of a move, 1 for any other operation (a day looked at, a
// probe of a search).
extern "C" __attribute__((weak)) void tallycal_count_operation(int kind) {
  (void)kind;
}
#endif

namespace tallycal::calendar {

namespace {

using dates::kFirstDay;
using dates::kLastDay;

// The counting build (the calendar fuzz target) defines this hook to count the
// operations of each call: every step, every day looked at and every probe of a
// search. Elsewhere it compiles to nothing.
#ifdef TALLYCAL_COUNT_OPERATIONS
inline void Tick() {
  tallycal_count_operation(1);
}
inline void CountStep() {
  tallycal_count_operation(0);
}
#else
inline void Tick() {}
inline void CountStep() {}
#endif

bool HasWorkingWeekday(const WorkCalendar& cal) {
  return std::any_of(cal.work_day, cal.work_day + 7, [](uint8_t f) { return f != 0; });
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Index of the first element of the non-decreasing `keys` that is not less than
// `day`, or `length`. The halving depends on `length` alone and the comparison
// only picks the next base, so the loop has no branch on the data.
template <typename Read>
int32_t LowerBoundOf(int32_t length, int64_t day, Read read) {
  if (length <= 0) return 0;
  int32_t base = 0;
  while (length > 1) {
    Tick();
    const int32_t half = length / 2;
    base = read(base + half) < day ? base + half : base;
    length -= half;
  }
  Tick();
  return base + (read(base) < day ? 1 : 0);
}

// Index of the first holiday that is not less than `day`, or holiday_count.
// Precondition: cal.ascending.
int32_t LowerBound(const WorkCalendar& cal, DayUnits day) {
  return LowerBoundOf(cal.holiday_count, day, [&](int32_t i) { return cal.Holiday(i); });
}

int32_t LowerBound(const std::vector<int32_t>& keys, int64_t day) {
  return LowerBoundOf(static_cast<int32_t>(keys.size()), day,
                      [&](int32_t i) { return keys[static_cast<size_t>(i)]; });
}

// The walk in list order stops, going past holidays less than `day`, at the first
// one that is not: the number of holidays it has passed. On a non-decreasing run
// that is the lower bound; with the index it is the lower bound among the prefix
// maxima (the first element not less than `day` is the first prefix maximum that
// is not).
int32_t WalkStop(const WorkCalendar& cal, int64_t day) {
  if (cal.run != nullptr) return LowerBound(cal.run->walk, day);
  if (cal.ascending) return LowerBound(cal, static_cast<DayUnits>(day));
  int32_t i = 0;
  while (i < cal.holiday_count && cal.Holiday(i) < day) {
    Tick();
    ++i;
  }
  return i;
}

// Holidays counted by the walk in list order: past those below `from`, then
// those below `to`. Every holiday before the first stop is below `from`, so also
// below `to`: the second stop is where a walk from the start would stop for `to`,
// and the count is the difference of the two stops. Precondition: from <= to.
int32_t HolidaysWalked(const WorkCalendar& cal, DayUnits from, DayUnits to) {
  if (cal.run != nullptr || cal.ascending) return WalkStop(cal, to) - WalkStop(cal, from);
  int32_t i = 0;
  while (i < cal.holiday_count && cal.Holiday(i) < from) {
    Tick();
    ++i;
  }
  int32_t inside = 0;
  while (i < cal.holiday_count && cal.Holiday(i) < to) {
    Tick();
    ++inside;
    ++i;
  }
  return inside;
}

// The smallest prefix maximum not less than `day` (the first holiday of the list
// not less than it), if any: the first holiday that a span from `day` on walks.
bool NextWalked(const WorkCalendar& cal, int64_t day, int64_t& found) {
  const int32_t i = WalkStop(cal, day);
  if (i >= cal.holiday_count) return false;
  found = cal.run != nullptr ? cal.run->walk[static_cast<size_t>(i)] : cal.Holiday(i);
  return true;
}

// The largest prefix maximum less than `day`, if any: the last holiday that a span
// ending at `day` walks.
bool PrevWalked(const WorkCalendar& cal, int64_t day, int64_t& found) {
  const int32_t i = WalkStop(cal, day);
  if (i == 0) return false;
  if (cal.run != nullptr) {
    found = cal.run->walk[static_cast<size_t>(i - 1)];
  } else if (cal.ascending) {
    found = cal.Holiday(i - 1);
  } else {
    found = INT32_MIN;
    for (int32_t k = 0; k < i; ++k) {
      Tick();
      found = std::max<int64_t>(found, cal.Holiday(k));
    }
  }
  return true;
}

bool IsAscending(const WorkCalendar& cal) {
  for (int32_t i = 1; i < cal.holiday_count; ++i) {
    if (cal.Holiday(i) < cal.Holiday(i - 1)) return false;
  }
  return true;
}

// ---- Working weekdays counted from day 0 (a Sunday), by the flags.
//
// Ahead(x) is the number of working weekdays in [0, x) for x >= 0 and minus
// those in [x, 0) below it, so that the working weekdays in [a, b) are
// Ahead(b) - Ahead(a). It grows by one just after each working weekday.

// floor(m / d) for the d of a week's working weekdays, each by a constant.
inline int64_t FloorDivByFlags(int64_t m, int d) {
  switch (d) {
    case 1:
      return m;
    case 2:
      return FloorDiv(m, 2);
    case 3:
      return FloorDiv(m, 3);
    case 4:
      return FloorDiv(m, 4);
    case 5:
      return FloorDiv(m, 5);
    case 6:
      return FloorDiv(m, 6);
    default:
      return FloorDiv(m, 7);
  }
}

}  // namespace

Weekdays::Weekdays(const uint8_t* work_day) {
  for (int w = 0; w < 7; ++w) {
    before[w] = flags;
    if (work_day[w] != 0) nth[flags++] = w;
  }
  before[7] = flags;
  for (int w = 0; w < 7; ++w) {
    for (int r = 1; r < 7; ++r) {
      rest[w][r] = static_cast<uint8_t>(rest[w][r - 1] + (work_day[(w + r - 1) % 7] != 0));
    }
  }
}

inline int64_t Weekdays::Ahead(int64_t x) const {
  const int64_t q = FloorDiv(x, 7);
  return flags * q + before[x - 7 * q];
}

inline int64_t Weekdays::Nth(int64_t m) const {
  const int64_t q = FloorDivByFlags(m, flags);
  return 7 * q + nth[m - flags * q];
}

namespace {

// ---- The searches of an entry with its index (RunIndex).
//
// Let P(x) be the walk keys (prefix maxima) below x and, for a calendar whose
// WorkDaysPerWeek equals its flags, Balance(x) = Ahead(x) - P(x): the count of
// [a, b) is then Balance(b) - Balance(a). The distinct keys r_0 < ... < r_{R-1}
// cut the days into gaps G_j = (r_{j-1}, r_j] (G_0 unbounded below, G_R above);
// on G_j, P is the constant below[j] and Balance rises with Ahead. So a gap's
// highest balance is at its right end and its lowest at its left end: `top` and
// `bottom` hold these per gap, in trees that find the first (or last) gap that
// reaches a given balance in O(log R).

constexpr int64_t kUnbounded = INT64_MAX / 4;

// The first leaf index >= `from` whose value is >= `at_least` (max-tree `tree`),
// or -1.
int64_t FirstReaching(const std::vector<int64_t>& tree, uint32_t leaves, uint32_t node, uint32_t lo,
                      uint32_t hi, uint32_t from, int64_t at_least) {
  Tick();
  if (hi <= from || tree[node] < at_least) return -1;
  if (hi - lo == 1) return lo;
  const uint32_t mid = lo + (hi - lo) / 2;
  const int64_t left = FirstReaching(tree, leaves, 2 * node, lo, mid, from, at_least);
  return left >= 0 ? left : FirstReaching(tree, leaves, 2 * node + 1, mid, hi, from, at_least);
}

// The last leaf index <= `upto` whose value is <= `at_most` (min-tree), or -1.
int64_t LastReaching(const std::vector<int64_t>& tree, uint32_t leaves, uint32_t node, uint32_t lo,
                     uint32_t hi, uint32_t upto, int64_t at_most) {
  Tick();
  if (lo > upto || tree[node] > at_most) return -1;
  if (hi - lo == 1) return lo;
  const uint32_t mid = lo + (hi - lo) / 2;
  const int64_t right = LastReaching(tree, leaves, 2 * node + 1, mid, hi, upto, at_most);
  return right >= 0 ? right : LastReaching(tree, leaves, 2 * node, lo, mid, upto, at_most);
}

// Forward stepping on an additive calendar. With Got counted by Balance, the
// stepping's days x_{k+1} = g(x_k) = x_k + n - (Balance(x_k) - Balance(day)) for a
// non-decreasing g (Balance rises by at most one a day), and the stepping stops at
// its first day with Balance(x) - Balance(day) >= n: that is the first such day
// after `day`, since no x_k can pass it. Found here directly. n >= 1.
bool ReachForward(const WorkCalendar& cal, const Weekdays& week, int64_t day, int64_t n,
                  int64_t& result) {
  const RunIndex& run = *cal.run;
  // One search for both: the records below `day` (the walk keys below it are the
  // keys before the first of the next record, below[k]), and the gap holding
  // day + 1 (one more when `day` is itself a record).
  const int32_t k = LowerBound(run.records, day);
  const int64_t want = week.Ahead(day) - run.below[static_cast<size_t>(k)] + n;
  const bool on_record =
      static_cast<size_t>(k) < run.records.size() && run.records[static_cast<size_t>(k)] == day;
  const auto first = static_cast<uint32_t>(k + (on_record ? 1 : 0));
  int64_t j = first;
  if (run.top[run.leaves + first] < want) {
    j = FirstReaching(run.top, run.leaves, 1, 0, run.leaves, first + 1, want);
  }
  // Within gap j, the first day whose Ahead reaches want + below[j].
  const int64_t reach = week.Nth(want + run.below[static_cast<size_t>(j)] - 1) + 1;
  const int64_t lo = j == first ? day + 1 : int64_t{run.records[static_cast<size_t>(j - 1)]} + 1;
  result = std::max(lo, reach);
  return result <= kLastDay;
}

// The mirror image: the last day x before `day` with Balance(day) - Balance(x) >= n.
bool ReachBackward(const WorkCalendar& cal, const Weekdays& week, int64_t day, int64_t n,
                   int64_t& result) {
  const RunIndex& run = *cal.run;
  // As forward: the records below `day`, and the gap holding day - 1 (one fewer
  // when day - 1 is itself a record).
  const int32_t k = LowerBound(run.records, day);
  const int64_t want = week.Ahead(day) - run.below[static_cast<size_t>(k)] - n;
  const bool before_record = k > 0 && run.records[static_cast<size_t>(k - 1)] == day - 1;
  const auto last = static_cast<uint32_t>(k - (before_record ? 1 : 0));
  int64_t j = last;
  if (run.bottom[run.leaves + last] > want) {
    j = last == 0 ? -1 : LastReaching(run.bottom, run.leaves, 1, 0, run.leaves, last - 1, want);
  }
  // Within gap j, the last day whose Ahead is at most want + below[j].
  const int64_t reach = week.Nth(want + run.below[static_cast<size_t>(j)]);
  const int64_t hi =
      static_cast<uint32_t>(j) == last ? day - 1 : int64_t{run.records[static_cast<size_t>(j)]};
  result = std::min(hi, reach);
  return result >= kFirstDay;
}

// Rolling with the index: the working weekdays from `day` on, taken in order,
// are holidays exactly as long as they match the closed days from the first one
// at or after `day`; the first that does not is the result. Found by bisection
// on how many match (once one does not, none after it does).
bool RollForward(const WorkCalendar& cal, const Weekdays& week, int64_t day, DayUnits& result) {
  const std::vector<int32_t>& closed = cal.run->closed;
  const int64_t base = week.Ahead(day);
  const int32_t p = LowerBound(closed, day);
  int32_t lo = 0, hi = static_cast<int32_t>(closed.size()) - p;  // first mismatch in [lo, hi]
  // Most days are not closed: when the first one does not match, that is the
  // answer the bisection would reach (the matches are a prefix).
  if (hi > 0 && closed[static_cast<size_t>(p)] != week.Nth(base)) hi = 0;
  while (lo < hi) {
    Tick();
    const int32_t mid = lo + (hi - lo) / 2;
    if (closed[static_cast<size_t>(p + mid)] == week.Nth(base + mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const int64_t found = week.Nth(base + lo);
  if (found > kLastDay) return false;
  result = static_cast<DayUnits>(found);
  return true;
}

bool RollBackward(const WorkCalendar& cal, const Weekdays& week, int64_t day, DayUnits& result) {
  const std::vector<int32_t>& closed = cal.run->closed;
  const int64_t top = week.Ahead(day + 1) - 1;  // the last working weekday <= day
  const int32_t p = LowerBound(closed, day + 1) - 1;
  int32_t lo = 0, hi = p + 1;  // first mismatch, counting back, in [lo, hi]
  if (hi > 0 && closed[static_cast<size_t>(p)] != week.Nth(top)) hi = 0;  // as forward
  while (lo < hi) {
    Tick();
    const int32_t mid = lo + (hi - lo) / 2;
    if (closed[static_cast<size_t>(p - mid)] == week.Nth(top - mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const int64_t found = week.Nth(top - lo);
  if (found < kFirstDay) return false;
  result = static_cast<DayUnits>(found);
  return true;
}

// Rolls from `day` by `direction` (+1 or -1) onto a working day within the model.
bool Roll(const WorkCalendar& cal, int64_t day, int direction, DayUnits& result) {
  if (!HasWorkingWeekday(cal)) return false;
  if (day < kFirstDay || day > kLastDay) return false;
  if (cal.run != nullptr) {
    const Weekdays& week = cal.run->week;
    return direction > 0 ? RollForward(cal, week, day, result)
                         : RollBackward(cal, week, day, result);
  }
  while (day >= kFirstDay && day <= kLastDay) {
    Tick();
    if (IsWorkingDay(cal, static_cast<DayUnits>(day))) {
      result = static_cast<DayUnits>(day);
      return true;
    }
    day += direction;
  }
  return false;
}

// The part of a count of a span of n days that does not come from the holidays,
// for a span starting on weekday `wd`: WorkDaysPerWeek per whole week, and the
// flags of the rest.
int64_t WeekPart(const WorkCalendar& cal, int wd, int64_t n) {
  int64_t total = int64_t{cal.work_days_per_week} * (n / 7);
  for (int i = 0; i < n % 7; ++i, wd = wd == 6 ? 0 : wd + 1) total += cal.work_day[wd] != 0;
  return total;
}

// After a step of n days that found nothing and walked no holiday, the next steps
// have the same n while they walk none, their spans starting on the weekdays
// reached by adding n (forward) or subtracting it: true when each of those finds
// nothing, so that no step finds anything until a span reaches a holiday.
bool IdleUntilHoliday(const WorkCalendar& cal, int wd, int64_t n, int direction) {
  const int shift = static_cast<int>(((direction * n) % 7 + 7) % 7);
  for (int k = 0; k < 7; ++k, wd = (wd + shift) % 7) {
    if (WeekPart(cal, wd, n) != 0) return false;
    if (shift == 0) break;
  }
  return true;
}

// With WorkDaysPerWeek 0 a step of n = 7q + r days finds at most r (the flags of
// the rest; holidays only take away), so from n >= 7 on the shortfall never drops
// below 7q >= 7 and no step ever finds the whole of it.
bool NeverEnds(const WorkCalendar& cal, int64_t n) {
  return cal.work_days_per_week == 0 && n >= 7;
}

// Moves from `day` by n >= 0 working days forward, step by step: each step covers
// the whole shortfall, the next shortfall is what the span just covered lacked.
// Targets only grow, and the result lies on or after every target, so a target
// past the model ends the search. A step that finds nothing and walks no holiday,
// from which every step finds nothing until one walks a holiday, is followed at
// once by the step whose span reaches the next holiday (the steps between are all
// the same); with no holiday ahead the stepping can never end.
bool StepForward(const WorkCalendar& cal, int64_t day, int64_t n, int64_t& result) {
  for (;;) {
    CountStep();
    if (NeverEnds(cal, n)) return false;
    const int64_t target = day + n;
    if (target > kLastDay) return false;
    const int32_t walked =
        HolidaysWalked(cal, static_cast<DayUnits>(day), static_cast<DayUnits>(target));
    const int64_t got = WeekPart(cal, dates::WeekdayOf(static_cast<DayUnits>(day)), n) - walked;
    if (got >= n) {
      result = target;
      return true;
    }
    if (got == 0 && walked == 0 &&
        IdleUntilHoliday(cal, dates::WeekdayOf(static_cast<DayUnits>(target)), n, +1)) {
      int64_t next = 0;
      if (!NextWalked(cal, target, next)) return false;
      day = target + (next - target) / n * n;  // the step whose span holds `next`
      continue;
    }
    n -= got;  // > 0
    day = target;
  }
}

// The mirror image of StepForward: Got is minus the working days in [target, day).
bool StepBackward(const WorkCalendar& cal, int64_t day, int64_t n, int64_t& result) {
  for (;;) {
    CountStep();
    if (NeverEnds(cal, n)) return false;
    const int64_t target = day - n;
    if (target < kFirstDay) return false;
    const int32_t walked =
        HolidaysWalked(cal, static_cast<DayUnits>(target), static_cast<DayUnits>(day));
    const int64_t found =
        WeekPart(cal, dates::WeekdayOf(static_cast<DayUnits>(target)), n) - walked;
    const int64_t got = -found;
    if (-n >= got) {
      result = target;
      return true;
    }
    if (got == 0 && walked == 0 &&
        IdleUntilHoliday(cal, dates::WeekdayOf(static_cast<DayUnits>(target - n)), n, -1)) {
      int64_t prev = 0;
      if (!PrevWalked(cal, target, prev)) return false;
      day = target - (target - 1 - prev) / n * n;  // the step whose span holds `prev`
      continue;
    }
    n += got;  // > 0
    day = target;
  }
}

bool Move(const WorkCalendar& cal, DayUnits day, int16_t count, int direction, DayUnits& result) {
  if (count == INT16_MIN) return false;
  if (count < 0) {
    count = static_cast<int16_t>(-count);
    direction = -direction;
  }
  if (!HasWorkingWeekday(cal)) return false;
  int64_t stepped = day;
  bool ended = true;
  if (count == 0) {
    stepped = day;
  } else if (cal.run != nullptr && cal.run->additive) {
    const Weekdays& week = cal.run->week;
    ended = direction > 0 ? ReachForward(cal, week, day, count, stepped)
                          : ReachBackward(cal, week, day, count, stepped);
  } else {
    ended = direction > 0 ? StepForward(cal, day, count, stepped)
                          : StepBackward(cal, day, count, stepped);
  }
  return ended && Roll(cal, stepped, direction, result);
}

// Builds the searches of one entry whose run lies inside the image.
void BuildRun(const WorkCalendar& cal, RunIndex& run) {
  const auto count = static_cast<size_t>(cal.holiday_count);
  run.walk.resize(count);
  run.closed.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int32_t h = cal.Holiday(static_cast<int32_t>(i));
    run.walk[i] = i == 0 ? h : std::max(run.walk[i - 1], h);
    if (i == 0 || run.walk[i] != run.walk[i - 1]) {
      run.records.push_back(run.walk[i]);
      run.below.push_back(static_cast<int32_t>(i));
    }
  }
  run.below.push_back(static_cast<int32_t>(count));

  for (size_t i = 0; i < count; ++i) {
    const int32_t h = cal.Holiday(static_cast<int32_t>(i));
    if (cal.IsWorkingWeekday(h)) run.closed.push_back(h);
  }
  if (!std::is_sorted(run.closed.begin(), run.closed.end()))
    std::sort(run.closed.begin(), run.closed.end());
  run.closed.erase(std::unique(run.closed.begin(), run.closed.end()), run.closed.end());

  run.week = Weekdays(cal.work_day);
  const Weekdays& week = run.week;
  run.additive = week.flags > 0 && cal.work_days_per_week == week.flags;
  if (!run.additive) return;
  const size_t gaps = run.records.size() + 1;
  run.leaves = 1;
  while (run.leaves < gaps) run.leaves *= 2;
  run.top.assign(2 * size_t{run.leaves}, -kUnbounded);
  run.bottom.assign(2 * size_t{run.leaves}, kUnbounded);
  for (size_t j = 0; j < gaps; ++j) {
    const int64_t below = run.below[j];
    run.top[run.leaves + j] =
        j < run.records.size() ? week.Ahead(run.records[j]) - below : kUnbounded;
    run.bottom[run.leaves + j] =
        j > 0 ? week.Ahead(int64_t{run.records[j - 1]} + 1) - below : -kUnbounded;
  }
  for (size_t k = run.leaves - 1; k >= 1; --k) {
    run.top[k] = std::max(run.top[2 * k], run.top[2 * k + 1]);
    run.bottom[k] = std::min(run.bottom[2 * k], run.bottom[2 * k + 1]);
  }
}

}  // namespace

std::unique_ptr<ImageIndex> BuildImageIndex(const uint8_t* image, uint32_t size) {
  std::unique_ptr<ImageIndex> derived(new (std::nothrow) ImageIndex);
  if (derived == nullptr) return nullptr;
  try {
    for (CalendarIndex i = 0; i < kEntryCount; ++i) {
      const CalendarEntry entry = ReadEntry(image, i);
      if (!HolidayRunInside(entry, size)) continue;
      const WorkCalendar cal = MakeWorkCalendar(image, entry);
      derived->ascending[i] = IsAscending(cal);
      BuildRun(cal, derived->runs[i]);
      derived->runs[i].built = true;
      if (derived->ascending[i]) {
        WorkCalendar ascending = cal;
        ascending.ascending = true;
        BuildMoveLevels(ascending, derived->moves[i]);
      }
      derived->calendars[i] = MakeWorkCalendar(image, entry, *derived, i);
    }
    derived->image = image;
    derived->size = size;
  } catch (const std::bad_alloc&) {
    return nullptr;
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
  if (derived.runs[which].built) cal.run = &derived.runs[which];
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
  if (cal.run != nullptr) {
    // The same sum, the flags of the rest taken from the index's table.
    const int64_t total = int64_t{cal.work_days_per_week} * weeks +
                          cal.run->week.rest[dates::WeekdayOf(from)][rest] -
                          (LowerBound(cal.run->walk, to) - LowerBound(cal.run->walk, from));
    return negate ? -total : total;
  }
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
  if (cal.run != nullptr) {
    const std::vector<int32_t>& closed = cal.run->closed;
    const int32_t i = LowerBound(closed, day);
    return static_cast<size_t>(i) == closed.size() || closed[static_cast<size_t>(i)] != day;
  }
  if (cal.ascending) {
    const int32_t i = LowerBound(cal, day);
    return i == cal.holiday_count || cal.Holiday(i) != day;
  }
  for (int32_t i = 0; i < cal.holiday_count; ++i) {
    Tick();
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
