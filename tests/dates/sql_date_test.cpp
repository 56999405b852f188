#include "dates/sql_date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tallycal.h"

namespace tallycal::dates {
namespace {

constexpr int32_t kSentinel = 0x5EED5EED;

TEST(SqlDate, ParseIntOrZero) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {"  12", 12},
      {"+12", 12},
      {"00012", 12},
      {"-12", -12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$1F", -31},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483647", -INT32_MAX},
      {"2147483648", 0},
      {"$100000000", 0},
      {"$000000001", 1},
      {"12 ", 0},
      {"1a", 0},
      {"0x1", 0},
      {"$", 0},
      {"-", 0},
      {"+", 0},
      {"$-1", 0},
      {"\t12", 0},
      {"12\t", 0},
      {"", 0},
      {"   ", 0},
      {"+-1", 0},
      {"- 1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIntOrZero(c.text), c.value) << '"' << c.text << '"';
}

TEST(SqlDate, FormatZeroPadded) {
  struct Case {
    int16_t value, width;
    const char* text;
  } cases[] = {
      {5, 2, "05"},       {12, 2, "12"},      {0, 2, "00"},     {123, 2, "**"},
      {1900, 4, "1900"},  {-5, 4, "-005"},    {-12, 4, "-012"}, {-123, 4, "-123"},
      {-1234, 4, "****"}, {-5, 2, "-5"},      {-5, 1, "*"},     {10, 1, "*"},
      {7, 0, ""},         {32767, 4, "****"}, {0, 4, "0000"},   {-32768, 6, "-32768"},
      {13, 2, "13"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatZeroPadded(c.value, c.width).View(), c.text) << c.value << "," << c.width;
  }
}

// DSQLTOUNITS through the export, host variable pre-filled with a sentinel.
TEST(SqlDate, ExportAcceptsAndRejects) {
  struct Case {
    std::string text;
    int32_t result;
    int32_t units;  // kSentinel: not written
  } cases[] = {
      {"2024-02-05", 1, 12559},
      {"2024/02/05", 1, 12559},
      {"2024-02-05XYZ", 1, 12559},
      {"2024-02-05 ", 1, 12559},
      {"2024-02-5", 1, 12559},
      {"2024-02-3", 1, 12557},
      {"2024- 2-05", 1, 12559},
      {"2024-+2-05", 1, 12559},
      {"2024-02- 5", 1, 12559},
      {"2024-02-+5", 1, 12559},
      {"$7E8-02-05", 1, 12559},
      {"2024-$C-05", 1, 12863},
      {"2024-02-$a", 1, 12564},
      {"1900-01-01", 1, -32766},
      {"2100-02-29", 1, 40342},
      {"9999-12-31", 1, 2925757},
      // Month field not 1..12: the host's variable is not written.
      {"2024-2-05", 0, kSentinel},
      {"20240205", 0, kSentinel},
      {"2024-13-01", 0, kSentinel},
      {"2024-00-10", 0, kSentinel},
      {"2024-1a-05", 0, kSentinel},
      {"2024-0C-05", 0, kSentinel},
      {" 2024-02-05", 0, kSentinel},
      {"", 0, kSentinel},
      // Written before the check, then rejected.
      {"2024-02-30", 0, 12584},
      {"2024-02-00", 0, 12554},
      {"2024-02", 0, 12554},
      {"2024-02-", 0, 12554},
      {"2024-02-5 ", 0, 12554},
      {"2024-02-1F", 0, 12554},
      {"2024-02--5", 0, 12549},
      {"1999-02-29", 0, 3452},
      {"1900-02-29", 0, -32707},
      {"1899-12-31", 0, -32402},
      {"0000-01-01", 0, -32766},
      {"-999-01-01", 0, -32766},
      {"+024-02-05", 0, -32731},
      {"1900-01-00", 0, -32767},
      // Only the first 31 bytes count.
      {"2024-02-05" + std::string(30, 'x'), 1, 12559},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    int32_t units = kSentinel;
    EXPECT_EQ(DSQLTOUNITS(c.text.c_str(), &units), c.result);
    EXPECT_EQ(units, c.units);
  }
}

TEST(SqlDate, ExportFormats) {
  struct Case {
    int32_t units;
    const char* text;
  } cases[] = {
      {-32766, "1900-01-01"},
      {0, "1989-09-17"},
      {12559, "2024-02-05"},
      {40342, "2100-02-29"},
      {2925757, "9999-12-31"},
      {2925758, "****-01-01"},
      {11241769, "****-12-31"},
      // Outside the model: texts that no parser reads back, still 10 characters.
      {-32767, "1900-13-00"},
      {INT32_MIN, "1900-13-00"},
      {11241770, "****-12-31"},
      {INT32_MAX, "****-12-31"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(DUNITSTOSQL(buffer, &c.units), 1);
    EXPECT_STREQ(buffer, c.text) << c.units;
  }
}

// Every accepted text formats back to itself: parse(format(u)) == u over the
// range the parser accepts, and the formatted text never reads as a date outside.
TEST(SqlDate, FormatThenParseOverTheWholeRange) {
  for (DayUnits u = kFirstDay - 1000; u <= 2925757 + 1000; ++u) {
    const text::ShortText s = FormatSqlDate(u);
    DayUnits back = kSentinel;
    const bool ok = ParseSqlDate(s, back);
    const bool in = u >= kFirstDay && u <= 2925757;
    if (ok != in || (in && back != u) || s.Length() != 10) {
      FAIL() << u << " -> " << std::string(s.View()) << " -> " << back;
    }
  }
}

}  // namespace
}  // namespace tallycal::dates
