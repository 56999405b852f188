#include "dates/sql_date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cases/sql_date_cases.h"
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

// DSQLTOUNITS through the export, host variable pre-filled with a sentinel.
TEST(SqlDate, ExportAcceptsAndRejects) {
  for (const cases::SqlReadCase& c : cases::kSqlReadCases) {
    SCOPED_TRACE('"' + c.text + '"');
    int32_t units = cases::kSqlSentinel;
    EXPECT_EQ(DSQLTOUNITS(c.text.c_str(), &units), c.result);
    EXPECT_EQ(units, c.units);
  }
}

TEST(SqlDate, ExportFormats) {
  for (const cases::SqlWriteCase& c : cases::kSqlWriteCases) {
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
