#include "calendar/arithmetic.h"

#include <gtest/gtest.h>

#include <vector>

#include "dates/sql_date.h"
#include "support/calendar_builder.h"

namespace tallycal::calendar {
namespace {

using testing::BuildCalendarFile;
using testing::CalendarLayout;

// The image stays alive for as long as the WorkCalendar that points into it.
struct Fixture {
  explicit Fixture(const CalendarLayout& layout) : image(BuildCalendarFile({layout})) {
    cal = MakeWorkCalendar(image.data(), ReadEntry(image.data(), 0));
  }
  std::vector<uint8_t> image;
  WorkCalendar cal;
};

// Monday to Friday with one holiday, Wednesday 1989-09-20 (day 3). Days used:
// -2 Fri 09-15, -1 Sat, 0 Sun, 1 Mon 09-18, ... 5 Fri, 6 Sat, 7 Sun, 8 Mon 09-25.
CalendarLayout Weekdays(std::vector<int32_t> holidays = {3}) {
  CalendarLayout s;
  s.code = "STD";
  s.holidays = std::move(holidays);
  return s;
}

DayUnits Add(const WorkCalendar& cal, DayUnits day, int16_t count) {
  DayUnits out = -99999;
  EXPECT_TRUE(AddWorkDays(cal, day, count, out)) << day << " + " << count;
  return out;
}
DayUnits Sub(const WorkCalendar& cal, DayUnits day, int16_t count) {
  DayUnits out = -99999;
  EXPECT_TRUE(SubtractWorkDays(cal, day, count, out)) << day << " - " << count;
  return out;
}

TEST(Arithmetic, CountWorkedExamples) {
  const Fixture f(Weekdays());
  struct Case {
    DayUnits from, to;
    int16_t count;
  } cases[] = {{1, 8, 4}, {8, 1, -4}, {1, 1, 0},  {2, 4, 1}, {3, 4, 0},
               {6, 8, 0}, {-1, 1, 0}, {1, 15, 9}, {0, 0, 0}, {3, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CountWorkDays(f.cal, c.from, c.to), c.count) << c.from << ".." << c.to;
    EXPECT_EQ(CountWorkDays(f.cal, c.to, c.from), static_cast<int16_t>(-c.count));
  }
  // A holiday equal to From is subtracted, one equal to To is not.
  EXPECT_EQ(CountWorkDays(f.cal, 3, 5), 1);
  EXPECT_EQ(CountWorkDays(f.cal, 2, 3), 1);
}

TEST(Arithmetic, RollWorkedExamples) {
  const Fixture f(Weekdays({3, 4}));  // a run of holidays after the weekend
  struct Case {
    DayUnits day, next, prev;
  } cases[] = {{3, 5, 2}, {4, 5, 2}, {5, 5, 5}, {6, 8, 5}, {7, 8, 5}, {-1, 1, -2}, {-7, -6, -9}};
  for (const Case& c : cases) {
    DayUnits next = 0, prev = 0;
    ASSERT_TRUE(NextWorkDay(f.cal, c.day, next));
    ASSERT_TRUE(PrevWorkDay(f.cal, c.day, prev));
    EXPECT_EQ(next, c.next) << c.day;
    EXPECT_EQ(prev, c.prev) << c.day;
  }
}

TEST(Arithmetic, AddAndSubtractWorkedExamples) {
  const Fixture f(Weekdays());
  struct Case {
    DayUnits day;
    int16_t count;
    DayUnits add, sub;  // AddWorkDays, SubtractWorkDays
  } cases[] = {
      {1, 1, 2, -2}, {2, 1, 4, 1},   {1, 3, 5, -4},   {5, 1, 8, 4}, {6, 1, 9, 5},
      {6, 0, 8, 5},  {8, 5, 15, -2}, {8, 1, 9, 5},    {4, 1, 5, 2}, {5, 2, 9, 2},
      {5, -1, 4, 8}, {1, -2, -3, 4}, {13, 0, 15, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.day << " by " << c.count);
    EXPECT_EQ(Add(f.cal, c.day, c.count), c.add);
    EXPECT_EQ(Sub(f.cal, c.day, c.count), c.sub);
    if (c.count != 0) {  // a negative count is the other direction
      EXPECT_EQ(Add(f.cal, c.day, static_cast<int16_t>(-c.count)), c.sub);
      EXPECT_EQ(Sub(f.cal, c.day, static_cast<int16_t>(-c.count)), c.add);
    }
  }
}

TEST(Arithmetic, HolidayOnANonWorkingWeekdayIsSubtractedAllTheSame) {
  const Fixture f(Weekdays({6}));  // Saturday 1989-09-23
  EXPECT_EQ(CountWorkDays(f.cal, 6, 8), -1);
  EXPECT_EQ(CountWorkDays(f.cal, 1, 8), 4);
  EXPECT_EQ(Add(f.cal, 1, 6), 10);
  const Fixture plain(Weekdays({}));
  EXPECT_EQ(Add(plain.cal, 1, 6), 9);
}

TEST(Arithmetic, CountsWrapAtSixteenBits) {
  const Fixture f(Weekdays({}));
  EXPECT_EQ(CountWorkDays(f.cal, 0, 73500), -13036);  // 52500
  EXPECT_EQ(CountWorkDaysExact(f.cal, 0, 73500), 52500);
  EXPECT_EQ(CountWorkDays(f.cal, 73500, 0), 13036);
}

TEST(Arithmetic, NegativeOrZeroHolidayCountMeansNone) {
  for (int16_t stored : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    CalendarLayout s = Weekdays({3});
    s.holiday_count = stored;
    const Fixture f(s);
    EXPECT_EQ(CountWorkDays(f.cal, 1, 8), 5);
    EXPECT_TRUE(IsWorkingDay(f.cal, 3));
  }
}

// Holidays on weekends can outnumber the working days of a span; the shortfall is
// then larger than the count asked for, which 16-bit arithmetic would wrap.
TEST(Arithmetic, StepsWithExactShortfall) {
  CalendarLayout s;
  s.code = "MON";
  s.week = "-M-----";
  for (DayUnits d = 1; s.holidays.size() < 16339; ++d) {
    if (dates::WeekdayOf(d) == 0 || dates::WeekdayOf(d) == 6) s.holidays.push_back(d);
  }
  const Fixture f(s);
  const DayUnits start = 1;  // 1989-09-18, a Monday
  const DayUnits end = Add(f.cal, start, 32767);
  EXPECT_EQ(std::string(dates::FormatSqlDate(end).View()), "2930-10-30");
  EXPECT_EQ(CountWorkDaysExact(f.cal, start, end), 32767);
}

// Calendars on which the stepping or rolling would never end: the call fails.
TEST(Arithmetic, MovesThatWouldNeverEndFail) {
  struct Case {
    const char* what;
    CalendarLayout layout;
    int16_t count;
  } cases[] = {
      {"no working weekday",
       [] {
         CalendarLayout s;
         s.week = "-------";
         return s;
       }(),
       0},
      {"WorkDaysPerWeek 0",
       [] {
         CalendarLayout s;
         s.work_days_per_week = 0;
         return s;
       }(),
       7},
      {"WorkDaysPerWeek 0, before the holidays",
       [] {
         CalendarLayout s;
         s.work_days_per_week = 0;
         s.holidays = {5000};
         return s;
       }(),
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fixture f(c.layout);
    DayUnits out = 12345;
    EXPECT_FALSE(AddWorkDays(f.cal, 1, c.count, out));
    EXPECT_FALSE(SubtractWorkDays(f.cal, 1, c.count, out));
    EXPECT_EQ(out, 12345);
  }
  // Where the stepping ends on a mismatched calendar, the result is as computed.
  CalendarLayout six;
  six.work_days_per_week = 6;  // flags say 5
  const Fixture f(six);
  EXPECT_EQ(Add(f.cal, 1, 3), 4);
}

TEST(Arithmetic, MovesOutsideTheModelFail) {
  const Fixture f(Weekdays({}));
  DayUnits out = 0;
  EXPECT_FALSE(AddWorkDays(f.cal, 1, INT16_MIN, out));
  EXPECT_FALSE(SubtractWorkDays(f.cal, 1, INT16_MIN, out));
  EXPECT_FALSE(SubtractWorkDays(f.cal, dates::kFirstDay + 1, 5, out));  // before 1900-01-01
  EXPECT_FALSE(AddWorkDays(f.cal, dates::kLastDay - 3, 5, out));
  EXPECT_TRUE(AddWorkDays(f.cal, 2925757, 5, out));  // into year 10000 is fine
  EXPECT_EQ(std::string(dates::FormatSqlDate(out).View()), "****-01-07");
}

}  // namespace
}  // namespace tallycal::calendar
