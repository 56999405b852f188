#include "dates/art_date.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "dates/date_tables.h"
#include "dates/sql_date.h"

namespace tallycal::dates {

namespace {

// Capitals stand only at the starts of the abbreviations (positions 1, 4, ... 34),
// so a search for a capitalised abbreviation can only match at a month boundary.
constexpr std::string_view kMonthTable = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Value in decimal, right-aligned with blanks in `width`; never cut. Returns the
// characters written (at most 6 for width <= 4).
int RightAligned(char* out, int16_t value, int width) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // an int16_t always fits
  const int length = static_cast<int>(end - digits);
  int n = 0;
  for (int i = length; i < width; ++i) out[n++] = text::kBlank;
  std::memcpy(out + n, digits, static_cast<size_t>(length));
  return n + length;
}

// The written form of `d` into `out` (16 bytes); returns its length. The one
// writer of ART texts: of records that UnitsToDateRec made (Day 0..31, Month
// 1..13, Year 1900..32767) and of any other record alike.
int FormatArtChars(const DateRec& d, char* out) {
  if (d.Day >= 1 && d.Day <= 99 && d.Month >= 1 && d.Month <= 12 && d.Year >= 1000 &&
      d.Year <= 9999) {
    // Every record of a day from 1900 to 9999: two day characters, the month, and
    // the year's last two digits.
    out[0] = d.Day >= 10 ? static_cast<char>('0' + d.Day / 10) : text::kBlank;
    out[1] = static_cast<char>('0' + d.Day % 10);
    out[2] = '-';
    std::memcpy(out + 3, kMonthTable.data() + 3 * (d.Month - 1), 3);
    out[6] = '-';
    out[7] = static_cast<char>('0' + d.Year / 10 % 10);
    out[8] = static_cast<char>('0' + d.Year % 10);
    return 9;
  }
  int n = RightAligned(out, d.Day, 2);
  out[n++] = '-';
  // A start below 1 counts as 1 (Jan); a month past 12 starts past the table and
  // gives no characters.
  const int start = std::max(3 * d.Month - 2, 1);
  if (start <= static_cast<int>(kMonthTable.size())) {
    const std::string_view month = kMonthTable.substr(static_cast<size_t>(start - 1), 3);
    std::memcpy(out + n, month.data(), month.size());
    n += static_cast<int>(month.size());
  }
  out[n++] = '-';
  // The year right-aligned in 4 (at least 4 characters), less its first two.
  char year[8];
  const int length = RightAligned(year, d.Year, 4);
  std::memcpy(out + n, year + 2, static_cast<size_t>(length - 2));
  return n + length - 2;
}

// ParseArtDate on the text's bytes; `units` receives the number of the date read
// (also when the comparison fails).
bool ParseArtChars(std::string_view text, DateRec& d, DayUnits& units) {
  char s[11];
  size_t length = text.size();
  if (length == 8 || length == 10) {  // a "0" is put in front
    s[0] = '0';
    std::memcpy(s + 1, text.data(), length);
    ++length;
  } else if (length == 9 || length == 11) {
    std::memcpy(s, text.data(), length);
  } else {
    return false;
  }
  if (s[2] != '-' || s[6] != '-') return false;
  const std::string_view v(s, length);

  d.Day = static_cast<int16_t>(ParseIntOrZero(v.substr(0, 2)));  // [-9, 99]
  const int32_t y = ParseIntOrZero(v.substr(7));                 // [-999, 9999]
  std::string_view tail;
  if (length == 9) {
    d.Year = static_cast<int16_t>(y <= 39 ? y + 2000 : y + 1900);
    tail = v.substr(7, 2);
  } else {
    d.Year = static_cast<int16_t>(y);
    tail = v.substr(9, 2);
  }

  // One fixed change of case by bits, not by locale: the first character loses
  // 0x20, the other two gain it (jAN -> Jan; other bytes change the same way).
  const char abbrev[3] = {static_cast<char>(s[3] & ~0x20), static_cast<char>(s[4] | 0x20),
                          static_cast<char>(s[5] | 0x20)};
  // After the change the first character is a capital or no letter at all, and the
  // table's capitals stand only at the starts of its abbreviations: the first
  // occurrence, if any, is at a month boundary, so only those are compared.
  d.Month = 0;
  for (int m = 0; m < 12; ++m) {
    if (std::memcmp(kMonthTable.data() + 3 * m, abbrev, 3) == 0) {
      d.Month = static_cast<int16_t>(m + 1);
      break;
    }
  }
  d.Hour = d.Minute = d.Second = 0;

  const DayUnits u = DateRecToUnits(d);
  units = u;
  d.DayOfWeek = static_cast<int16_t>(WeekdayOf(u));

  // The text as read, with a leading "0" of the day as a blank, against the text
  // written from the date it reads as.
  char rebuilt[8] = {
      s[0] == '0' ? text::kBlank : s[0], s[1], '-', abbrev[0], abbrev[1], abbrev[2], '-'};
  char written[16];
  const int written_length = FormatArtChars(UnitsToDateRec(u), written);
  return static_cast<size_t>(written_length) == 7 + tail.size() &&
         std::memcmp(written, rebuilt, 7) == 0 &&
         std::memcmp(written + 7, tail.data(), tail.size()) == 0;
}

}  // namespace

text::ShortText FormatArtDate(const DateRec& d) {
  char out[16];
  const int length = FormatArtChars(d, out);
  return text::ShortText::Of(std::string_view(out, static_cast<size_t>(length)));
}

text::ShortText UnitsToArtText(DayUnits u) {
  return FormatArtDate(UnitsToDateRec(u));
}

int WriteArtDate(DayUnits u, char* out) {
  // FormatArtChars of UnitsToDateRec's record: outside the model its two fixed
  // records, then the day and month by table and the year's last two digits (last
  // three for a five-digit year, which is right-aligned in 4 less its first two).
  if (u < kFirstDay) {
    std::memcpy(out, " 0--00", 6);
    return 6;
  }
  if (u > kLastDay) {
    std::memcpy(out, "31-Dec-767", 10);
    return 10;
  }
  const tables::SplitDay day = tables::Split(u);
  std::memcpy(out, tables::kDayTexts.art[day.slot], 7);
  if (day.year <= 9999) {
    std::memcpy(out + 7, tables::kDigitPairs.pair[day.year % 100], 2);
    return 9;
  }
  out[7] = static_cast<char>('0' + day.year / 100 % 10);
  std::memcpy(out + 8, tables::kDigitPairs.pair[day.year % 100], 2);
  return 10;
}

bool ParseArtDate(const text::ShortText& text, DateRec& d) {
  DayUnits units = 0;
  return ParseArtChars(text.View(), d, units);
}

bool ArtTextToUnits(const text::ShortText& text, DayUnits& units) {
  DateRec d;
  DayUnits read = 0;
  if (ParseArtChars(text.View(), d, read)) {
    units = read;  // DateRecToUnits(d)
    return true;
  }
  units = 0;
  return false;
}

namespace {

unsigned DigitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

}  // namespace

bool ReadOtherArtDateText(const char* text, int bound, DayUnits& units) {
  units = 0;
  // Only lengths 8 to 11 can be dates; a twelfth byte rules the text out.
  const int limit = bound < 12 ? bound : 12;
  int length = 0;
  while (length < limit && text[length] != '\0') ++length;
  if (length < 8 || length > 11) return false;
  // s[i] of ParseArtChars: the text with a "0" in front for lengths 8 and 10.
  const int shift = length % 2 == 0 ? 1 : 0;
  auto at = [text, shift](int i) { return i < shift ? '0' : text[i - shift]; };
  if (at(2) != '-' || at(6) != '-') return false;
  // A text can only be accepted when it is as the date read would be written:
  // its first two characters " d", "0d" or "dd", a month's letters after the one
  // change of case, and its last two characters the digits of the year. Anything
  // else fails the comparison, whatever the fields read as.
  const char c0 = at(0), c1 = at(1);
  const unsigned tens = c0 == ' ' ? 0 : DigitOf(c0), units_digit = DigitOf(c1);
  if (tens > 9 || units_digit > 9) return false;
  const int month = tables::MonthOfKey(tables::MonthKey(static_cast<char>(at(3) & ~0x20),
                                                        static_cast<char>(at(4) | 0x20),
                                                        static_cast<char>(at(5) | 0x20)));
  const int s_length = length + shift;
  const unsigned t0 = DigitOf(at(s_length - 2)), t1 = DigitOf(at(s_length - 1));
  if (month == 0 || t0 > 9 || t1 > 9) return false;
  int32_t year = 0;
  if (s_length == 9) {
    const auto yy = static_cast<int32_t>(t0 * 10 + t1);
    year = yy <= 39 ? yy + 2000 : yy + 1900;
  } else {
    const unsigned h0 = DigitOf(at(7)), h1 = DigitOf(at(8));
    year = static_cast<int32_t>(h0 * 1000 + h1 * 100 + t0 * 10 + t1);
    // A year field that is not four digits, or a year before 1900 (read onto
    // 1900), goes the way of the comparison.
    if (h0 > 9 || h1 > 9 || year < 1900) {
      char s[11];
      s[0] = '0';
      std::memcpy(s + shift, text, static_cast<size_t>(length));
      DateRec d;
      DayUnits read = 0;
      if (!ParseArtChars(std::string_view(s, static_cast<size_t>(s_length)), d, read)) return false;
      units = read;
      return true;
    }
  }
  // A year from 1900 to 9999 and a month: the date reads back as written exactly
  // when its day lies in the month; a day outside it runs into another month.
  const auto y16 = static_cast<int16_t>(year);
  const auto day = static_cast<int16_t>(tens * 10 + units_digit);
  if (day < 1 || day > MonthLength(y16, month)) return false;
  units = UnitsOfDate(y16, month, day);
  return true;
}

}  // namespace tallycal::dates
