#include "dates/gregorian.h"

#include "dates/day_units.h"

namespace tallycal::dates {

static_assert(kFirstUnits == kFirstDay && kLastUnits == kLastDay);
static_assert(kLastSqlUnits == UnitsOfDate(9999, 12, 31));

bool IsGregorianDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= (month == 2 && IsGregorianLeapYear(year) ? 29 : kMonthLength[month - 1]);
}

bool IsLibraryDate(int year, int month, int day) {
  if (year < 1900 || year > 32767 || month < 1 || month > 12 || day < 1) return false;
  return day <= MonthLength(static_cast<int16_t>(year), month);
}

int32_t UnitsOf(int year, int month, int day) {
  DateRec rec;
  rec.Year = static_cast<int16_t>(year);
  rec.Month = static_cast<int16_t>(month);
  rec.Day = static_cast<int16_t>(day);
  return DateRecToUnits(rec);
}

YearMonthDay DateOf(int32_t units) {
  const DateRec rec = UnitsToDateRec(units);
  return {rec.Year, rec.Month, rec.Day};
}

}  // namespace tallycal::dates
