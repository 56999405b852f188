/*
 * Runs the exported ART conversions over the shared case tables, then the functions beneath them
 * on inputs that the tables do not reach. These are records that are no real dates, the round trip
 * of each day that a two-digit year can name, and the record that the parser fills in or leaves
 * alone.
 */
#include "dates/art_date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cases/art_date_cases.h"
#include "tallycal.h"

namespace tallycal::dates {
namespace {

TEST(ArtDate, ExportReads) {
  for (const cases::ArtReadCase& c : cases::kArtReadCases) {
    SCOPED_TRACE('"' + c.text + '"');
    // The sentinel shows that a rejected text still writes the variable: those cases expect 0
    // units.
    int32_t units = cases::kArtSentinel;
    EXPECT_EQ(DARTTOUNITS(c.text.c_str(), &units), c.result);
    EXPECT_EQ(units, c.units);
  }
}

TEST(ArtDate, ExportWrites) {
  for (const cases::ArtWriteCase& c : cases::kArtWriteCases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(DUNITSTOART(buffer, &c.units), 1);
    EXPECT_STREQ(buffer, c.text) << c.units;
  }
}

// The year prints as if padded to four characters with the first two dropped: 999 gives 99, 5
// gives a blank and 5, 10088 gives 088. Months below 1 print as Jan, and month 13 prints as
// nothing.
TEST(ArtDate, FormatOfRecordsThatAreNotDates) {
  struct Case {
    int y, m, d;
    const char* text;
  } cases[] = {
      {1991, 0, 5, " 5-Jan-91"},    {1991, 13, 5, " 5--91"},    {1991, 1, 123, "123-Jan-91"},
      {1991, 1, -5, "-5-Jan-91"},   {999, 1, 1, " 1-Jan-99"},   {5, 1, 1, " 1-Jan- 5"},
      {10088, 4, 10, "10-Apr-088"}, {1991, -3, 5, " 5-Jan-91"},
  };
  for (const Case& c : cases) {
    DateRec d;
    d.Year = static_cast<int16_t>(c.y);
    d.Month = static_cast<int16_t>(c.m);
    d.Day = static_cast<int16_t>(c.d);
    EXPECT_EQ(FormatArtDate(d).View(), c.text);
  }
}

// Written then read, every day from 1940-01-01 to 2039-12-31 comes back; outside
// that span the two-digit year moves the date by a century.
TEST(ArtDate, WriteThenReadOverTheTwoDigitSpan) {
  const DayUnits first = DateRecToUnits({1940, 1, 1, 0, 0, 0, 0});
  const DayUnits last = DateRecToUnits({2039, 12, 31, 0, 0, 0, 0});
  for (DayUnits u = first; u <= last; ++u) {
    DayUnits back = -1;
    if (!ArtTextToUnits(UnitsToArtText(u), back) || back != u) FAIL() << u;
  }
  DayUnits back = 0;
  ASSERT_TRUE(ArtTextToUnits(UnitsToArtText(18368), back));
  // 18368 is 2040-01-01, written with year 40 and read as 1940: 36525 days earlier.
  EXPECT_EQ(back, -18157);
}

TEST(ArtDate, ParserSetsDayOfWeekFromTheWeekdayRule) {
  DateRec d;
  // Day 0 is a Sunday, so day -1 must wrap to 6, which a plain `% 7` on a negative number would
  // not give.
  ASSERT_TRUE(ParseArtDate(text::ShortText::Of("16-Sep-89"), d));  // day -1, a Saturday
  EXPECT_EQ(d.DayOfWeek, 6);
  DateRec untouched;
  untouched.Year = 77;
  EXPECT_FALSE(ParseArtDate(text::ShortText::Of("15/Jan/91"), untouched));
  EXPECT_EQ(untouched.Year, 77);
}

}  // namespace
}  // namespace tallycal::dates
