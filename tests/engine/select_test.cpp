// The one rule by which every host chooses a calendar of a file by its code.
#include "engine/select.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "support/calendar_builder.h"

namespace tallycal::engine {
namespace {

using testing::BuildCalendarFile;

struct CodeCase {
  const char* file;  // which file below
  std::string code;
  std::optional<int> entry;  // none: refused
};

TEST(EngineSelect, CodeRule) {
  const std::vector<uint8_t> one = BuildCalendarFile({{.code = "USA"}});
  const std::vector<uint8_t> blank = BuildCalendarFile({{.code = ""}});
  const std::vector<uint8_t> two = BuildCalendarFile({{.code = "USA"}, {.code = "GBR"}});
  const std::vector<uint8_t> eight = BuildCalendarFile({{.code = "ABCDEFGH"}, {.code = "X"}});
  const std::map<std::string, const std::vector<uint8_t>*> files = {
      {"one", &one}, {"blank", &blank}, {"two", &two}, {"eight", &eight}};
  const CodeCase cases[] = {
      {"one", "USA", 0},
      {"one", "usa", 0},  // upper-cased
      {"one", "uSa", 0},
      {"one", "", 0},   // the empty code: the first calendar
      {"one", " ", 0},  // a code that begins with a blank, too
      {"one", " X", 0},
      {"one", "USA     ", 0},  // the padding given
      {"one", "GBR", {}},      // the exports would give entry 0: refused
      {"one", "US", {}},
      {"one", "USA ZZ", {}},
      {"one", "USAXXXXXX", {}},  // longer than 8 characters
      {"blank", "ANY", 0},       // a blank stored code answers every code
      {"blank", "", 0},
      {"two", "USA", 0},
      {"two", "gbr", 1},
      {"two", "", 0},
      {"two", "FRA", {}},
      {"two", "GBR      ", {}},  // nine characters, blank or not
      {"eight", "abcdefgh", 0},
      {"eight", "ABCDEFGHI", {}},
      {"eight", "ABCDEFG", {}},
      {"eight", "x", 1},
      {"two", std::string("USA\0", 4), 0},  // a zero byte ends the code, as in the exports
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " '" + c.code + "'");
    const Selection s = Select(*files.at(c.file), c.code);
    if (c.entry) {
      ASSERT_EQ(s.outcome, SelectOutcome::kSelected);
      EXPECT_EQ(s.index, *c.entry);
    } else {
      EXPECT_EQ(s.outcome, SelectOutcome::kUnknownCode);
    }
  }
}

TEST(EngineSelect, ShortBytesAreNoFile) {
  const std::vector<uint8_t> bytes(175, ' ');
  EXPECT_EQ(Select(bytes, "").outcome, SelectOutcome::kNotAnImage);
  EXPECT_TRUE(StoredCodes(bytes).empty());
}

TEST(EngineSelect, Codes) {
  const std::vector<uint8_t> file =
      BuildCalendarFile({{.code = "USA"}, {.code = "usa"}, {.code = "GBR"}, {.code = "GBR"}});
  EXPECT_EQ(StoredCodes(file), (std::vector<std::string>{"USA", "usa", "GBR", "GBR"}));
  // A lower-case code is never selected; a repeated one selects its first entry.
  EXPECT_EQ(SelectableCodes(file), (std::vector<std::string>{"USA", "GBR"}));
}

}  // namespace
}  // namespace tallycal::engine
