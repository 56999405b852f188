// SQL date text, "YYYY-MM-DD", and the number rule that its fields are read by
// (the ART date text uses the same rule).
//
// Written form: exactly 10 characters for every day of the model; the year is
// four digits up to 9999 and "****" from 10000 on.
// Read form: three fields at fixed positions (1-4, 6-7, 9-10), each read by
// ParseIntOrZero; positions 5 and 8 and anything after 10 are never looked at. A
// text is a date only when its fields convert back to themselves, which accepts
// exactly 1900-01-01 to 9999-12-31.
#ifndef TALLYCAL_DATES_SQL_DATE_H
#define TALLYCAL_DATES_SQL_DATE_H

#include <cstdint>

#include "dates/day_units.h"
#include "text/short_text.h"

namespace tallycal::dates {

// The number rule: leading blanks (0x20 only), an optional "+" or "-", then one
// or more decimal digits or "$" and one or more hex digits (either case), and
// nothing after. Anything else, a decimal value above 2147483647, or a hex value
// needing more than 32 bits, gives 0. A hex value with its top bit set is negative.
// Examples: "  12", "+12", "00012" -> 12; "-$1F" -> -31; "12 ", "1a", "0x1",
// "$", "-", "$-1", "" -> 0.
int32_t ParseIntOrZero(std::string_view text);

// Reads an SQL date text. On a month field that is not 1..12 returns false with
// `units` untouched; otherwise `units` receives DateRecToUnits of the fields as
// read, before the check, so a false result may still have written it
// ("2024-02-30" writes the number of 2024-03-01).
bool ParseSqlDate(const text::ShortText& text, DayUnits& units);

// Per common (0) and leap (1) year: the days before month m (1..12) and its
// length, from kDaysBeforeMonth and MonthLength.
struct MonthTables {
  uint16_t start[2][13];
  uint8_t days[2][13];
};

constexpr MonthTables MakeMonthTables() {
  MonthTables t{};
  for (int leap = 0; leap < 2; ++leap) {
    for (int m = 1; m <= 12; ++m) {
      t.start[leap][m] = static_cast<uint16_t>(kDaysBeforeMonth[m - 1] + (leap && m >= 3));
      t.days[leap][m] = static_cast<uint8_t>(MonthLength(leap ? 2000 : 2001, m));
    }
  }
  return t;
}

inline constexpr MonthTables kMonths = MakeMonthTables();

// ReadSqlDateText of any text that is not the usual one (below).
bool ReadOtherSqlDateText(const char* text, int bound, DayUnits& units);

// ParseSqlDate of a host's text as TextFromZ takes it in: the bytes of `text` up
// to its first zero byte or `bound` bytes (0..255), whichever comes first, read in
// place. No byte past that point is read. Inline, so that each call site reads
// the usual text without a call.
inline bool ReadSqlDateText(const char* text, int bound, DayUnits& units) {
  // The usual text: ten bytes within the bound, digits at the eight field
  // positions. Each byte is read only after the one before it was found not to
  // be the zero byte. Then the fields are their digits, and the checks are those
  // of ParseSqlDate.
  const auto digit = [text](int i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[i])) - unsigned{'0'};
  };
  if (bound >= 10) {
    unsigned y0, y1, y2, y3, m0, m1, d0, d1;
    if ((y0 = digit(0)) <= 9 && (y1 = digit(1)) <= 9 && (y2 = digit(2)) <= 9 &&
        (y3 = digit(3)) <= 9 && text[4] != '\0' && (m0 = digit(5)) <= 9 && (m1 = digit(6)) <= 9 &&
        text[7] != '\0' && (d0 = digit(8)) <= 9 && (d1 = digit(9)) <= 9) {
      const unsigned year = y0 * 1000 + y1 * 100 + y2 * 10 + y3, month = m0 * 10 + m1,
                     day = d0 * 10 + d1;
      if (month - 1 > 11) return false;
      // UnitsOfDate in unsigned steps: whole years only from 1900 on, their leap
      // days (1904, 1908, ...) below the year, and the month's start in a common
      // or leap year; years before 1900 count as 1900 with their own leap day.
      const unsigned leap =
          static_cast<unsigned>(year % 4 == 0) & static_cast<unsigned>(year != 1900);
      const unsigned years = year >= 1900 ? year - 1900 : 0;
      const unsigned leaps_before = (years + 3) / 4 - static_cast<unsigned>(years != 0);
      units = kFirstDay + static_cast<DayUnits>(365 * years + leaps_before +
                                                kMonths.start[leap][month] + day - 1);
      return (year >= 1900) & (day - 1 < kMonths.days[leap][month]);
    }
  }
  return ReadOtherSqlDateText(text, bound, units);
}

// The SQL date text of a day: 10 characters for every u, in the model or not.
text::ShortText FormatSqlDate(DayUnits u);

// FormatSqlDate's characters written to `out` (room for 10); returns 10.
int WriteSqlDate(DayUnits u, char* out);

}  // namespace tallycal::dates

#endif  // TALLYCAL_DATES_SQL_DATE_H
