// The date conversions against literal references: the year and month searches
// of UnitsToDateRec, the month-length sum of DateRecToUnits, the field reads and
// the check by conversion back of the SQL text, and the ART text built and
// compared through ShortText. Exhaustive over the model's day range where cheap.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "literal_text.h"

namespace tallycal::dates {
namespace {

using text::ShortText;

namespace literal {

using namespace literal_text;

int32_t DaysBeforeYear(int16_t year) {
  const int32_t y = static_cast<int16_t>(year - 1900);
  if (y <= 0) return 0;
  int32_t leaps = y / 4;
  if (year % 4 == 0) leaps -= 1;
  return 365 * y + leaps;
}

DayUnits DateRecToUnits(const DateRec& rec) {
  int32_t days = DaysBeforeYear(rec.Year);
  for (int m = 1; m < rec.Month && m <= 12; ++m) days += MonthLength(rec.Year, m);
  return days + rec.Day - 1 + kFirstDay;
}

DateRec UnitsToDateRec(DayUnits u) {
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

bool ParseSqlDate(const ShortText& text, DayUnits& units) {
  DateRec d;
  d.Year = static_cast<int16_t>(ParseIntOrZero(Substring(text, 1, 4).View()));
  d.Month = static_cast<int16_t>(ParseIntOrZero(Substring(text, 6, 2).View()));
  if (d.Month < 1 || d.Month > 12) return false;
  d.Day = static_cast<int16_t>(ParseIntOrZero(Substring(text, 9, 2).View()));
  units = literal::DateRecToUnits(d);
  const DateRec back = literal::UnitsToDateRec(units);
  return back.Year == d.Year && back.Month == d.Month && back.Day == d.Day;
}

ShortText FormatSqlDate(DayUnits u) {
  const DateRec r = literal::UnitsToDateRec(u);
  ShortText s(31);
  s = FormatZeroPadded(r.Year, 4);
  AppendChar(s, '-');
  AppendText(s, FormatZeroPadded(r.Month, 2));
  AppendChar(s, '-');
  AppendText(s, FormatZeroPadded(r.Day, 2));
  return s;
}

constexpr std::string_view kMonthTable = "JanFebMarAprMayJunJulAugSepOctNovDec";

void AppendRightAligned(ShortText& out, int16_t value, int width) {
  const std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.Append(' ');
  out.Append(digits);
}

ShortText FormatArtDate(const DateRec& d) {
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

bool ParseArtDate(ShortText text, DateRec& d) {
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

void ExpectSameRec(const DateRec& a, const DateRec& b, DayUnits u) {
  ASSERT_TRUE(a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
              a.Minute == b.Minute && a.Second == b.Second && a.DayOfWeek == b.DayOfWeek)
      << u;
}

std::vector<DayUnits> OutsideTheModel() {
  return {INT32_MIN,    INT32_MIN + 1, -1000000, kFirstDay - 2, kFirstDay - 1,
          kLastDay + 1, kLastDay + 2,  11935380, 20000000,      INT32_MAX};
}

TEST(DatesEquivalence, UnitsToDateRecOverEveryDay) {
  for (DayUnits u = kFirstDay; u <= kLastDay; ++u)
    ExpectSameRec(UnitsToDateRec(u), literal::UnitsToDateRec(u), u);
  for (DayUnits u : OutsideTheModel())
    ExpectSameRec(UnitsToDateRec(u), literal::UnitsToDateRec(u), u);
}

TEST(DatesEquivalence, DateRecToUnitsOverYearsMonthsAndDays) {
  const int16_t days[] = {INT16_MIN, -400, -32, -10, -1, 0,  1,   2,        15,
                          28,        29,   30,  31,  32, 99, 400, INT16_MAX};
  for (int y = -1100; y <= 10100; ++y) {
    for (int16_t m = -2; m <= 14; ++m) {
      for (int16_t d : days) {
        DateRec r;
        r.Year = static_cast<int16_t>(y);
        r.Month = m;
        r.Day = d;
        ASSERT_EQ(DateRecToUnits(r), literal::DateRecToUnits(r)) << y << "-" << m << "-" << d;
      }
    }
  }
  const int16_t far_years[] = {INT16_MIN, -30000, 20000, 32766, INT16_MAX};
  for (int16_t y : far_years) {
    for (int16_t m = -1; m <= 13; ++m) {
      DateRec r;
      r.Year = y, r.Month = m, r.Day = 17;
      ASSERT_EQ(DateRecToUnits(r), literal::DateRecToUnits(r)) << y << "-" << m;
    }
  }
}

TEST(DatesEquivalence, FormattedTextsOverEveryDay) {
  auto check = [](DayUnits u) {
    ASSERT_EQ(FormatSqlDate(u).View(), literal::FormatSqlDate(u).View()) << u;
    ASSERT_EQ(FormatSqlDate(u).Capacity(), 31);
    ASSERT_EQ(UnitsToArtText(u).View(), literal::FormatArtDate(literal::UnitsToDateRec(u)).View())
        << u;
  };
  // Every day to 9999-12-31 and a stretch beyond, then every 13th day to the end.
  for (DayUnits u = kFirstDay; u <= 2925757 + 800; ++u) check(u);
  for (DayUnits u = 2925757 + 800; u <= kLastDay; u += 13) check(u);
  for (DayUnits u : OutsideTheModel()) check(u);
}

TEST(DatesEquivalence, FormatArtDateOfAnyRecord) {
  std::mt19937 rng(5);
  const int16_t edges[] = {INT16_MIN, -1000, -100, -10, -1,  0,    1,    9,     10,
                           12,        13,    99,   100, 999, 1000, 9999, 10000, INT16_MAX};
  for (int16_t y : edges)
    for (int16_t m : edges)
      for (int16_t d : edges) {
        DateRec r;
        r.Year = y, r.Month = m, r.Day = d;
        ASSERT_EQ(FormatArtDate(r).View(), literal::FormatArtDate(r).View());
      }
  for (int i = 0; i < 100000; ++i) {
    DateRec r;
    r.Year = static_cast<int16_t>(rng()), r.Month = static_cast<int16_t>(rng() % 20 - 3);
    r.Day = static_cast<int16_t>(rng());
    ASSERT_EQ(FormatArtDate(r).View(), literal::FormatArtDate(r).View());
  }
}

void ExpectSameSql(const std::string& t) {
  const ShortText s(31, t);
  DayUnits got = -123456, want = -123456;
  const bool ok = ParseSqlDate(s, got);
  ASSERT_EQ(ok, literal::ParseSqlDate(s, want)) << '"' << t << '"';
  ASSERT_EQ(got, want) << '"' << t << '"';
}

void ExpectSameArt(const std::string& t) {
  const ShortText s(31, t);
  DateRec got, want;
  got.Hour = want.Hour = 7;  // what a text of the wrong shape leaves
  const bool ok = ParseArtDate(s, got);
  ASSERT_EQ(ok, literal::ParseArtDate(s, want)) << '"' << t << '"';
  ExpectSameRec(got, want, 0);
  DayUnits units = -1;
  ASSERT_EQ(ArtTextToUnits(s, units), ok);
  ASSERT_EQ(units, ok ? literal::DateRecToUnits(want) : 0) << '"' << t << '"';
}

std::string Pad(int value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

TEST(DatesEquivalence, SqlTextsOverFieldsAndRandomTexts) {
  const char* months[] = {"00", "01", "02", "03", "04", "06", "09", "11", "12",
                          "13", "$C", "+2", " 2", "-1", "1a", "2-", "20"};
  std::vector<std::string> years = {"-999", "0000", "+024", " 999", "$7E8", "$FFF",
                                    "1899", "9999", "2100", "1900", "2000", "2024"};
  for (int y = 1890; y <= 9999; y += y < 2110 ? 1 : 37) years.push_back(std::to_string(y));
  for (const std::string& y : years)
    for (const char* m : months)
      for (int d = -9; d <= 99; ++d)
        ExpectSameSql(y + "-" + m + "-" + (d < 0 ? std::to_string(d) : Pad(d, 2)));
  std::mt19937 rng(11);
  const std::string alphabet = "0123456789012345678901234-- +$aF/";
  for (int i = 0; i < 300000; ++i) {
    std::string t(rng() % 13, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    ExpectSameSql(t);
  }
}

TEST(DatesEquivalence, ArtTextsOverDaysAndRandomTexts) {
  const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (DayUnits u = kFirstDay; u <= 40400; u += 1) {
    const DateRec r = literal::UnitsToDateRec(u);
    const std::string mon = kMonths[r.Month - 1];
    const std::string dd = Pad(r.Day, 2), yy = Pad(r.Year % 100, 2), yyyy = std::to_string(r.Year);
    ExpectSameArt(dd + "-" + mon + "-" + yy);
    ExpectSameArt(dd + "-" + mon + "-" + yyyy);
    if (u % 5 == 0) {
      ExpectSameArt(std::to_string(r.Day) + "-" + mon + "-" + yy);
      ExpectSameArt(std::to_string(r.Day) + "-jAN-" + yyyy);
      ExpectSameArt(dd + "-" + mon + "-" + yy + " ");
    }
  }
  std::mt19937 rng(13);
  const std::string alphabet = "0123456789 -+$JanFebMarDecjAN\x80";
  for (int i = 0; i < 300000; ++i) {
    std::string t(8 + rng() % 5, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    if (rng() % 2) {  // hyphens where the shape wants them
      const size_t at = t.size() % 2 == 0 ? 1 : 2;
      t[at] = t[at + 4] = '-';
    }
    ExpectSameArt(t);
  }
}

}  // namespace
}  // namespace tallycal::dates
