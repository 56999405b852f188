// The two date numberings a host meets, in one copy: the Gregorian calendar that
// users' dates follow, and the library's (every year divisible by 4 but 1900 is a
// leap year, so it has 2100-02-29 and from 2100-03-01 on its dates differ).
#ifndef TALLYCAL_DATES_GREGORIAN_H
#define TALLYCAL_DATES_GREGORIAN_H

#include <cstdint>

namespace tallycal::dates {

// Gregorian: divisible by 4, and not by 100 unless by 400.
constexpr bool IsGregorianLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A Gregorian year-month-day: month 1 to 12, day within its month (any year).
bool IsGregorianDate(int year, int month, int day);

// The library's numbering has this day: year 1900 to 32767, month 1 to 12, day
// within the month (2100-02-29 yes, 1900-02-29 no).
bool IsLibraryDate(int year, int month, int day);

// The library's day number of a year-month-day that IsLibraryDate accepts.
int32_t UnitsOf(int year, int month, int day);

struct YearMonthDay {
  int year = 0, month = 0, day = 0;
};

// The library's year-month-day of a day number in [1900-01-01, 32767-12-31].
YearMonthDay DateOf(int32_t units);

// The day number of 1900-01-01, of 9999-12-31 (the last a 4-digit SQL text
// names) and of 32767-12-31, in the library's numbering.
inline constexpr int32_t kFirstUnits = -32766;
inline constexpr int32_t kLastSqlUnits = 2925757;
inline constexpr int32_t kLastUnits = 11241769;

}  // namespace tallycal::dates

#endif  // TALLYCAL_DATES_GREGORIAN_H
