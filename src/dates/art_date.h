// ART date text: day, three-letter English month and two-digit year, joined by
// "-": "15-Jan-91", " 5-Jan-91".
//
// Written form (FormatArtDate): the day right-aligned in 2 with a blank, the month
// from "JanFebMar...", the year right-aligned in 4 without its first two
// characters; 9 characters for 1900-01-01 to 9999-12-31, at most 10 for any u.
// Read form (ParseArtDate), by length:
//    8  D-Mmm-YY      a "0" is put in front, then as 9
//    9  DD-Mmm-YY     years 00-39 are 2000-2039, 40-99 are 1940-1999
//   10  D-Mmm-YYYY    a "0" is put in front, then as 11
//   11  DD-Mmm-YYYY   the year as written
// with "-" at positions 3 and 7. A text is accepted only when the date it reads as,
// written back, gives the same text (a leading "0" of the day counting as a blank,
// the month compared after one fixed change of letter case).
#ifndef TALLYCAL_DATES_ART_DATE_H
#define TALLYCAL_DATES_ART_DATE_H

#include "dates/date_tables.h"
#include "dates/day_units.h"
#include "text/short_text.h"

namespace tallycal::dates {

text::ShortText FormatArtDate(const DateRec& d);
text::ShortText UnitsToArtText(DayUnits u);

// UnitsToArtText's characters written to `out` (room for 10); returns their
// number, at most 10.
int WriteArtDate(DayUnits u, char* out);

// True when `text` is an accepted ART date text; `d` then holds the date. A text
// of the wrong shape leaves `d` unchanged; one that fails the comparison leaves
// the fields as read.
bool ParseArtDate(const text::ShortText& text, DateRec& d);

// As ParseArtDate; `units` receives the date's number, or 0 when the result is
// false.
bool ArtTextToUnits(const text::ShortText& text, DayUnits& units);

// ArtTextToUnits of a host's text as TextFromZ takes it in: the bytes of `text`
// up to its first zero byte or `bound` bytes (0..255), whichever comes first,
// read in place. No byte past that point is read. Inline, so that each call site
// reads the usual text without a call.
bool ReadOtherArtDateText(const char* text, int bound, DayUnits& units);
inline bool ReadArtDateText(const char* text, int bound, DayUnits& units) {
  // The usual text, "DD-Mmm-YY" (nine bytes, a blank or a "0" for a day's missing
  // tens): each byte read only after the one before it was found not to be the
  // zero byte. What the general form would decide, decided here.
  const auto digit = [text](int i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[i])) - unsigned{'0'};
  };
  unsigned d1, y0, y1;
  if (bound >= 10 && text[0] != '\0' && (d1 = digit(1)) <= 9 && text[2] == '-' && text[3] != '\0' &&
      text[4] != '\0' && text[5] != '\0' && text[6] == '-' && (y0 = digit(7)) <= 9 &&
      (y1 = digit(8)) <= 9 && text[9] == '\0') {
    units = 0;
    const unsigned d0 = text[0] == ' ' ? 0 : digit(0);
    const int month = tables::MonthOfKey(tables::MonthKey(static_cast<char>(text[3] & ~0x20),
                                                          static_cast<char>(text[4] | 0x20),
                                                          static_cast<char>(text[5] | 0x20)));
    const auto yy = static_cast<int16_t>(y0 * 10 + y1);
    const auto year = static_cast<int16_t>(yy <= 39 ? yy + 2000 : yy + 1900);
    const auto day = static_cast<int16_t>(d0 * 10 + d1);
    if (d0 > 9 || month == 0 || day < 1 || day > MonthLength(year, month)) return false;
    units = UnitsOfDate(year, month, day);
    return true;
  }
  return ReadOtherArtDateText(text, bound, units);
}

}  // namespace tallycal::dates

#endif  // TALLYCAL_DATES_ART_DATE_H
