// The literal reference models of the date conversions: the year and month
// searches of UnitsToDateRec, the month-length sum of DateRecToUnits, the field
// reads and the check by conversion back of the SQL text, and the ART text built
// and compared through ShortText. The equivalence tests and the date readers'
// fuzz target hold the library's fast forms against them.
#ifndef TALLYCAL_TESTS_DATES_LITERAL_DATES_H
#define TALLYCAL_TESTS_DATES_LITERAL_DATES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "literal_text.h"
#include "text/short_text.h"

namespace tallycal::dates {

namespace literal {

using namespace literal_text;
using text::ShortText;

inline int32_t DaysBeforeYear(int16_t year) {
  const int32_t y = static_cast<int16_t>(year - 1900);
  if (y <= 0) return 0;
  int32_t leaps = y / 4;
  if (year % 4 == 0) leaps -= 1;
  return 365 * y + leaps;
}

inline DayUnits DateRecToUnits(const DateRec& rec) {
  int32_t days = DaysBeforeYear(rec.Year);
  for (int m = 1; m < rec.Month && m <= 12; ++m) days += MonthLength(rec.Year, m);
  return days + rec.Day - 1 + kFirstDay;
}

inline DateRec UnitsToDateRec(DayUnits u) {
  DateRec rec;
  rec.DayOfWeek = static_cast<int16_t>(u % 7);
  if (u < kFirstDay) {
    rec.Year = 1900, rec.Month = 13, rec.Day = 0;
    return rec;
  }
  if (u > kLastDay) {
    rec.Year = 32767, rec.Month = 12, rec.Day = 31;
    return rec;
  }
  int32_t e = 4 * (u - kFirstDay) / 1461, j;
  do {
    ++e;
    j = DaysBeforeYear(static_cast<int16_t>(1900 + e)) + kFirstDay;
  } while (j <= u);
  const auto year = static_cast<int16_t>(1900 + e - 1);
  int32_t r = u - (DaysBeforeYear(year) + kFirstDay);
  int m = 1;
  while (r >= 0) r -= MonthLength(year, m++);
  rec.Year = year;
  rec.Month = static_cast<int16_t>(m - 1);
  rec.Day = static_cast<int16_t>(r + MonthLength(year, m - 1) + 1);
  return rec;
}

inline bool ParseSqlDate(const ShortText& text, DayUnits& units) {
  DateRec d;
  d.Year = static_cast<int16_t>(ParseIntOrZero(Substring(text, 1, 4).View()));
  d.Month = static_cast<int16_t>(ParseIntOrZero(Substring(text, 6, 2).View()));
  if (d.Month < 1 || d.Month > 12) return false;
  d.Day = static_cast<int16_t>(ParseIntOrZero(Substring(text, 9, 2).View()));
  units = literal::DateRecToUnits(d);
  const DateRec back = literal::UnitsToDateRec(units);
  return back.Year == d.Year && back.Month == d.Month && back.Day == d.Day;
}

inline ShortText FormatSqlDate(DayUnits u) {
  const DateRec r = literal::UnitsToDateRec(u);
  ShortText s(31);
  s = FormatZeroPadded(r.Year, 4);
  AppendChar(s, '-');
  AppendText(s, FormatZeroPadded(r.Month, 2));
  AppendChar(s, '-');
  AppendText(s, FormatZeroPadded(r.Day, 2));
  return s;
}

inline constexpr std::string_view kMonthTable = "JanFebMarAprMayJunJulAugSepOctNovDec";

inline void AppendRightAligned(ShortText& out, int16_t value, int width) {
  const std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.Append(' ');
  out.Append(digits);
}

inline ShortText FormatArtDate(const DateRec& d) {
  ShortText out;
  AppendRightAligned(out, d.Day, 2);
  out.Append('-');
  out.Append(Substring(ShortText::Of(kMonthTable), 3 * d.Month - 2, 3).View());
  out.Append('-');
  ShortText year;
  AppendRightAligned(year, d.Year, 4);
  year.Delete(1, 2);
  out.Append(year.View());
  return out;
}

inline bool ParseArtDate(ShortText text, DateRec& d) {
  ShortText s = ShortText::Of(text.View());
  if (s.Length() == 8 || s.Length() == 10) s.Insert("0", 1);
  if (s.Length() != 9 && s.Length() != 11) return false;
  if (s.At(3) != '-' || s.At(7) != '-') return false;
  d.Day = static_cast<int16_t>(ParseIntOrZero(Substring(s, 1, 2).View()));
  const int32_t y = ParseIntOrZero(Substring(s, 8, s.Length() - 7).View());
  ShortText tail;
  if (s.Length() == 9) {
    d.Year = static_cast<int16_t>(y <= 39 ? y + 2000 : y + 1900);
    tail = Substring(s, 8, 2);
  } else {
    d.Year = static_cast<int16_t>(y);
    tail = Substring(s, 10, 2);
  }
  char abbrev[3] = {static_cast<char>(s.At(4) & ~0x20), static_cast<char>(s.At(5) | 0x20),
                    static_cast<char>(s.At(6) | 0x20)};
  const std::string_view a(abbrev, 3);
  d.Month = static_cast<int16_t>((ShortText::Of(kMonthTable).Search(a) + 2) / 3);
  d.Hour = d.Minute = d.Second = 0;
  const DayUnits u = literal::DateRecToUnits(d);
  d.DayOfWeek = static_cast<int16_t>(WeekdayOf(u));
  ShortText rebuilt = Substring(s, 1, 2);
  rebuilt.Append('-');
  rebuilt.Append(a);
  rebuilt.Append('-');
  rebuilt.Append(tail.View());
  if (rebuilt.At(1) == '0') rebuilt.Set(1, ' ');
  return rebuilt == literal::FormatArtDate(literal::UnitsToDateRec(u));
}

}  // namespace literal

}  // namespace tallycal::dates

#endif  // TALLYCAL_TESTS_DATES_LITERAL_DATES_H
