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

// ParseSqlDate of a host's text as TextFromZ takes it in: the bytes of `text` up
// to its first zero byte or `bound` bytes (0..255), whichever comes first, read in
// place. No byte past that point is read.
bool ReadSqlDateText(const char* text, int bound, DayUnits& units);

// The SQL date text of a day: 10 characters for every u, in the model or not.
text::ShortText FormatSqlDate(DayUnits u);

// FormatSqlDate's characters written to `out` (room for 10); returns 10.
int WriteSqlDate(DayUnits u, char* out);

}  // namespace tallycal::dates

#endif  // TALLYCAL_DATES_SQL_DATE_H
