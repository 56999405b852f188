#include "dates/day_units.h"

#include <algorithm>

namespace tallycal::dates {

namespace {

// Month and day of the month for each 0-based day of a year, common and leap.
struct DayOfYearTable {
  uint8_t month[2][366];
  uint8_t day[2][366];
};

constexpr DayOfYearTable MakeDayOfYearTable() {
  DayOfYearTable t{};
  for (int leap = 0; leap < 2; ++leap) {
    const int16_t year = leap ? 2000 : 2001;
    int r = 0;
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= MonthLength(year, m); ++d, ++r) {
        t.month[leap][r] = static_cast<uint8_t>(m);
        t.day[leap][r] = static_cast<uint8_t>(d);
      }
    }
    if (!leap) {  // never looked up: day 365 of a common year does not exist
      t.month[0][365] = 12;
      t.day[0][365] = 32;
    }
  }
  return t;
}

constexpr DayOfYearTable kDayOfYear = MakeDayOfYearTable();

}  // namespace

DayUnits DateRecToUnits(const DateRec& rec) {
  int32_t days = DaysBeforeYear(rec.Year);
  // The lengths of months 1 to Month - 1, none for a Month below 2; a Month past 12
  // (no caller passes one) counts the whole year.
  const int whole_months = rec.Month < 1 ? 0 : rec.Month > 13 ? 12 : rec.Month - 1;
  days += kDaysBeforeMonth[whole_months];
  if (whole_months >= 2 && IsLeapYear(rec.Year)) days += 1;
  days += static_cast<int32_t>(rec.Day) - 1;
  return days + kFirstDay;
}

DateRec UnitsToDateRec(DayUnits u) {
  DateRec rec;
  rec.DayOfWeek = static_cast<int16_t>(u % 7);  // truncated: sign of u
  if (u < kFirstDay) {
    // Before 1900-01-01 no month length applies. Month 13 writes no ART month
    // letters and "13" in SQL text, so nothing written from it reads back.
    rec.Year = 1900;
    rec.Month = 13;
    rec.Day = 0;
    return rec;
  }
  if (u > kLastDay) {
    // The year no longer fits 16 bits; a year search would wrap and, from
    // 11935380 on, never end. Hold at the last day of the model.
    rec.Year = 32767;
    rec.Month = 12;
    rec.Day = 31;
    return rec;
  }
  // The year search in closed form. Day n of the model (0 = 1900-01-01, a common
  // year) is followed from 1901 on by whole cycles of 1461 days: three common
  // years and a leap year. Equal to the search for every u of the model.
  const int32_t n = u - kFirstDay;  // [0, 11274535]
  int32_t years = 0, r = n;         // years after 1900; r: 0-based day of the year
  if (n >= 365) {
    const int32_t m = n - 365;
    const int32_t in_cycle = std::min((m % 1461) / 365, 3);
    years = 1 + 4 * (m / 1461) + in_cycle;
    r = m % 1461 - 365 * in_cycle;
  }
  const auto year = static_cast<int16_t>(1900 + years);
  // The month search, by table: the month whose days hold day r of the year.
  const int leap = IsLeapYear(year) ? 1 : 0;
  rec.Year = year;
  rec.Month = kDayOfYear.month[leap][r];
  rec.Day = kDayOfYear.day[leap][r];
  return rec;
}

}  // namespace tallycal::dates
