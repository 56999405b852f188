#include "engine/gregorian.h"

#include "dates/day_units.h"

namespace tallycal::engine {

static_assert(kFirstUnits == dates::kFirstDay && kLastUnits == dates::kLastDay);
static_assert(kLastSqlUnits == dates::UnitsOfDate(9999, 12, 31));

bool IsGregorianDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= (month == 2 && IsGregorianLeapYear(year) ? 29 : kLengths[month - 1]);
}

bool IsLibraryDate(int year, int month, int day) {
  if (year < 1900 || year > 32767 || month < 1 || month > 12 || day < 1) return false;
  return day <= dates::MonthLength(static_cast<int16_t>(year), month);
}

int32_t UnitsOf(int year, int month, int day) {
  dates::DateRec rec;
  rec.Year = static_cast<int16_t>(year);
  rec.Month = static_cast<int16_t>(month);
  rec.Day = static_cast<int16_t>(day);
  return dates::DateRecToUnits(rec);
}

YearMonthDay DateOf(int32_t units) {
  const dates::DateRec rec = dates::UnitsToDateRec(units);
  return {rec.Year, rec.Month, rec.Day};
}

}  // namespace tallycal::engine
