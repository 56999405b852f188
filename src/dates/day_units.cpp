#include "dates/day_units.h"

namespace tallycal::dates {

namespace {

// Days before 1 January of `year`, counted from 1900-01-01 (0 for 1900 and every
// year before it). y is Year - 1900 taken as 16-bit, as the record holds it: for a
// Year wrapped past 32767 the wrap of y brings the count back to the true year.
int32_t DaysBeforeYear(int16_t year) {
  const int32_t y = static_cast<int16_t>(year - 1900);  // [-32768, 32767]
  if (y <= 0) return 0;
  int32_t leaps = y / 4;                 // leap years from 1901 to Year
  if (year % 4 == 0) leaps -= 1;         // ... to Year - 1
  return 365 * y + leaps;                // [0, 11968264]
}

}  // namespace

DayUnits DateRecToUnits(const DateRec& rec) {
  int32_t days = DaysBeforeYear(rec.Year);
  // A Month past 12 (no caller passes one) counts the whole year.
  for (int m = 1; m < rec.Month && m <= 12; ++m) days += MonthLength(rec.Year, m);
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
    // The year no longer fits 16 bits; the search below would wrap and, from
    // 11935380 on, never end. Hold at the last day of the model.
    rec.Year = 32767;
    rec.Month = 12;
    rec.Day = 31;
    return rec;
  }
  const int32_t n = u - kFirstDay;  // [0, 11274535]
  int32_t e = 4 * n / 1461;         // whole years since 1900, or one fewer
  // The last year whose 1 January is on or before u (one or two rounds).
  int32_t j;
  do {
    ++e;
    j = DaysBeforeYear(static_cast<int16_t>(1900 + e)) + kFirstDay;
  } while (j <= u);
  --e;
  const int16_t year = static_cast<int16_t>(1900 + e);
  int32_t r = u - (DaysBeforeYear(year) + kFirstDay);  // [0, 365]
  int m = 1;
  while (r >= 0) {
    r -= MonthLength(year, m);
    ++m;
  }
  rec.Year = year;
  rec.Month = static_cast<int16_t>(m - 1);
  rec.Day = static_cast<int16_t>(r + MonthLength(year, m - 1) + 1);
  return rec;
}

}  // namespace tallycal::dates
