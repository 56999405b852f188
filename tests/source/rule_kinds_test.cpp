// The table of holiday rule kinds is the one list of them: the source format page
// and the fuzz dictionary name every key it holds, and the reader takes its
// kinds and error texts from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "source/holiday_rules.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RuleKinds, RowsFollowTheKindsInOrder) {
  const auto kinds = RuleKinds();
  ASSERT_FALSE(kinds.empty());
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(kinds[i].kind), i) << kinds[i].what;
    EXPECT_FALSE(kinds[i].keys.empty()) << kinds[i].what;
    EXPECT_NE(kinds[i].read, nullptr);
    EXPECT_NE(kinds[i].day, nullptr);
  }
}

TEST(RuleKinds, DocsAndFuzzDictionaryNameEveryKey) {
  const std::string page = ReadText(TALLYCAL_SOURCE_DIR "/docs/calendar-source.md");
  const std::string dict = ReadText(TALLYCAL_SOURCE_DIR "/fuzz/dicts/calendar_source.dict");
  for (std::string_view key : RuleKeys()) {
    const std::string k(key);
    EXPECT_NE(page.find("`" + k + "`"), std::string::npos)
        << "calendar-source.md lacks `" << k << "`";
    EXPECT_NE(dict.find("\n\"" + k + "\"\n"), std::string::npos)
        << "calendar_source.dict lacks \"" << k << "\"";
  }
}

// A rule of no kind is refused with the kinds of the table, and an unknown key
// with every key a rule may hold.
TEST(RuleKinds, ReaderErrorsListTheTable) {
  const std::string head =
      "[[calendar]]\ncode = \"A\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2024, 2024]\nrules = [";
  std::string kinds;
  for (const RuleKind& k : RuleKinds()) {
    std::string keys;
    for (std::string_view key : k.keys) keys += (keys.empty() ? "" : ", ") + std::string(key);
    kinds += std::string(kinds.empty() ? "" : "|") + std::string(k.what) + " (" + keys + ")";
  }
  const SourceResult none = ReadCalendarSource(head + "{ from = 2024 }]\n", "k.toml");
  ASSERT_EQ(none.errors.size(), 1u);
  std::string expected = kinds;
  const size_t last = expected.rfind('|');
  expected.replace(last, 1, " or ");
  for (size_t at; (at = expected.find('|')) != std::string::npos;) expected.replace(at, 1, ", ");
  EXPECT_EQ(none.errors[0].message, "a rule must be " + expected);

  const SourceResult unknown = ReadCalendarSource(head + "{ easter = 1, hour = 2 }]\n", "k.toml");
  ASSERT_FALSE(unknown.errors.empty());
  std::string keys;
  for (std::string_view key : RuleKeys()) keys += (keys.empty() ? "" : ", ") + std::string(key);
  EXPECT_EQ(unknown.errors[0].message, "unknown key \"hour\" in a rule (expected " + keys + ")");
}

}  // namespace
}  // namespace tallycal::source
