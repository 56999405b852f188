// The date conversions against literal references: the year and month searches
// of UnitsToDateRec, the month-length sum of DateRecToUnits, the field reads and
// the check by conversion back of the SQL text, and the ART text built and
// compared through ShortText. Exhaustive over the model's day range where cheap.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "literal_dates.h"

namespace tallycal::dates {
namespace {

using text::ShortText;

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
    const DateRec rec = literal::UnitsToDateRec(u);
    const ShortText sql = literal::FormatSqlDate(u), art = literal::FormatArtDate(rec);
    char out[11];
    const int sql_length = WriteSqlDate(u, out);
    ASSERT_EQ(std::string_view(out, static_cast<size_t>(sql_length)), sql.View()) << u;
    const int art_length = WriteArtDate(u, out);
    ASSERT_EQ(std::string_view(out, static_cast<size_t>(art_length)), art.View()) << u;
    ASSERT_EQ(FormatSqlDate(u).View(), sql.View()) << u;
    ASSERT_EQ(FormatSqlDate(u).Capacity(), 31);
    ASSERT_EQ(UnitsToArtText(u).View(), art.View()) << u;
  };
  // Every day of the model and a margin on either side.
  for (DayUnits u = kFirstDay - 1000; u <= kLastDay + 1000; ++u) check(u);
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

// The text that TextFromZ takes in from a host's bytes: up to the first zero byte
// or 31 bytes.
std::string_view HostView(const std::string& t) {
  return std::string_view(t).substr(0, std::min(t.find('\0'), size_t{31}));
}

// The in-place reader of a host's text (the bytes of `t` and a zero byte) against
// the literal reader of the text that TextFromZ takes in.
void ExpectSameSqlHost(const std::string& t) {
  DayUnits got = -123456, want = -123456;
  const bool ok = ReadSqlDateText(t.c_str(), 31, got);
  ASSERT_EQ(ok, literal::ParseSqlDate(ShortText(31, HostView(t)), want)) << '"' << t << '"';
  ASSERT_EQ(got, want) << '"' << t << '"';
}

void ExpectSameArtHost(const std::string& t) {
  DayUnits got = -123456;
  const bool ok = ReadArtDateText(t.c_str(), 31, got);
  DateRec want;
  ASSERT_EQ(ok, literal::ParseArtDate(ShortText(31, HostView(t)), want)) << '"' << t << '"';
  ASSERT_EQ(got, ok ? literal::DateRecToUnits(want) : 0) << '"' << t << '"';
}

void ExpectSameSql(const std::string& t) {
  const ShortText s(31, t);
  DayUnits got = -123456, want = -123456;
  const bool ok = ParseSqlDate(s, got);
  ASSERT_EQ(ok, literal::ParseSqlDate(s, want)) << '"' << t << '"';
  ASSERT_EQ(got, want) << '"' << t << '"';
  ExpectSameSqlHost(t);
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
  ExpectSameArtHost(t);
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

TEST(DatesEquivalence, SqlHostTextsOfEveryFourDigitYear) {
  // The in-place reader's digits-only path computes the day number itself: every
  // year 0000..9999 (before 1900 it still writes a number), months and days a
  // little beyond their ranges.
  char t[11] = "0000-00-00";
  for (int y = 0; y <= 9999; ++y) {
    for (int m = 0; m <= 13; ++m) {
      for (int d = 0; d <= 32; ++d) {
        std::snprintf(t, sizeof t, "%04d-%02d-%02d", y, m, d);
        DayUnits got = -123456, want = -123456;
        const bool ok = ReadSqlDateText(t, 31, got);
        ASSERT_EQ(ok, literal::ParseSqlDate(ShortText(31, t), want)) << t;
        ASSERT_EQ(got, want) << t;
      }
    }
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

// The texts of every day that an SQL or ART text can name, as written and in the
// other accepted shapes, through the in-place readers.
TEST(DatesEquivalence, HostTextsOfEveryDay) {
  const DayUnits last = literal::DateRecToUnits(DateRec{9999, 12, 31});
  for (DayUnits u = kFirstDay - 400; u <= last + 400; ++u) {
    const DateRec r = literal::UnitsToDateRec(u);
    ExpectSameSqlHost(std::string(literal::FormatSqlDate(u).View()));
    const std::string art(literal::FormatArtDate(r).View());
    ExpectSameArtHost(art);
    if (r.Month < 1 || r.Month > 12 || r.Year > 9999) continue;
    const std::string dd = Pad(r.Day, 2), mon = art.substr(3, 3);
    ExpectSameArtHost(dd + "-" + mon + "-" + std::to_string(r.Year));
    if (u % 7 == 0) {
      ExpectSameArtHost(std::to_string(r.Day) + "-" + mon + "-" + Pad(r.Year % 100, 2));
      ExpectSameArtHost(std::to_string(r.Day) + "-" + mon + "-" + std::to_string(r.Year));
    }
  }
}

// Host texts of 0 to 40 bytes: a zero byte inside, the cut at 31, "$" fields,
// signs and blanks where the fields stand.
TEST(DatesEquivalence, HostTextsWithZeroBytesAndTheBound) {
  const std::string pad(21, ' ');
  const std::string cases[] = {
      std::string("2024-02-05\0junk", 15),
      std::string("2024-02\0-05", 11),
      std::string("5-Jan-91\0", 9),
      std::string("15-Jan-1991\0x", 13),
      "2024-02-05" + pad,
      "2024-02-05" + pad + "x",
      "15-Jan-91" + pad,
      "15-Jan-91" + pad + "xx",
      "15-Jan-91" + std::string(22, '\0'),
      "$7E8-$2-+5",
      " 999-01-01",
      "01-Jan-+000",
      "01-Jan-1800",
      "29-Feb-2100",
      " 1-jAN-$7E8",
      "-1-Jan-91",
  };
  for (const std::string& t : cases) {
    ExpectSameSqlHost(t);
    ExpectSameArtHost(t);
  }
  // Four-digit years before 1900, which the reader takes onto 1900.
  for (int y = 0; y < 1900; ++y) {
    for (const char* day_month : {"01-Jan-", "15-Mar-", "29-Feb-", " 1-Mar-", "31-Dec-", "1-Jan-"})
      ExpectSameArtHost(day_month + Pad(y, 4));
  }
  std::mt19937 rng(17);
  const std::string alphabet =
      std::string("0123456789 -+$aF", 16) + std::string(1, '\0') + "JanFeb";
  for (int i = 0; i < 300000; ++i) {
    std::string t(rng() % 41, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    if (rng() % 2 && t.size() >= 7) t[2] = t[6] = '-';
    if (rng() % 2 && t.size() >= 8) t[4] = t[7] = '-';
    ExpectSameSqlHost(t);
    ExpectSameArtHost(t);
  }
}

}  // namespace
}  // namespace tallycal::dates
