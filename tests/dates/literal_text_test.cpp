// The text helpers of the literal models.
#include "literal_text.h"

#include <gtest/gtest.h>

namespace tallycal::dates::literal_text {
namespace {

using text::ShortText;

TEST(LiteralText, SubstringClampsStartAndCount) {
  const ShortText t = ShortText::Of("2024-02-05");
  struct Case {
    int start, count;
    const char* want;
  } cases[] = {
      {1, 4, "2024"}, {6, 2, "02"}, {9, 2, "05"}, {9, 5, "05"}, {0, 2, "20"},
      {-3, 1, "2"},   {3, -1, ""},  {11, 1, ""},  {10, 1, "5"}, {12, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << "," << c.count);
    EXPECT_EQ(Substring(t, c.start, c.count).View(), c.want);
  }
}

TEST(LiteralText, FormatZeroPadded) {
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

}  // namespace
}  // namespace tallycal::dates::literal_text
