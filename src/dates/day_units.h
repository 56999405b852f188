// Day numbers and date records.
//
// DayUnits is a signed 32-bit count of days: 1900-01-01 is -32766 and 0 is
// 1989-09-17, a Sunday. The calendar behind it has the usual month lengths and
// treats every year divisible by 4 as a leap year except 1900, so 2100-02-29
// exists; from 2100-03-01 on the numbering runs one day ahead of the Gregorian
// count for each such year passed. The model covers 1900-01-01 (-32766) to
// 32767-12-31 (11241769), the last day whose year fits DateRec's 16-bit Year.
//
// DateRec holds seven signed 16-bit fields; the library builds only records with
// Hour, Minute and Second 0.
#ifndef TALLYCAL_DATES_DAY_UNITS_H
#define TALLYCAL_DATES_DAY_UNITS_H

#include <array>
#include <cstdint>

namespace tallycal::dates {

using DayUnits = int32_t;

inline constexpr DayUnits kFirstDay = -32766;   // 1900-01-01
inline constexpr DayUnits kLastDay = 11241769;  // 32767-12-31

struct DateRec {
  int16_t Year = 0;
  int16_t Month = 0;
  int16_t Day = 0;
  int16_t Hour = 0;
  int16_t Minute = 0;
  int16_t Second = 0;
  // The remainder of the DayUnits by 7 truncated toward zero: 0..6 from Sunday for
  // DayUnits >= 0, the weekday minus 7 (or 0 for a Sunday) below. Never read.
  int16_t DayOfWeek = 0;
};

// The weekday that the calendars index their flags by: 0 Sunday .. 6 Saturday,
// the remainder made non-negative (day -1 is a Saturday, day -7 a Sunday).
constexpr int WeekdayOf(DayUnits u) {
  int r = u % 7;  // [-6, 6], sign of u
  return r < 0 ? r + 7 : r;
}

// Days before 1 January of `year`, counted from 1900-01-01 (0 for 1900 and every
// year before it). y is Year - 1900 taken as 16-bit, as the record holds it: for a
// Year wrapped past 32767 the wrap of y brings the count back to the true year.
constexpr int32_t DaysBeforeYear(int16_t year) {
  const int32_t y = static_cast<int16_t>(year - 1900);  // [-32768, 32767]
  if (y <= 0) return 0;
  int32_t leaps = y / 4;          // leap years from 1901 to Year
  if (year % 4 == 0) leaps -= 1;  // ... to Year - 1
  return 365 * y + leaps;         // [0, 11968264]
}

// Days of month m of a common year (index m - 1); February has 29 in a leap year
// (MonthLength). The one table of the months: kDaysBeforeMonth and the text
// tables are made from it.
inline constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days in a common year before the first of month m + 1 (index m, 0..12).
inline constexpr std::array<int32_t, 13> kDaysBeforeMonth = [] {
  std::array<int32_t, 13> before{};
  for (int m = 0; m < 12; ++m) before[m + 1] = before[m] + kMonthLength[m];
  return before;
}();
static_assert(kDaysBeforeMonth[2] == 59 && kDaysBeforeMonth[12] == 365);

// Number of the record's Year/Month/Day; Hour..DayOfWeek are ignored.
// Domain: any Year, any Day; Month <= 12 (a Month below 1 counts as January).
// A Day outside its month runs on into the neighbouring months; years before
// 1900 count no whole years, so year Y < 1900 maps onto the same day of 1900
// (one day later from March on when Y is divisible by 4).
DayUnits DateRecToUnits(const DateRec& rec);

// DateRecToUnits of a record with Month 1..12: the form the text readers use on
// fields they have just read.
constexpr DayUnits UnitsOfDate(int16_t year, int month, int16_t day);

// The record of a day. For every u in [kFirstDay, kLastDay],
// DateRecToUnits(UnitsToDateRec(u)) == u. Outside the model, in constant time:
// below kFirstDay the record is 1900-13-00 (no text written from it parses back),
// above kLastDay it is 32767-12-31; DayOfWeek follows the usual rule on u.
DateRec UnitsToDateRec(DayUnits u);

// February has 29 days when the year is divisible by 4 (the remainder of the
// signed 16-bit division is 0, so negative multiples count) and is not 1900.
constexpr bool IsLeapYear(int16_t year) {
  return year % 4 == 0 && year != 1900;
}

constexpr int MonthLength(int16_t year, int month) {
  return month == 2 && IsLeapYear(year) ? 29 : kMonthLength[month - 1];
}

constexpr DayUnits UnitsOfDate(int16_t year, int month, int16_t day) {
  const int32_t days = DaysBeforeYear(year) + kDaysBeforeMonth[month - 1] +
                       (month >= 3 && IsLeapYear(year) ? 1 : 0) + day - 1;
  return days + kFirstDay;
}

}  // namespace tallycal::dates

#endif  // TALLYCAL_DATES_DAY_UNITS_H
