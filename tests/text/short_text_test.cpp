#include "text/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tallycal::text {
namespace {

TEST(ShortText, AssignmentKeepsTheFirstCapacityBytes) {
  ShortText t(5);
  t = ShortText::Of("abcdefgh");
  EXPECT_EQ(t.View(), "abcde");
  EXPECT_EQ(t.Capacity(), 5);
  ShortText full(255, std::string(300, 'x'));
  EXPECT_EQ(full.Length(), 255);
}

TEST(ShortText, SearchFindsTheLeftmostOccurrence) {
  const ShortText t = ShortText::Of("abcabc");
  EXPECT_EQ(t.Search("bc"), 2);
  EXPECT_EQ(t.Search("abcabc"), 1);
  EXPECT_EQ(t.Search(""), 0);
  EXPECT_EQ(t.Search("abcabcd"), 0);
  EXPECT_EQ(t.Search("x"), 0);
}

TEST(ShortText, DeleteAndInsertStayInsideTheText) {
  struct Case {
    const char* text;
    int index, count;
    const char* want;
  } deletes[] = {
      {"abcdef", 2, 2, "adef"},   {"abcdef", 5, 9, "abcd"},    {"abcdef", 7, 1, "abcdef"},
      {"abcdef", 1, 0, "abcdef"}, {"abcdef", 2, -1, "abcdef"}, {"abcdef", 0, 2, "abcdef"},
  };
  for (const Case& c : deletes) {
    SCOPED_TRACE(c.text);
    ShortText t = ShortText::Of(c.text);
    t.Delete(c.index, c.count);
    EXPECT_EQ(t.View(), c.want);
  }
  ShortText t(8, "abcdef");
  t.Insert("XYZ", 3);  // 9 bytes, cut from the end to the capacity
  EXPECT_EQ(t.View(), "abXYZcde");
  t.Insert("!", 9);  // one past the end of a full text: nothing fits
  EXPECT_EQ(t.View(), "abXYZcde");
  ShortText u(8, "ab");
  u.Insert("0123456789", 1);
  EXPECT_EQ(u.View(), "01234567");
}

TEST(ShortText, AppendNeverPassesTheCapacity) {
  ShortText t(4, "ab");
  t.Append("cdef");
  EXPECT_EQ(t.View(), "abcd");
  t.Append('x');
  EXPECT_EQ(t.View(), "abcd");
}

}  // namespace
}  // namespace tallycal::text
