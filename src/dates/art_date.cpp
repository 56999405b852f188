#include "dates/art_date.h"

#include <charconv>

#include "dates/sql_date.h"

namespace tallycal::dates {

namespace {

// Capitals stand only at the starts of the abbreviations (positions 1, 4, ... 34),
// so a search for a capitalised abbreviation can only match at a month boundary.
constexpr std::string_view kMonthTable = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Value in decimal, right-aligned with blanks in `width`; never cut.
void AppendRightAligned(text::ShortText& out, int16_t value, int width) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // an int16_t always fits
  const int length = static_cast<int>(end - digits);
  for (int i = length; i < width; ++i) out.Append(text::kBlank);
  out.Append(std::string_view(digits, static_cast<size_t>(length)));
}

}  // namespace

text::ShortText FormatArtDate(const DateRec& d) {
  text::ShortText out;
  AppendRightAligned(out, d.Day, 2);
  out.Append('-');
  // A start below 1 counts as 1 (Jan); a month past 12 starts past the table and
  // gives no characters.
  const int start = 3 * d.Month - 2;
  out.Append(text::ShortText::Of(kMonthTable).Substring(start, 3).View());
  out.Append('-');
  text::ShortText year;
  AppendRightAligned(year, d.Year, 4);
  year.Delete(1, 2);
  out.Append(year.View());
  return out;
}

text::ShortText UnitsToArtText(DayUnits u) { return FormatArtDate(UnitsToDateRec(u)); }

bool ParseArtDate(text::ShortText text, DateRec& d) {
  text::ShortText s = text::ShortText::Of(text.View());
  if (s.Length() == 8 || s.Length() == 10) s.Insert("0", 1);
  if (s.Length() != 9 && s.Length() != 11) return false;
  if (s.At(3) != '-' || s.At(7) != '-') return false;

  d.Day = static_cast<int16_t>(ParseIntOrZero(s.Substring(1, 2).View()));  // [-9, 99]
  const int32_t y = ParseIntOrZero(s.Substring(8, s.Length() - 7).View());  // [-999, 9999]
  text::ShortText tail;
  if (s.Length() == 9) {
    d.Year = static_cast<int16_t>(y <= 39 ? y + 2000 : y + 1900);
    tail = s.Substring(8, 2);
  } else {
    d.Year = static_cast<int16_t>(y);
    tail = s.Substring(10, 2);
  }

  // One fixed change of case by bits, not by locale: the first character loses
  // 0x20, the other two gain it (jAN -> Jan; other bytes change the same way).
  char abbrev[3] = {static_cast<char>(s.At(4) & ~0x20), static_cast<char>(s.At(5) | 0x20),
                    static_cast<char>(s.At(6) | 0x20)};
  const std::string_view a(abbrev, 3);
  const int p = text::ShortText::Of(kMonthTable).Search(a);
  d.Month = static_cast<int16_t>((p + 2) / 3);  // 0 when not found
  d.Hour = d.Minute = d.Second = 0;

  const DayUnits u = DateRecToUnits(d);
  d.DayOfWeek = static_cast<int16_t>(WeekdayOf(u));

  text::ShortText rebuilt = s.Substring(1, 2);
  rebuilt.Append('-');
  rebuilt.Append(a);
  rebuilt.Append('-');
  rebuilt.Append(tail.View());
  if (rebuilt.At(1) == '0') rebuilt.Set(1, text::kBlank);
  return rebuilt == UnitsToArtText(u);
}

bool ArtTextToUnits(text::ShortText text, DayUnits& units) {
  DateRec d;
  if (ParseArtDate(text, d)) {
    units = DateRecToUnits(d);
    return true;
  }
  units = 0;
  return false;
}

}  // namespace tallycal::dates
