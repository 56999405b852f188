#include "dates/day_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace tallycal::dates {
namespace {

DateRec Rec(int y, int m, int d) {
  DateRec r;
  r.Year = static_cast<int16_t>(y);
  r.Month = static_cast<int16_t>(m);
  r.Day = static_cast<int16_t>(d);
  return r;
}

TEST(DayUnits, WorkedExamples) {
  struct Case {
    int y, m, d;
    DayUnits units;
    int day_of_week;
  } cases[] = {
      {1900, 1, 1, -32766, -6},  {1900, 3, 1, -32707, -3},   {1900, 12, 31, -32402, -6},
      {1904, 2, 29, -31247, -6}, {1989, 9, 16, -1, -1},      {1989, 9, 17, 0, 0},
      {1999, 12, 31, 3757, 5},   {2000, 2, 29, 3817, 2},     {2023, 12, 31, 12523, 0},
      {2024, 1, 1, 12524, 1},    {2024, 2, 5, 12559, 1},     {2024, 12, 31, 12889, 2},
      {2025, 1, 1, 12890, 3},    {2079, 6, 4, 32767, 0},     {2079, 6, 5, 32768, 1},
      {2079, 6, 6, 32769, 2},    {2099, 12, 31, 40282, 4},   {2100, 2, 29, 40342, 1},
      {2100, 3, 1, 40343, 2},    {9999, 12, 31, 2925757, 2}, {32767, 12, 31, 11241769, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(DateRecToUnits(Rec(c.y, c.m, c.d)), c.units);
    const DateRec r = UnitsToDateRec(c.units);
    EXPECT_EQ(r.Year, c.y);
    EXPECT_EQ(r.Month, c.m);
    EXPECT_EQ(r.Day, c.d);
    EXPECT_EQ(r.Hour, 0);
    EXPECT_EQ(r.Minute, 0);
    EXPECT_EQ(r.Second, 0);
    EXPECT_EQ(r.DayOfWeek, c.day_of_week);
  }
}

TEST(DayUnits, RecordsThatAreNotDates) {
  struct Case {
    int y, m, d;
    DayUnits units;
  } cases[] = {
      {1900, 2, 29, -32707}, {2024, 2, 30, 12584}, {2024, 1, 32, 12555},  {2024, 3, 0, 12583},
      {2024, 2, -1, 12553},  {2024, 0, 15, 12538}, {2024, -5, 15, 12538}, {1899, 12, 31, -32402},
      {1896, 3, 1, -32706},  {1900, 1, 0, -32767}, {-999, 1, 1, -32766},  {0, 3, 1, -32706},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(DateRecToUnits(Rec(c.y, c.m, c.d)), c.units);
  }
  DateRec noisy = Rec(2024, 2, 5);
  noisy.Hour = 99;
  noisy.Minute = -1;
  noisy.Second = 7;
  noisy.DayOfWeek = 3;
  EXPECT_EQ(DateRecToUnits(noisy), 12559);
}

// Every day of the model: consecutive numbers are consecutive dates, each record
// converts back to its number, and DayOfWeek keeps the sign of the number.
TEST(DayUnits, ExhaustiveRoundTrip) {
  DateRec prev = UnitsToDateRec(kFirstDay);
  ASSERT_EQ(DateRecToUnits(prev), kFirstDay);
  for (DayUnits u = kFirstDay + 1; u <= kLastDay; ++u) {
    const DateRec r = UnitsToDateRec(u);
    const bool next_day = r.Year == prev.Year && r.Month == prev.Month && r.Day == prev.Day + 1;
    const bool next_month = r.Year == prev.Year && r.Month == prev.Month + 1 && r.Day == 1 &&
                            prev.Day == MonthLength(prev.Year, prev.Month);
    const bool next_year =
        r.Year == prev.Year + 1 && r.Month == 1 && r.Day == 1 && prev.Month == 12 && prev.Day == 31;
    if (!(next_day || next_month || next_year) || DateRecToUnits(r) != u || r.DayOfWeek != u % 7) {
      FAIL() << "at " << u << ": " << r.Year << "-" << r.Month << "-" << r.Day;
    }
    prev = r;
  }
}

TEST(DayUnits, OutsideTheModelInConstantTime) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 200000; ++i) {
    const int32_t u = i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : any(rng);
    const DateRec r = UnitsToDateRec(u);
    if (u < kFirstDay) {
      ASSERT_EQ(r.Year, 1900);
      ASSERT_EQ(r.Month, 13);
      ASSERT_EQ(r.Day, 0);
    } else if (u > kLastDay) {
      ASSERT_EQ(r.Year, 32767);
      ASSERT_EQ(r.Month, 12);
      ASSERT_EQ(r.Day, 31);
    }
    ASSERT_EQ(r.DayOfWeek, u % 7);
  }
  EXPECT_EQ(UnitsToDateRec(kFirstDay - 1).Month, 13);
  EXPECT_EQ(UnitsToDateRec(kLastDay + 1).Year, 32767);
  EXPECT_EQ(UnitsToDateRec(11935380).Day, 31);  // where the unbounded search would never end
}

TEST(DayUnits, WeekdayIsTheRemainderMadeNonNegative) {
  struct Case {
    DayUnits u;
    int weekday;
  } cases[] = {{0, 0},  {1, 1},  {6, 6},      {7, 0},         {-1, 6},       {-6, 1},
               {-7, 0}, {-8, 6}, {-32766, 1}, {INT32_MIN, 5}, {INT32_MAX, 1}};
  for (const Case& c : cases) EXPECT_EQ(WeekdayOf(c.u), c.weekday) << c.u;
}

}  // namespace
}  // namespace tallycal::dates
