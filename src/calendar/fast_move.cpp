#include "calendar/fast_move.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace tallycal::calendar {

namespace {

using dates::kFirstDay;
using dates::kLastDay;

// A move that must search more stretches than this is left to the stepping.
constexpr int kMaxStretches = 4;

enum class Outcome { kFound, kNone, kStep };

// A whole number of weeks above the magnitude of every day the moves look at
// (days and their neighbours, within a few days of the int32 range).
constexpr int64_t kWeeksOrigin = int64_t{1} << 31;

// W(x): working weekdays in [0, x), negative below 0. x is counted from a Sunday
// kWeeksOrigin weeks earlier, so the week and the weekday are an unsigned
// division by 7 and its remainder.
inline int64_t WorkingBefore(const MoveLevels& m, int64_t x) {
  const auto o = static_cast<uint64_t>(x + 7 * kWeeksOrigin);
  const uint64_t weeks = o / 7;
  return int64_t{m.working} * (static_cast<int64_t>(weeks) - kWeeksOrigin) +
         m.before[o - 7 * weeks];
}

// i counted from kWeeksOrigin weeks earlier: the week and the working weekday
// in it are an unsigned division by the constant and its remainder.
template <int kWorking>
int64_t WorkingDayNumberOf(const MoveLevels& m, int64_t i) {
  const auto o = static_cast<uint64_t>(i + kWorking * kWeeksOrigin);
  const uint64_t weeks = o / kWorking;
  return 7 * (static_cast<int64_t>(weeks) - kWeeksOrigin) + m.nth[o - weeks * kWorking];
}

// The working weekday y with W(y) == i (a division by a constant per week size).
inline int64_t WorkingDayNumber(const MoveLevels& m, int64_t i) {
  switch (m.working) {
    case 1:
      return WorkingDayNumberOf<1>(m, i);
    case 2:
      return WorkingDayNumberOf<2>(m, i);
    case 3:
      return WorkingDayNumberOf<3>(m, i);
    case 4:
      return WorkingDayNumberOf<4>(m, i);
    case 5:
      return WorkingDayNumberOf<5>(m, i);
    case 6:
      return WorkingDayNumberOf<6>(m, i);
    default:
      return WorkingDayNumberOf<7>(m, i);
  }
}

// The first index of [lo, hi) whose key is not below `t`, or hi; keys ascend there.
template <typename Key>
int32_t Bisect(Key key, int32_t lo, int32_t hi, int64_t t) {
  int32_t base = lo, length = hi - lo;
  if (length == 0) return hi;
  while (length > 1) {
    const int32_t half = length / 2;
    base = key(base + half - 1) < t ? base + half : base;
    length -= half;
  }
  return base + (key(base) < t ? 1 : 0);
}

// The first index of [0, n) whose key is not below `t`, narrowed by `b` when built.
template <typename Key>
int32_t Search(const MoveLevels::Buckets& b, Key key, int32_t n, int64_t t) {
  if (b.size == 0) return Bisect(key, 0, n, t);
  if (t <= b.base) return t <= key(0) ? 0 : Bisect(key, 0, n, t);
  const int64_t i = (t - b.base) >> b.shift;
  if (i + 1 >= b.size) return Bisect(key, b.first[b.size - 1], n, t);
  return Bisect(key, b.first[i], b.first[i + 1], t);
}

// Holidays below `day` (the run ascends).
int32_t HolidaysBelow(const WorkCalendar& cal, const MoveLevels& m, int64_t day) {
  return Search(
      m.days, [&cal](int32_t i) { return int64_t{cal.Holiday(i)}; }, cal.holiday_count, day);
}

// Builds `b` over n ascending keys: about one bucket per key, the keys' span at
// most 2^20 buckets. Left empty when it cannot be allocated.
template <typename Key>
void BuildBuckets(MoveLevels::Buckets& b, Key key, int32_t n) {
  if (n == 0) return;
  const int64_t base = key(0), span = key(n - 1) - base + 1;
  int shift = 0;
  while ((span >> shift) > int64_t{n} + 64) ++shift;
  const int64_t buckets = (span >> shift) + 1;
  if (buckets > (int64_t{1} << 20)) return;
  b.first.reset(new (std::nothrow) int32_t[static_cast<size_t>(buckets + 1)]);
  if (!b.first) return;
  int32_t j = 0;
  for (int64_t i = 0; i <= buckets; ++i) {
    const int64_t level = base + (i << shift);
    while (j < n && key(j) < level) ++j;
    b.first[i] = j;
  }
  b.base = base;
  b.shift = shift;
  b.size = static_cast<int32_t>(buckets + 1);
}

// The first index of [first, end) whose value is not below `t`, or `end`; the
// values are non-decreasing there.
int32_t FirstNotBelow(const int64_t* v, int32_t first, int32_t end, int64_t t) {
  int32_t base = first, length = end - first;
  if (length == 0) return end;
  while (length > 1) {
    const int32_t half = length / 2;
    base = v[base + half - 1] < t ? base + half : base;
    length -= half;
  }
  return base + (v[base] < t ? 1 : 0);
}

// The first index of [first, end) whose value exceeds `t`, or `end`.
int32_t FirstAbove(const int64_t* v, int32_t first, int32_t end, int64_t t) {
  int32_t base = first, length = end - first;
  if (length == 0) return end;
  while (length > 1) {
    const int32_t half = length / 2;
    base = v[base + half - 1] <= t ? base + half : base;
    length -= half;
  }
  return base + (v[base] <= t ? 1 : 0);
}

bool IsHoliday(const WorkCalendar& cal, int32_t below, int64_t x) {
  return below < cal.holiday_count && cal.Holiday(below) == x;
}

// The roll onto a working day from `x`, `below` being the holidays below x.
bool RollForward(const WorkCalendar& cal, int64_t x, int32_t below, DayUnits& result) {
  if (x < kFirstDay) return false;
  for (; x <= kLastDay; ++x) {
    while (below < cal.holiday_count && cal.Holiday(below) < x) ++below;
    if (cal.work_day[dates::WeekdayOf(static_cast<DayUnits>(x))] != 0 &&
        !IsHoliday(cal, below, x)) {
      result = static_cast<DayUnits>(x);
      return true;
    }
  }
  return false;
}

bool RollBackward(const WorkCalendar& cal, int64_t x, int32_t below, DayUnits& result) {
  if (x > kLastDay) return false;
  for (; x >= kFirstDay; --x) {
    while (below > 0 && cal.Holiday(below - 1) >= x) --below;
    if (cal.work_day[dates::WeekdayOf(static_cast<DayUnits>(x))] != 0 &&
        !IsHoliday(cal, below, x)) {
      result = static_cast<DayUnits>(x);
      return true;
    }
  }
  return false;
}

// Forward by n >= 1: the stretch j holding the first x with G(x) >= t is the first
// j >= j0 with rise[j] >= t (or the open stretch after the last holiday); there
// G(x) = W(x) - j, so x is the day after the working weekday numbered t + j - 1.
Outcome Forward(const WorkCalendar& cal, const MoveLevels& m, DayUnits day, int64_t n,
                DayUnits& result) {
  const int32_t count = cal.holiday_count;
  int32_t j = HolidaysBelow(cal, m, day);
  const int64_t t = WorkingBefore(m, day) - j + n;
  if (m.rises.size != 0) {
    // rise never decreases: the first index reaching t, if not before j.
    const int64_t* rise = m.rise.get();
    j = std::max(j, Search(
                        m.rises, [rise](int32_t i) { return rise[i]; }, count, t));
  } else {
    for (int stretches = 0; j < count; ++stretches) {
      if (stretches == kMaxStretches) return Outcome::kStep;
      const int32_t end = m.rise_end[j];
      const int32_t p = FirstNotBelow(m.rise.get(), j, end, t);
      j = p;
      if (p < end) break;
    }
  }
  const int64_t x = WorkingDayNumber(m, t + j - 1) + 1;
  if (x > kLastDay) return Outcome::kNone;
  return RollForward(cal, x, j, result) ? Outcome::kFound : Outcome::kNone;
}

// Backward by n >= 1: the stretch j holding the last x with G(x) <= t is the last
// j <= j0 with j == 0 or fall[j - 1] <= t; x is the working weekday numbered t + j.
Outcome Backward(const WorkCalendar& cal, const MoveLevels& m, DayUnits day, int64_t n,
                 DayUnits& result) {
  const int32_t j0 = HolidaysBelow(cal, m, day);
  const int64_t t = WorkingBefore(m, day) - j0 - n;
  int32_t j = 0;
  if (m.falls.size != 0) {
    // fall never decreases: the indexes below j0 with fall <= t are a prefix.
    const int64_t* fall = m.fall.get();
    j = std::min(j0, Search(
                         m.falls, [fall](int32_t i) { return fall[i]; }, cal.holiday_count, t + 1));
  } else {
    for (int32_t top = j0 - 1, stretches = 0; top >= 0; ++stretches) {
      if (stretches == kMaxStretches) return Outcome::kStep;
      const int32_t begin = m.fall_begin[top];
      const int32_t p = FirstAbove(m.fall.get(), begin, top + 1, t);
      if (p > begin) {
        j = p;  // fall[p - 1] <= t: stretch p
        break;
      }
      top = begin - 1;
    }
  }
  const int64_t x = WorkingDayNumber(m, t + j);
  if (x < kFirstDay) return Outcome::kNone;
  return RollBackward(cal, x, j, result) ? Outcome::kFound : Outcome::kNone;
}

Outcome Move(const WorkCalendar& cal, const MoveLevels& m, DayUnits day, int16_t count,
             int direction, DayUnits& result) {
  if (!m.built || !cal.ascending || m.holiday_count != cal.holiday_count) return Outcome::kStep;
  if (count == INT16_MIN) return Outcome::kNone;
  int64_t n = count;
  if (n < 0) {
    n = -n;
    direction = -direction;
  }
  if (n == 0) {
    // The stepping stops at `day` itself, then rolls.
    const int32_t below = HolidaysBelow(cal, m, day);
    const bool found = direction > 0 ? RollForward(cal, day, below, result)
                                     : RollBackward(cal, day, below, result);
    return found ? Outcome::kFound : Outcome::kNone;
  }
  return direction > 0 ? Forward(cal, m, day, n, result) : Backward(cal, m, day, n, result);
}

template <typename T>
std::unique_ptr<T[]> Allocate(int32_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]);
}

// The rank tables' largest span of days (16 MB a table).
constexpr int64_t kMaxRankSpan = int64_t{1} << 22;

// Fills m's rank tables when every holiday of `cal` lies on a working weekday and
// no two are equal; there G(d) = W(d) - (holidays below d) counts the working days
// below d, rising by exactly 1 on each of them.
void BuildRanks(const WorkCalendar& cal, MoveLevels& m) {
  const int32_t n = cal.holiday_count;
  if (n == 0) {
    // No holidays: G is W itself, in closed form everywhere (no tables).
    m.ranked = true;
    return;
  }
  for (int32_t j = 0; j < n; ++j) {
    const DayUnits h = cal.Holiday(j);
    if (cal.work_day[dates::WeekdayOf(h)] == 0) return;
    if (j > 0 && cal.Holiday(j - 1) >= h) return;
  }
  const int64_t first = cal.Holiday(0);
  const int64_t span = int64_t{cal.Holiday(n - 1)} - first + 1;
  if (span > kMaxRankSpan) return;
  const int64_t base = WorkingBefore(m, first);
  const int64_t ranks = WorkingBefore(m, first + span) - n - base;
  auto rank = Allocate<int32_t>(static_cast<int32_t>(span + 1));
  auto by_rank = Allocate<int32_t>(static_cast<int32_t>(std::max<int64_t>(ranks, 1)));
  if (!rank || !by_rank) return;
  int64_t g = base;
  int32_t j = 0;
  for (int64_t i = 0; i < span; ++i) {
    const int64_t d = first + i;
    rank[i] = static_cast<int32_t>(g);
    const bool holiday = j < n && cal.Holiday(j) == d;
    j += holiday;
    if (cal.work_day[dates::WeekdayOf(static_cast<DayUnits>(d))] != 0 && !holiday) {
      by_rank[g - base] = static_cast<int32_t>(d);
      ++g;
    }
  }
  rank[span] = static_cast<int32_t>(g);
  if (g - base != ranks) return;
  m.rank_first = static_cast<int32_t>(first);
  m.span = static_cast<int32_t>(span);
  m.rank_base = static_cast<int32_t>(base);
  m.ranks = static_cast<int32_t>(ranks);
  m.rank = std::move(rank);
  m.by_rank = std::move(by_rank);
  m.ranked = true;
}

// G(day) on a calendar with rank tables.
inline int64_t RankOf(const MoveLevels& m, int64_t day) {
  const int64_t i = day - m.rank_first;
  if (m.rank && static_cast<uint64_t>(i) <= static_cast<uint64_t>(m.span)) return m.rank[i];
  return WorkingBefore(m, day) - (i < 0 ? 0 : m.holiday_count);
}

// The working day whose G is r (the (r + 1)-th working day counted from day 0).
inline int64_t DayOfRank(const MoveLevels& m, int64_t r) {
  const int64_t i = r - m.rank_base;
  if (static_cast<uint64_t>(i) < static_cast<uint64_t>(m.ranks)) return m.by_rank[i];
  return WorkingDayNumber(m, i < 0 ? r : r + m.holiday_count);
}

// The move by rank: the stepping's result is the working day of rank G(day) +
// offset (for a roll back, G(day + 1) - 1). False when the tables do not apply or
// the day found leaves the model, for the general moves to answer.
inline bool MoveByRank(const WorkCalendar& cal, const MoveLevels& m, int64_t day, int64_t offset,
                       DayUnits& result) {
  if (!m.ranked || !cal.ascending || m.holiday_count != cal.holiday_count) return false;
  if (day < kFirstDay || day > kLastDay) return false;
  const int64_t x = DayOfRank(m, RankOf(m, day) + offset);
  if (x < kFirstDay || x > kLastDay) return false;
  result = static_cast<DayUnits>(x);
  return true;
}

// G(day): the working weekdays below `day` less the holidays below it.
inline int64_t Level(const WorkCalendar& cal, const MoveLevels& m, int64_t day) {
  if (m.ranked) return RankOf(m, day);
  return WorkingBefore(m, day) - HolidaysBelow(cal, m, day);
}

}  // namespace

void BuildMoveLevels(const WorkCalendar& cal, MoveLevels& levels) {
  MoveLevels m;
  for (int wd = 0; wd < 7; ++wd) {
    m.before[wd] = static_cast<int8_t>(m.working);
    if (cal.work_day[wd] != 0) m.nth[m.working++] = static_cast<int8_t>(wd);
  }
  if (!cal.ascending || m.working == 0 || cal.work_days_per_week != m.working) return;
  const int32_t n = cal.holiday_count;
  m.holiday_count = n;
  if (n > 0) {
    m.rise = Allocate<int64_t>(n);
    m.fall = Allocate<int64_t>(n);
    m.rise_end = Allocate<int32_t>(n);
    m.fall_begin = Allocate<int32_t>(n);
    if (!m.rise || !m.fall || !m.rise_end || !m.fall_begin) return;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t h = cal.Holiday(j);
      m.rise[j] = WorkingBefore(m, h) - j;
      m.fall[j] = WorkingBefore(m, h + 1) - (j + 1);
    }
    m.rise_end[n - 1] = n;
    for (int32_t j = n - 2; j >= 0; --j) {
      m.rise_end[j] = m.rise[j + 1] >= m.rise[j] ? m.rise_end[j + 1] : j + 1;
    }
    m.fall_begin[0] = 0;
    for (int32_t j = 1; j < n; ++j) {
      m.fall_begin[j] = m.fall[j] >= m.fall[j - 1] ? m.fall_begin[j - 1] : j;
    }
  }
  BuildBuckets(
      m.days, [&cal](int32_t i) { return int64_t{cal.Holiday(i)}; }, n);
  if (n > 0 && m.rise_end[0] == n) {
    const int64_t* rise = m.rise.get();
    BuildBuckets(
        m.rises, [rise](int32_t i) { return rise[i]; }, n);
  }
  if (n > 0 && m.fall_begin[n - 1] == 0) {
    const int64_t* fall = m.fall.get();
    BuildBuckets(
        m.falls, [fall](int32_t i) { return fall[i]; }, n);
  }
  BuildRanks(cal, m);
  m.built = true;
  levels = std::move(m);
}

bool AddWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits day, int16_t count,
                     DayUnits& result) {
  if (count != INT16_MIN && MoveByRank(cal, levels, day, count, result)) return true;
  const Outcome o = Move(cal, levels, day, count, +1, result);
  return o == Outcome::kStep ? AddWorkDays(cal, day, count, result) : o == Outcome::kFound;
}

bool SubtractWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits day,
                          int16_t count, DayUnits& result) {
  if (count != INT16_MIN) {
    // A roll back from `day` is the last working day below day + 1.
    const bool moved = count == 0 ? MoveByRank(cal, levels, int64_t{day} + 1, -1, result)
                                  : MoveByRank(cal, levels, day, -int64_t{count}, result);
    if (moved) return true;
  }
  const Outcome o = Move(cal, levels, day, count, -1, result);
  return o == Outcome::kStep ? SubtractWorkDays(cal, day, count, result) : o == Outcome::kFound;
}

int16_t CountWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits from,
                          DayUnits to) {
  if (!levels.built || !cal.ascending || levels.holiday_count != cal.holiday_count)
    return CountWorkDays(cal, from, to);
  // Whole weeks of WorkDaysPerWeek plus the flags of the rest are W(to) - W(from)
  // here, and the walk over an ascending run subtracts exactly the holidays of
  // [from, to); reversed, the same difference negated.
  const int64_t total = Level(cal, levels, to) - Level(cal, levels, from);
  return static_cast<int16_t>(static_cast<uint16_t>(total));
}

}  // namespace tallycal::calendar
