/*
 * Checks the text clean-up functions, which change a ShortText in place, by comparing the
 * resulting view with the expected text. The early tests cover trimming, upper-casing, replacing
 * and collapsing separately; the last covers file names, where these effects appear together.
 * Replacement also reports through its result whether it was made, including at the 255-byte
 * limit.
 */
#include "text/normalise.h"

#include <gtest/gtest.h>

#include <string>

namespace tallycal::text {
namespace {

ShortText T(const std::string& s) {
  return ShortText::Of(s);
}

TEST(Normalise, TrimsBlanksButNotTabs) {
  struct Case {
    std::string in, left, right;
  } cases[] = {
      {"", "", ""},
      {"    ", "", ""},
      {"  a b  ", "a b  ", "  a b"},
      {"\t a \t", "\t a \t", "\t a \t"},
      {"a", "a", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Each trim gets its own copy, so neither sees the other's change.
    ShortText l = T(c.in), r = T(c.in);
    TrimLeft(l);
    TrimRight(r);
    EXPECT_EQ(l.View(), c.left);
    EXPECT_EQ(r.View(), c.right);
  }
}

TEST(Normalise, UpperTextMapsOnlyAsciiLetters) {
  // The backquote and the brace sit just outside a to z in ASCII, so they catch a range that is
  // one too wide; the bytes from 0x80 up must pass unchanged.
  ShortText t = T("abz AZ 09 -_\x80\xe9\xff{`");
  UpperText(t);
  EXPECT_EQ(t.View(), "ABZ AZ 09 -_\x80\xe9\xff{`");
}

TEST(Normalise, ReplaceFirstChangesOnlyTheLeftmostOccurrence) {
  ShortText t = T("a--b--c");
  // The order is replacement, pattern, text: here "--" is replaced by "+".
  EXPECT_TRUE(ReplaceFirst(T("+"), T("--"), t));
  EXPECT_EQ(t.View(), "a+b--c");
  EXPECT_TRUE(ReplaceFirst(T("+"), T("--"), t));
  EXPECT_EQ(t.View(), "a+b+c");
  EXPECT_FALSE(ReplaceFirst(T("+"), T("--"), t));
  EXPECT_EQ(t.View(), "a+b+c");

  ShortText empty;
  EXPECT_FALSE(ReplaceFirst(T("x"), T("a"), empty));
  // An empty pattern matches nothing and leaves the text alone.
  EXPECT_FALSE(ReplaceFirst(T("x"), T(""), t));
  EXPECT_EQ(t.View(), "a+b+c");
}

TEST(Normalise, ReplaceFirstRefusesToGrowAFullText) {
  // Adding "a" to body gives 255 bytes, the full length. In the third case, replacing one byte by
  // three would give 257, so the last two bytes, a b and the final a, are cut. In the second, 254
  // bytes grow to exactly 255 and nothing is lost.
  const std::string body = "a" + std::string(253, 'b');  // 254 bytes
  struct Case {
    std::string text, replacement, pattern;
    bool result;
    std::string want;
  } cases[] = {
      // Full text, replacement begins with the pattern: the marker.
      {body + "a", "ab", "a", false, std::string(kProgrammerErrorMarker)},
      // One byte shorter: the replacement is made.
      {body, "ab", "a", true, "ab" + std::string(253, 'b')},
      // Full, replacement longer but not beginning with the pattern: made and cut.
      {body + "a", "xyz", "a", true, ("xyz" + std::string(253, 'b') + "a").substr(0, 255)},
      // Full, pattern absent: unchanged whatever the replacement.
      {body + "a", "qq", "q", false, body + "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement + " for " + c.pattern);
    ShortText t = T(c.text);
    EXPECT_EQ(ReplaceFirst(T(c.replacement), T(c.pattern), t), c.result);
    EXPECT_EQ(t.View(), c.want);
  }
}

TEST(Normalise, CollapseSpacesLeavesOneBlankPerRun) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {std::string(100, ' '), " "},
      {"a b c", "a b c"},
      {"a" + std::string(37, ' ') + "b  c   d", "a b c d"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ShortText t = T(c.in);
    CollapseSpaces(t);
    EXPECT_EQ(t.View(), c.want);
  }
}

TEST(Normalise, FileNameTidiesTabsBlanksAndCase) {
  // Tabs count as blanks here, unlike in the trims alone: "a \t b" holds three in a row and ends
  // as "a b". Runs at the ends vanish, so a name of tabs only becomes empty, while the single
  // blank inside "std .cal" stays. The third column is the same result without upper-casing.
  struct Case {
    std::string in, want, keep_case;
  } cases[] = {
      {"  \tstd .cal\t ", "STD .CAL", "std .cal"},
      {"a \t b", "A B", "a b"},
      {"a\t\tb", "A B", "a b"},
      {"/Srv/Cal  Files/x.cal", "/SRV/CAL FILES/X.CAL", "/Srv/Cal Files/x.cal"},
      {"\t\t", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ShortText upper = T(c.in), kept = T(c.in);
    NormaliseFileName(upper);
    NormaliseFileNameKeepCase(kept);
    EXPECT_EQ(upper.View(), c.want);
    EXPECT_EQ(kept.View(), c.keep_case);
  }
}

}  // namespace
}  // namespace tallycal::text
