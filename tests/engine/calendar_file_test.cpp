// What a host reads of a calendar file's bytes without a Calendar: the entries
// as stored and the problems worded as `tallycal calendar check` prints them.
#include "engine/calendar_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gregorian.h"
#include "support/calendar_builder.h"

namespace tallycal::engine {
namespace {

TEST(EngineCalendarFile, EntriesAsStored) {
  const int32_t h1 = UnitsOf(2024, 12, 25), h2 = UnitsOf(2026, 1, 1), h3 = UnitsOf(2025, 5, 1);
  const std::vector<uint8_t> bytes = testing::BuildCalendarFile({
      {.code = "A", .holidays = {h2, h1, h3}},  // not in order: the range is their least and most
      {.code = "B", .holidays = {h1}, .first_holiday = 500},  // its run lies outside the file
      {.code = "C"},
  });
  const EntryInfo a = ReadEntryInfo(bytes, 0), b = ReadEntryInfo(bytes, 1);
  const EntryInfo c = ReadEntryInfo(bytes, 2), unused = ReadEntryInfo(bytes, 3);
  EXPECT_TRUE(a.in_use && b.in_use && c.in_use);
  EXPECT_FALSE(unused.in_use);
  EXPECT_EQ(a.code, "A");  // the blank padding dropped
  EXPECT_EQ(unused.code, "");
  ASSERT_TRUE(a.holidays.has_value());
  EXPECT_EQ(a.holidays->first, h1);
  EXPECT_EQ(a.holidays->last, h2);
  EXPECT_EQ(a.holiday_count, 3);
  EXPECT_EQ(b.holiday_count, 1);
  EXPECT_FALSE(b.holidays.has_value());
  EXPECT_EQ(c.holiday_count, 0);
  EXPECT_FALSE(c.holidays.has_value());
}

// A request meets the problems of the file as a whole and of the entry its code
// selects, and none for a code that selects nothing; every one of them is in the
// whole file's check, worded the same.
TEST(EngineCalendarFile, ProblemsForCodeAreThoseOfTheSelectedEntry) {
  const int32_t christmas = UnitsOf(2021, 12, 25);  // a Saturday
  const std::vector<uint8_t> bytes = testing::BuildCalendarFile({
      {.code = "GOOD"},
      {.code = "BAD", .holidays = {christmas}, .first_holiday = 500},
      {.code = "REST", .holidays = {christmas}},
  });
  struct Case {
    std::vector<uint8_t> bytes;
    std::string code;
    std::vector<std::string> start;  // how each problem's text begins
  };
  const std::vector<Case> cases = {
      {bytes, "good", {}},
      {bytes, "BAD", {"entry 1 "}},
      {bytes, "REST", {"entry 2 "}},
      {bytes, "NONE", {}},
      {std::vector<uint8_t>(100, ' '), "", {"file size = 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::vector<FileProblem> found = ProblemsForCode(c.bytes, c.code);
    ASSERT_EQ(found.size(), c.start.size());
    const std::vector<FileProblem> all = CheckFile(c.bytes);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].text.rfind(c.start[i], 0), 0u) << found[i].text;
      EXPECT_TRUE(found[i].refusing);
      EXPECT_EQ(found[i].checked, found[i].text);
      EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                              [&](const FileProblem& p) { return p.text == found[i].text; }));
    }
  }
  // With rest-day holidays as notes, REST's holiday is a note, printed as one, and
  // no use refuses for it.
  bool noted = false;
  for (const FileProblem& p : CheckFile(bytes, true)) {
    if (p.text.rfind("entry 2 ", 0) != 0) continue;
    noted = true;
    EXPECT_FALSE(p.refusing);
    EXPECT_EQ(p.checked, "note: " + p.text);
  }
  EXPECT_TRUE(noted);
}

}  // namespace
}  // namespace tallycal::engine
