#include "dates/sql_date.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "dates/date_tables.h"

namespace tallycal::dates {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The `count` bytes of `text` from 1-based `start`, cut at its end; empty when
// `start` lies past it.
std::string_view Field(std::string_view text, size_t start, size_t count) {
  if (start > text.size()) return {};
  return text.substr(start - 1, count);
}

}  // namespace

int32_t ParseIntOrZero(std::string_view text) {
  // The common case, every date field: one to nine decimal digits and nothing
  // else, whose value cannot overflow.
  if (!text.empty() && text.size() <= 9) {
    uint32_t digits = 0;
    size_t n = 0;
    for (; n < text.size(); ++n) {
      const auto d = static_cast<uint32_t>(static_cast<unsigned char>(text[n]) - '0');
      if (d > 9) break;
      digits = digits * 10 + d;
    }
    if (n == text.size()) return static_cast<int32_t>(digits);
  }
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0 || value > 0x0FFFFFFFu) return 0;
      value = value << 4 | static_cast<uint32_t>(d);
    }
  } else {
    if (i == text.size()) return 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      const uint32_t d = static_cast<uint32_t>(text[i] - '0');
      if (value > (2147483647u - d) / 10) return 0;
      value = value * 10 + d;
    }
  }
  // Two's complement: a hex value with the top bit set reads as negative.
  const uint32_t result = negative ? 0u - value : value;
  return static_cast<int32_t>(result);
}

namespace {

// ParseSqlDate on the text's bytes.
bool ParseSqlChars(std::string_view v, DayUnits& units) {
  DateRec d;
  d.Month = static_cast<int16_t>(ParseIntOrZero(Field(v, 6, 2)));  // [-9, 99]
  if (d.Month < 1 || d.Month > 12) return false;
  d.Year = static_cast<int16_t>(ParseIntOrZero(Field(v, 1, 4)));  // [-999, 9999]
  d.Day = static_cast<int16_t>(ParseIntOrZero(Field(v, 9, 2)));   // [-9, 99]
  units = DateRecToUnits(d);
  // The fields convert back to themselves exactly when they name a day of the
  // model: UnitsToDateRec gives no year before 1900, and inside the model it
  // gives back every real day and only real days. A Year field is at most 9999.
  return d.Year >= 1900 && d.Day >= 1 && d.Day <= MonthLength(d.Year, d.Month);
}

}  // namespace

bool ParseSqlDate(const text::ShortText& text, DayUnits& units) {
  return ParseSqlChars(text.View(), units);
}

bool ReadOtherSqlDateText(const char* text, int bound, DayUnits& units) {
  // Its length up to position 10 (nothing after it is looked at), then the fields
  // as ParseSqlDate reads them.
  const int limit = bound < 10 ? bound : 10;
  int length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return ParseSqlChars(std::string_view(text, static_cast<size_t>(length)), units);
}

int WriteSqlDate(DayUnits u, char* out) {
  // The fields of UnitsToDateRec's record, each its digits with leading zeros and
  // the year "****" from 10000 on; outside the model, its two fixed records.
  if (u < kFirstDay) {
    std::memcpy(out, "1900-13-00", 10);
    return 10;
  }
  if (u > kLastDay) {
    std::memcpy(out, "****-12-31", 10);
    return 10;
  }
  const tables::SplitDay day = tables::Split(u);
  if (day.year > 9999) {
    std::memcpy(out, "****", 4);
  } else {
    std::memcpy(out, tables::kDigitPairs.pair[day.year / 100], 2);
    std::memcpy(out + 2, tables::kDigitPairs.pair[day.year % 100], 2);
  }
  std::memcpy(out + 4, tables::kDayTexts.sql[day.slot], 6);
  return 10;
}

text::ShortText FormatSqlDate(DayUnits u) {
  char out[10];
  const int length = WriteSqlDate(u, out);
  return text::ShortText(31, std::string_view(out, static_cast<size_t>(length)));
}

}  // namespace tallycal::dates
