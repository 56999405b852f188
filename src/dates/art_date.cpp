#include "dates/art_date.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
  return FormatArtChars(UnitsToDateRec(u), out);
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

}  // namespace tallycal::dates
