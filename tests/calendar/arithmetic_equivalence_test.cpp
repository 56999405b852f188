// The working-day arithmetic against a literal reference: the holiday walks in
// list order, the linear holiday search per day while rolling, the stepping with
// a recount per step. Random calendars, ascending or not, with duplicates,
// holidays on weekends and stored counts of 0 or below; random intervals and
// counts. Results must agree exactly, successes and failures alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "calendar/arithmetic.h"
#include "calendar/file_format.h"
#include "support/calendar_builder.h"

namespace tallycal::calendar {
namespace {

using dates::kFirstDay;
using dates::kLastDay;
using testing::BuildCalendarFile;
using testing::CalendarLayout;

namespace literal {

struct Cal {
  uint16_t work_days_per_week = 0;
  uint8_t work_day[7] = {};
  std::vector<int32_t> holidays;  // in list order; empty for a stored count <= 0
};

Cal FromImage(const std::vector<uint8_t>& image, CalendarIndex index) {
  const CalendarEntry e = ReadEntry(image.data(), index);
  Cal c;
  c.work_days_per_week = e.work_days_per_week;
  std::copy(e.work_day, e.work_day + 7, c.work_day);
  for (int32_t i = 0; i < e.holiday_count; ++i)
    c.holidays.push_back(HolidayElement(image.data(), uint32_t{e.first_holiday} + i));
  return c;
}

int64_t Count(const Cal& cal, DayUnits from, DayUnits to) {
  bool negate = false;
  if (from > to) {
    std::swap(from, to);
    negate = true;
  }
  const int64_t span = int64_t{to} - from;
  int64_t total = int64_t{cal.work_days_per_week} * (span / 7);
  for (int i = 0, wd = dates::WeekdayOf(from); i < span % 7; ++i, wd = (wd + 1) % 7)
    total += cal.work_day[wd] != 0;
  size_t i = 0;
  const size_t n = cal.holidays.size();
  while (i < n && cal.holidays[i] < from) ++i;
  while (i < n && cal.holidays[i] < to) {
    --total;
    ++i;
  }
  return negate ? -total : total;
}

bool AnyWorkingWeekday(const Cal& cal) {
  return std::any_of(cal.work_day, cal.work_day + 7, [](uint8_t f) { return f != 0; });
}

bool IsWorking(const Cal& cal, DayUnits day) {
  if (cal.work_day[dates::WeekdayOf(day)] == 0) return false;
  for (int32_t h : cal.holidays)
    if (h == day) return false;
  return true;
}

bool Roll(const Cal& cal, int64_t day, int direction, DayUnits& result) {
  if (!AnyWorkingWeekday(cal)) return false;
  for (; day >= kFirstDay && day <= kLastDay; day += direction) {
    if (IsWorking(cal, static_cast<DayUnits>(day))) {
      result = static_cast<DayUnits>(day);
      return true;
    }
  }
  return false;
}

// Forward (direction +1) or backward stepping, step by step with no cap on the
// steps, ended by a target past the model in the direction of travel or by seven
// steps finding nothing beyond the holidays (the state has come round again).
bool Step(const Cal& cal, int64_t day, int64_t n, int direction, int64_t& result) {
  int repeats = 0;
  for (;;) {
    const int64_t target = day + direction * n;
    if (direction > 0 ? target > kLastDay : target < kFirstDay) return false;
    const int64_t got = Count(cal, static_cast<DayUnits>(day), static_cast<DayUnits>(target));
    if (direction > 0 ? got >= n : -n >= got) {
      result = target;
      return true;
    }
    if (got == 0) {
      bool beyond = true;
      for (int32_t h : cal.holidays) beyond = beyond && (direction > 0 ? day > h : day <= h);
      repeats = beyond ? repeats + 1 : 0;
      if (repeats >= 7) return false;
    } else {
      repeats = 0;
    }
    n -= direction * got;
    day = target;
  }
}

bool Move(const Cal& cal, DayUnits day, int16_t count, int direction, DayUnits& result) {
  if (count == INT16_MIN) return false;
  if (count < 0) {
    count = static_cast<int16_t>(-count);
    direction = -direction;
  }
  if (!AnyWorkingWeekday(cal)) return false;
  int64_t stepped = 0;
  return Step(cal, day, count, direction, stepped) && Roll(cal, stepped, direction, result);
}

}  // namespace literal

enum class Order { kAscending, kWithDuplicates, kShuffled, kOneSwap, kDescending };

// A random calendar layout: holidays in [base, base + spread), in the given order.
CalendarLayout RandomLayout(std::mt19937& rng, Order order, int holidays, int32_t base,
                            int spread) {
  CalendarLayout s;
  s.code = "C" + std::to_string(rng() % 1000);
  s.week.assign(7, '-');
  const int mode = static_cast<int>(rng() % 8);
  for (int d = 0; d < 7; ++d) {
    if (mode == 0) break;  // no working weekday
    if (mode == 1 ? (d >= 1 && d <= 5) : (rng() % 3 != 0)) s.week[d] = 'W';
  }
  if (rng() % 4 == 0) s.work_days_per_week = static_cast<uint16_t>(rng() % 8);  // as stored
  std::uniform_int_distribution<int32_t> day(base, base + spread - 1);
  for (int i = 0; i < holidays; ++i) s.holidays.push_back(day(rng));
  switch (order) {
    case Order::kAscending:
      std::sort(s.holidays.begin(), s.holidays.end());
      s.holidays.erase(std::unique(s.holidays.begin(), s.holidays.end()), s.holidays.end());
      break;
    case Order::kWithDuplicates:
      for (int i = 0; i + 1 < holidays; i += 3) s.holidays[i + 1] = s.holidays[i];
      std::sort(s.holidays.begin(), s.holidays.end());
      break;
    case Order::kShuffled:
      break;
    case Order::kOneSwap:
      std::sort(s.holidays.begin(), s.holidays.end());
      if (holidays >= 2) {
        const size_t i = rng() % (holidays - 1);
        std::swap(s.holidays[i], s.holidays[i + 1]);
      }
      break;
    case Order::kDescending:
      std::sort(s.holidays.rbegin(), s.holidays.rend());
      break;
  }
  if (rng() % 10 == 0) s.holiday_count = static_cast<int16_t>(-static_cast<int>(rng() % 3));
  return s;
}

void ExpectSame(const WorkCalendar& cal, const literal::Cal& ref, std::mt19937& rng, int32_t base,
                int spread, int queries) {
  std::uniform_int_distribution<int32_t> day(base - 60, base + spread + 60);
  std::uniform_int_distribution<int> count(-400, 400);
  for (int q = 0; q < queries; ++q) {
    const DayUnits a = day(rng), b = day(rng);
    ASSERT_EQ(CountWorkDaysExact(cal, a, b), literal::Count(ref, a, b)) << a << ".." << b;
    ASSERT_EQ(CountWorkDays(cal, a, b), static_cast<int16_t>(literal::Count(ref, a, b)));
    ASSERT_EQ(IsWorkingDay(cal, a), literal::IsWorking(ref, a)) << a;

    DayUnits got = -1, want = -1;
    ASSERT_EQ(NextWorkDay(cal, a, got), literal::Roll(ref, a, +1, want)) << a;
    ASSERT_EQ(got, want);
    got = want = -1;
    ASSERT_EQ(PrevWorkDay(cal, a, got), literal::Roll(ref, a, -1, want)) << a;
    ASSERT_EQ(got, want);

    const int16_t n = q % 50 == 0 ? static_cast<int16_t>(rng()) : static_cast<int16_t>(count(rng));
    got = want = -1;
    ASSERT_EQ(AddWorkDays(cal, a, n, got), literal::Move(ref, a, n, +1, want)) << a << " + " << n;
    ASSERT_EQ(got, want) << a << " + " << n;
    got = want = -1;
    ASSERT_EQ(SubtractWorkDays(cal, a, n, got), literal::Move(ref, a, n, -1, want))
        << a << " - " << n;
    ASSERT_EQ(got, want) << a << " - " << n;
  }
}

TEST(ArithmeticEquivalence, RandomCalendarsAgreeWithTheLiteralWalks) {
  std::mt19937 rng(20240205);
  const Order orders[] = {Order::kAscending, Order::kWithDuplicates, Order::kShuffled,
                          Order::kOneSwap, Order::kDescending};
  for (int round = 0; round < 60; ++round) {
    // Several calendars in one file, sharing one index as a loaded image does.
    std::vector<CalendarLayout> layouts;
    const int32_t base = round % 3 == 0 ? kFirstDay : round % 3 == 1 ? 12000 : kLastDay - 900;
    const int spread = 300 + static_cast<int>(rng() % 600);
    for (int c = 0; c < 4; ++c) {
      const int holidays = c == 0 ? 0 : static_cast<int>(rng() % 120);
      layouts.push_back(RandomLayout(rng, orders[(round + c) % 5], holidays, base, spread));
    }
    const std::vector<uint8_t> image = BuildCalendarFile(layouts);
    const auto derived = BuildImageIndex(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(derived, nullptr);
    for (CalendarIndex i = 0; i < 4; ++i) {
      const CalendarEntry entry = ReadEntry(image.data(), i);
      ASSERT_TRUE(HolidayRunInside(entry, static_cast<uint32_t>(image.size())));
      const literal::Cal ref = literal::FromImage(image, i);
      ExpectSame(MakeWorkCalendar(image.data(), entry, *derived, i), ref, rng, base, spread, 40);
      ExpectSame(MakeWorkCalendar(image.data(), entry), ref, rng, base, spread, 40);
      // The calendar that the index keeps for the working-day calls.
      ExpectSame(derived->calendars[i], ref, rng, base, spread, 40);
    }
  }
}

TEST(ArithmeticEquivalence, TheImageIndexMarksEachAscendingRun) {
  std::mt19937 rng(7);
  std::vector<CalendarLayout> layouts = {RandomLayout(rng, Order::kAscending, 200, 12000, 700),
                                         RandomLayout(rng, Order::kShuffled, 200, 12000, 700),
                                         RandomLayout(rng, Order::kWithDuplicates, 50, 12000, 700),
                                         {.code = "ONE", .holidays = {12100}},
                                         {.code = "OUT", .holidays = {12100, 12200}}};
  layouts.back().first_holiday = 60000;  // a run outside the image
  const std::vector<uint8_t> image = BuildCalendarFile(layouts);
  const auto derived = BuildImageIndex(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_NE(derived, nullptr);
  for (CalendarIndex i = 0; i < 8; ++i) {
    SCOPED_TRACE(int{i});
    bool want = true;  // no run, one holiday, or a non-decreasing run
    if (i == 4) {
      want = false;  // outside the image
    } else if (i < layouts.size()) {
      const CalendarLayout& l = layouts[i];
      want = (l.holiday_count.has_value() && *l.holiday_count <= 1) ||
             std::is_sorted(l.holidays.begin(), l.holidays.end());
    }
    EXPECT_EQ(derived->ascending[i], want);
    const CalendarEntry entry = ReadEntry(image.data(), i);
    const WorkCalendar cal = MakeWorkCalendar(image.data(), entry, *derived, i);
    EXPECT_EQ(cal.ascending, want);
    if (i != 4) ExpectSame(cal, literal::FromImage(image, i), rng, 12000, 700, 30);
  }
  // Without the index every walk is done in list order.
  EXPECT_FALSE(MakeWorkCalendar(image.data(), ReadEntry(image.data(), 0)).ascending);
}

// Shapes that the searches must get right: long runs of consecutive holidays
// (rolls and moves across them), holidays only on non-working weekdays (steps
// that lose ground), weekly parts that disagree with the flags (stepping), runs
// out of order, and days at both ends of the model.
TEST(ArithmeticEquivalence, DenseRunsOddWeeksAndTheModelsEnds) {
  struct Shape {
    const char* week;
    int work_days_per_week;  // -1: as the flags say
    int32_t base;
    int length;  // holidays base, base + step, ... (length of them)
    int step;
    Order order;
  };
  const Shape shapes[] = {
      {"-WWWWW-", -1, 12000, 400, 1, Order::kAscending},
      {"-WWWWW-", -1, 12000, 400, 1, Order::kShuffled},
      {"-WWWWW-", -1, 12000, 300, 7, Order::kOneSwap},     // every Sunday
      {"-WWWWW-", -1, 12006, 300, 7, Order::kDescending},  // every Saturday
      {"-W-----", 0, 12000, 200, 3, Order::kOneSwap},
      {"-W-----", 0, kLastDay - 600, 150, 4, Order::kShuffled},
      {"WWWWWWW", 3, 12000, 250, 2, Order::kAscending},
      {"--W-W--", 9, kFirstDay, 300, 2, Order::kWithDuplicates},
      {"-WWWWW-", -1, kFirstDay, 500, 1, Order::kShuffled},
      {"W------", -1, kLastDay - 800, 700, 1, Order::kOneSwap},
      {"-WWWWW-", 5, kLastDay - 400, 400, 1, Order::kAscending},
      // Holidays past either end of the model.
      {"-WWWWW-", -1, kLastDay - 150, 300, 1, Order::kOneSwap},
      {"WW-W-WW", -1, kFirstDay - 150, 300, 1, Order::kShuffled},
  };
  std::mt19937 rng(4242);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.week);
    CalendarLayout layout;
    layout.code = "S";
    layout.week = shape.week;
    if (shape.work_days_per_week >= 0)
      layout.work_days_per_week = static_cast<uint16_t>(shape.work_days_per_week);
    for (int i = 0; i < shape.length; ++i) layout.holidays.push_back(shape.base + i * shape.step);
    if (shape.order == Order::kShuffled) {
      std::shuffle(layout.holidays.begin(), layout.holidays.end(), rng);
    } else if (shape.order == Order::kOneSwap) {
      std::swap(layout.holidays[10], layout.holidays[shape.length - 3]);
    } else if (shape.order == Order::kDescending) {
      std::reverse(layout.holidays.begin(), layout.holidays.end());
    } else if (shape.order == Order::kWithDuplicates) {
      for (int i = 0; i + 1 < shape.length; i += 4) layout.holidays[i + 1] = layout.holidays[i];
    }
    const std::vector<uint8_t> image = BuildCalendarFile({layout});
    const auto derived = BuildImageIndex(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(derived, nullptr);
    const CalendarEntry entry = ReadEntry(image.data(), 0);
    const literal::Cal ref = literal::FromImage(image, 0);
    const int spread = shape.length * shape.step;
    ExpectSame(MakeWorkCalendar(image.data(), entry, *derived, 0), ref, rng, shape.base, spread,
               300);
    ExpectSame(MakeWorkCalendar(image.data(), entry), ref, rng, shape.base, spread, 60);
  }
}

TEST(ArithmeticEquivalence, LongRunsAndLargeCounts) {
  // A full-size ascending run on working weekdays, as loaded calendars usually are,
  // and the same run shuffled: counts up to 32767 and spans of a century.
  std::mt19937 rng(99);
  CalendarLayout s;
  s.code = "BIG";
  for (int32_t d = -30000; s.holidays.size() < 4000; d += 1 + static_cast<int32_t>(rng() % 9))
    if (dates::WeekdayOf(d) != 0 && dates::WeekdayOf(d) != 6) s.holidays.push_back(d);
  CalendarLayout shuffled = s;
  std::shuffle(shuffled.holidays.begin(), shuffled.holidays.end(), rng);
  for (const CalendarLayout& layout : {s, shuffled}) {
    const std::vector<uint8_t> image = BuildCalendarFile({layout});
    const auto derived = BuildImageIndex(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(derived, nullptr);
    const WorkCalendar cal =
        MakeWorkCalendar(image.data(), ReadEntry(image.data(), 0), *derived, 0);
    const literal::Cal ref = literal::FromImage(image, 0);
    std::uniform_int_distribution<int32_t> day(-31000, 20000);
    for (int q = 0; q < 40; ++q) {
      const DayUnits a = day(rng), b = day(rng);
      ASSERT_EQ(CountWorkDaysExact(cal, a, b), literal::Count(ref, a, b));
      const auto n = static_cast<int16_t>(rng());
      DayUnits got = -1, want = -1;
      ASSERT_EQ(AddWorkDays(cal, a, n, got), literal::Move(ref, a, n, +1, want)) << a << " " << n;
      ASSERT_EQ(got, want);
      got = want = -1;
      ASSERT_EQ(SubtractWorkDays(cal, a, n, got), literal::Move(ref, a, n, -1, want));
      ASSERT_EQ(got, want);
    }
  }
}

}  // namespace
}  // namespace tallycal::calendar
