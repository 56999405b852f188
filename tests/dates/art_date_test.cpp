#include "dates/art_date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tallycal.h"

namespace tallycal::dates {
namespace {

TEST(ArtDate, ExportReads) {
  struct Case {
    std::string text;
    int32_t result;
    int32_t units;
  } cases[] = {
      {"15-Jan-91", 1, 485},      {"5-Jan-91", 1, 475},
      {"05-Jan-91", 1, 475},      {" 5-Jan-91", 1, 475},
      {"15-jan-91", 1, 485},      {"15-JAN-91", 1, 485},
      {"15-jAN-91", 1, 485},      {"15-Jan-1991", 1, 485},
      {"5-Jan-1991", 1, 475},     {" 5-Jan-1991", 1, 475},
      {"17-Sep-89", 1, 0},        {"01-Jan-00", 1, 3758},
      {"15-Jan-39", 1, 18017},    {"15-Jan-40", 1, -18143},
      {"15-Jan-2091", 1, 37010},  {"29-Feb-92", 1, 895},
      {"29-Feb-00", 1, 3817},     {"29-Feb-2000", 1, 3817},
      {"15-Jan-1800", 1, -32752}, {"15-Jan-  00", 1, -32752},
      {"31-Dec-99", 1, 3757},     {"29-Feb-91", 0, 0},
      {"31-Feb-91", 0, 0},        {"00-Jan-91", 0, 0},
      {"29-Feb-1900", 0, 0},      {"15-Xyz-91", 0, 0},
      {"15-anF-91", 0, 0},        {"15-Jan-9", 0, 0},
      {"15-Jan-91 ", 0, 0},       {" 15-Jan-91", 0, 0},
      {"15/Jan/91", 0, 0},        {"", 0, 0},
      {"+5-Jan-91", 0, 0},        {"5 -Jan-91", 0, 0},
      {"15-Jan- 1", 0, 0},        {"15-Jan-9a", 0, 0},
      {"15-Jan-1891", 0, 0},      {"15-Jan-$5B", 0, 0},
      {"1-Jan-00", 1, 3758},      {"15-Jan-91" + std::string(30, ' '), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    int32_t units = 0x5EED;
    EXPECT_EQ(DARTTOUNITS(c.text.c_str(), &units), c.result);
    EXPECT_EQ(units, c.units);
  }
}

TEST(ArtDate, ExportWrites) {
  struct Case {
    int32_t units;
    const char* text;
  } cases[] = {
      {0, "17-Sep-89"},
      {-32766, " 1-Jan-00"},
      {485, "15-Jan-91"},
      {18367, "31-Dec-39"},
      {18368, " 1-Jan-40"},
      {2958000, "10-Apr-088"},
      {11241769, "31-Dec-767"},
      // Outside the model: never more than 10 characters.
      {-32767, " 0--00"},
      {INT32_MIN, " 0--00"},
      {-132766, " 0--00"},
      {11241770, "31-Dec-767"},
      {INT32_MAX, "31-Dec-767"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(DUNITSTOART(buffer, &c.units), 1);
    EXPECT_STREQ(buffer, c.text) << c.units;
  }
}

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
  EXPECT_EQ(back, -18157);
}

TEST(ArtDate, ParserSetsDayOfWeekFromTheWeekdayRule) {
  DateRec d;
  ASSERT_TRUE(ParseArtDate(text::ShortText::Of("16-Sep-89"), d));  // day -1, a Saturday
  EXPECT_EQ(d.DayOfWeek, 6);
  DateRec untouched;
  untouched.Year = 77;
  EXPECT_FALSE(ParseArtDate(text::ShortText::Of("15/Jan/91"), untouched));
  EXPECT_EQ(untouched.Year, 77);
}

}  // namespace
}  // namespace tallycal::dates
