#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "dates/sql_date.h"
#include "source/source.h"
#include "support/calendar_builder.h"

namespace tallycal::source {
namespace {

using testing::BuildCalendarFile;
using testing::CalendarLayout;

int32_t Day(const char* sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

std::vector<std::string> Errors(const std::string& source) {
  std::vector<std::string> out;
  for (const SourceError& e : ReadCalendarSource(source, "cal.toml").errors) {
    out.push_back(FormatError(e));
  }
  return out;
}

std::vector<uint8_t> Build(const std::string& source) {
  const SourceResult r = ReadCalendarSource(source, "cal.toml");
  EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : FormatError(r.errors[0]));
  return WriteCalendarFile(r.calendars);
}

TEST(CalendarSource, BuildsEntriesAndSharedHolidayList) {
  const std::vector<uint8_t> bytes = Build(R"(
[[calendar]]
code = "std"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
holidays = [2024-12-25, 2024-01-01, "2100-02-29", 2024-01-01]
[[calendar]]
code = "SIX"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
holidays = [2025-01-01]
)");
  const std::vector<uint8_t> expected = BuildCalendarFile({
      {.code = "STD", .holidays = {Day("2024-01-01"), Day("2024-12-25"), Day("2100-02-29")}},
      {.code = "SIX", .week = "-MTWTFS", .holidays = {Day("2025-01-01")}},
  });
  EXPECT_EQ(bytes, expected);
}

TEST(CalendarSource, SingleCalendarLeavesEntryOneBlank) {
  const std::vector<uint8_t> bytes = Build("[[calendar]]\ncode = \"A\"\nworkdays = [\"Sun\"]\n");
  EXPECT_EQ(bytes, BuildCalendarFile({{.code = "A", .week = "S------"}}));
  EXPECT_EQ(bytes[22], ' ');
}

TEST(CalendarSource, ReportsEachMalformedSource) {
  const std::string cal = "[[calendar]]\n";
  const std::string week = "workdays = [\"Mon\"]\n";
  const std::string nine = [&] {
    std::string s;
    for (int i = 0; i < 9; ++i) s += cal + "code = \"C" + std::to_string(i) + "\"\n" + week;
    return s;
  }();
  const std::string many = [&] {
    std::string s = cal + "code = \"BIG\"\n" + week + "holidays = [";
    dates::DayUnits u = Day("2000-01-01");
    for (int i = 0; i < 16340; ++i) {
      s += std::string(dates::FormatSqlDate(u + i).View()) + ",";
    }
    return s + "]\n";
  }();
  const struct {
    std::string source;
    std::vector<std::string> errors;
  } cases[] = {
      {"[[calendar]\n",
       {"cal.toml:1:12: Error while parsing table header: expected ']', saw '\\n'"}},
      {cal + "code = \"\"\n" + week, {"cal.toml:2:8: code \"\" must be 1 to 8 characters long"}},
      {cal + "code = \"NINECHARS\"\n" + week,
       {"cal.toml:2:8: code \"NINECHARS\" must be 1 to 8 characters long"}},
      {cal + "code = \"A B\"\n" + week,
       {"cal.toml:2:8: code \"A B\" may hold only printable ASCII characters without blanks"}},
      {cal + "code = \"A\\u0001\"\n" + week,
       {"cal.toml:2:8: code \"A\x01\" may hold only printable ASCII characters without blanks"}},
      {cal + "code = \"x\"\n" + week + cal + "code = \"X\"\n" + week,
       {"cal.toml:5:8: duplicate code \"X\""}},
      {cal + "code = \"X\"\nworkdays = []\n", {"cal.toml:3:12: no working weekday"}},
      {cal + "code = \"X\"\nworkdays = [\"Mon\", \"Monday\", \"Mon\"]\n",
       {"cal.toml:3:20: a workday must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" \"Fri\" "
        "\"Sat\"",
        "cal.toml:3:30: workday \"Mon\" listed twice"}},
      {cal + "code = \"X\"\n" + week + "holidays = [1899-12-31, \"2023-02-29\", 7]\n",
       {"cal.toml:4:13: holiday \"1899-12-31\" is not a date from 1900-01-01 to 9999-12-31",
        "cal.toml:4:25: holiday \"2023-02-29\" is not a date from 1900-01-01 to 9999-12-31",
        "cal.toml:4:39: a holiday must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\""}},
      {cal + "code = \"X\"\n" + week + "colour = 1\n",
       {"cal.toml:4:10: unknown key \"colour\" in a calendar (expected code, name, workdays, "
        "holidays, make_up_days, use, join, rest_day_holidays, timezone, hours, hours_on, "
        "special_hours, hours_until)"}},
      {cal + "code = \"X\"\n" + week + "rest_day_holidays = \"yes\"\n",
       {"cal.toml:4:21: \"rest_day_holidays\" must be \"keep\" or \"leave-out\""}},
      {nine, {"cal.toml:25:1: more than 8 calendars (a file holds at most 8)"}},
      {many,
       {"cal.toml: the file would be 65536 bytes (16340 holidays), more than 65535 (at most "
        "16339 holidays)"}},
      {"title = 1\n",
       {"cal.toml:1:9: unknown key \"title\" (expected include, shipped, [about], [holidays.NAME] "
        "and "
        "[[calendar]] tables)",
        "cal.toml: no [[calendar]] table"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Errors(c.source), c.errors) << c.source.substr(0, 200);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file that `calendar build` writes: holidays on rest days left out.
std::vector<uint8_t> BuildLeavingOut(const std::string& source) {
  SourceResult r = ReadCalendarSource(source, "cal.toml");
  EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : FormatError(r.errors[0]));
  LeaveOutRestDayHolidays(r.calendars);
  return WriteCalendarFile(r.calendars);
}

TEST(CalendarSource, AboutTableSaysWhenAndFromWhat) {
  const std::string cal = "[[calendar]]\ncode = \"A\"\nworkdays = [\"Mon\"]\n";
  const SourceResult r = ReadCalendarSource(
      "[about]\nas_of = 2026-12-01\nsources = [\"Act 1971\", \"Gazette 2026\"]\n" + cal,
      "cal.toml");
  ASSERT_TRUE(r.errors.empty());
  EXPECT_EQ(r.about.as_of, "2026-12-01");
  EXPECT_EQ(r.about.sources, (std::vector<std::string>{"Act 1971", "Gazette 2026"}));
  EXPECT_EQ(ReadCalendarSource(cal, "cal.toml").about.as_of, "");
  const struct {
    std::string about;
    std::string error;
  } cases[] = {
      {"about = 1\n", "cal.toml:1:9: \"about\" must be a table ([about])"},
      {"[about]\nas_of = \"2026-12-01\"\n", "cal.toml:2:9: \"as_of\" must be a date (YYYY-MM-DD)"},
      {"[about]\nsources = \"Act\"\n", "cal.toml:2:11: \"sources\" must be an array of texts"},
      {"[about]\nsources = [\"\"]\n",
       "cal.toml:2:12: a source must be a non-empty text naming a document"},
      {"[about]\nauthor = \"me\"\n",
       "cal.toml:2:10: unknown key \"author\" in [about] (expected as_of and sources)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Errors(c.about + cal), std::vector<std::string>{c.error}) << c.about;
  }
}

TEST(CalendarSource, ShowThenBuildGivesTheSameBytes) {
  const std::string sources[] = {
      ReadFile(TALLYCAL_SOURCE_DIR "/data/sample.toml"),
      "[[calendar]]\ncode = \"ONE\"\nworkdays = [\"Sat\", \"Sun\"]\n",
      "[[calendar]]\ncode = \"Q\\\"\\\\\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\"]\n"
      "holidays = [\"2100-02-29\", 1900-01-01, 9999-12-31]\n"
      "[[calendar]]\ncode = \"B\"\nworkdays = [\"Mon\"]\n",
  };
  for (const std::string& source : sources) {
    const std::vector<uint8_t> bytes = BuildLeavingOut(source);
    const ShowResult shown = ShowCalendarFile(bytes);
    EXPECT_TRUE(shown.issues.empty()) << shown.issues[0];
    EXPECT_EQ(Build(shown.source), bytes) << shown.source;
    EXPECT_TRUE(CheckCalendarFile(bytes).empty());
  }
}

// The one call a host makes: what `calendar build` does step by step, with the
// includes through the loader it is given and no file on an error.
TEST(CalendarSource, CompileIsReadLeaveOutAndWrite) {
  const SourceLoader load = [](const std::string& path) {
    if (path != "sets/extra.toml") return SourceFile{.found = false, .text = {}, .error = "absent"};
    return SourceFile{
        .found = true, .text = "[holidays.extra]\ndates = [2024-12-28]\n", .error = {}};
  };
  const std::string source =
      "include = [\"sets/extra.toml\"]\n[holidays.unused]\ndates = [2024-01-01]\n"
      "[[calendar]]\ncode = \"a\"\nname = \"Office\"\nworkdays = [\"Mon\", \"Fri\"]\n"
      "use = [\"extra\"]\nholidays = [2024-12-27]\n";
  const CompiledSource compiled = CompileCalendarSource(source, "cal.toml", load);
  ASSERT_TRUE(compiled.errors.empty()) << FormatError(compiled.errors[0]);
  ASSERT_EQ(compiled.warnings.size(), 1u);
  EXPECT_EQ(FormatError(compiled.warnings[0]),
            "cal.toml:2:1: holiday set \"unused\" is not used by any calendar");
  ASSERT_EQ(compiled.left_out.size(), 1u);
  EXPECT_EQ(FormatLeftOut(compiled.left_out[0]),
            "calendar \"A\": left out 1 holiday on days it does not work: 2024-12-28 Sat");
  ASSERT_EQ(compiled.calendars.size(), 1u);
  EXPECT_EQ(compiled.calendars[0].name, "Office");

  SourceResult read = ReadCalendarSource(source, "cal.toml", load);
  LeaveOutRestDayHolidays(read.calendars);
  EXPECT_EQ(compiled.file, WriteCalendarFile(read.calendars));
  EXPECT_TRUE(CheckCalendarFile(compiled.file).empty());

  const CompiledSource refused = CompileCalendarSource(source, "cal.toml", SourceLoader{});
  ASSERT_EQ(refused.errors.size(), 2u);  // and so the set it holds is not defined
  EXPECT_EQ(FormatError(refused.errors[0]),
            "cal.toml:1:12: cannot include \"sets/extra.toml\" here (no files can be read)");
  EXPECT_TRUE(refused.file.empty());
  EXPECT_TRUE(refused.calendars.empty());
}

// Shipped calendars as a host gives them, by code: XA takes the sets of XB, whose
// own shipped XC comes round to XB again in CYC.
ShippedFile ShippedFixture(const std::string& code) {
  static const std::map<std::string, std::string> kShipped = {
      {"XA",
       "shipped = [\"XB\"]\n[about]\nas_of = 2026-01-01\n[holidays.xa]\n"
       "dates = [{ date = 2024-05-01, name = \"Labour Day\" }]\n"
       "[[calendar]]\ncode = \"XA\"\nname = \"A land\"\nuse = [\"xa\", \"xb\"]\n"},
      {"XB", "[holidays.xb]\ndates = [{ date = 2024-12-25, name = \"Christmas Day\" }]\n"},
      {"CYC", "shipped = [\"CYD\"]\n[holidays.cyc]\ndates = [2024-01-01]\n"},
      {"CYD", "shipped = [\"cyc\"]\n[holidays.cyd]\ndates = [2024-01-02]\n"},
      {"BAD", "[holidays.bad]\ndates = [2024-13-01]\n"},
  };
  const auto it = kShipped.find(code);
  if (it == kShipped.end()) {
    ShippedFile none;
    for (const auto& [c, text] : kShipped) none.codes.push_back(c);
    return none;
  }
  return {.found = true, .file = "shipped/" + code + ".toml", .text = it->second};
}

// A user's source takes a shipped calendar's sets (and those it takes in turn) by
// code, skipping its calendars and [about], and adds a day of its own.
TEST(CalendarSource, ShippedTakesTheSetsOfShippedCalendars) {
  const std::string source =
      "shipped = [\"xa\"]\n[[calendar]]\ncode = \"MINE\"\n"
      "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
      "use = [\"xa\", \"xb\"]\nholidays = [2024-08-01]\n";
  const SourceResult r = ReadCalendarSource(source, "cal.toml", SourceLoader{}, ShippedFixture);
  ASSERT_TRUE(r.errors.empty()) << FormatError(r.errors[0]);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_TRUE(r.about.as_of.empty());  // the shipped calendar's [about] is its own
  ASSERT_EQ(r.calendars.size(), 1u);
  EXPECT_EQ(r.calendars[0].code, "MINE");
  std::vector<std::string> days;
  for (int32_t d : r.calendars[0].holidays) days.emplace_back(dates::FormatSqlDate(d).View());
  EXPECT_EQ(days, (std::vector<std::string>{"2024-05-01", "2024-08-01", "2024-12-25"}));
  EXPECT_EQ(r.calendars[0].holiday_names.at(Day("2024-12-25")), "Christmas Day");
}

TEST(CalendarSource, ShippedErrorsSayWhichCodeAndWhere) {
  const std::string cal = "[[calendar]]\ncode = \"A\"\nworkdays = [\"Mon\"]\n";
  struct Case {
    std::string source;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"shipped = [\"XZ\"]\n" + cal,
       {"cal.toml:1:12: no shipped calendar \"XZ\" (shipped: BAD, CYC, CYD, XA, XB)"}},
      {"shipped = \"XA\"\n" + cal,
       {"cal.toml:1:11: \"shipped\" must be an array of calendar codes ([\"GB-EAW\"])"}},
      {"shipped = [\"\", \"NINECHARS\", 3]\n" + cal,
       {"cal.toml:1:12: a shipped calendar is named by its code, 1 to 8 characters (\"GB-EAW\")",
        "cal.toml:1:16: a shipped calendar is named by its code, 1 to 8 characters (\"GB-EAW\")",
        "cal.toml:1:29: a shipped calendar is named by its code, 1 to 8 characters (\"GB-EAW\")"}},
      {"shipped = [\"CYC\"]\n" + cal,
       {"shipped/CYD.toml:1:12: shipped cycle: shipped/CYC.toml -> shipped/CYD.toml -> "
        "shipped/CYC.toml"}},
      // An error in a shipped calendar's source has its own file and place.
      {"shipped = [\"BAD\"]\n" + cal,
       {"shipped/BAD.toml:2:17: Error while parsing date: expected month between 1 and 12 "
        "(inclusive), saw 13"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    for (const SourceError& e :
         ReadCalendarSource(c.source, "cal.toml", SourceLoader{}, ShippedFixture).errors) {
      errors.push_back(FormatError(e));
    }
    EXPECT_EQ(errors, c.errors) << c.source;
  }
  // Without a host's shipped calendars the key is refused, with its place.
  const CompiledSource refused =
      CompileCalendarSource("shipped = [\"XB\"]\n" + cal, "cal.toml", SourceLoader{});
  ASSERT_FALSE(refused.errors.empty());
  EXPECT_EQ(FormatError(refused.errors[0]),
            "cal.toml:1:12: cannot take the shipped calendar \"XB\" here (no shipped calendars "
            "can be read)");
}

TEST(CalendarSource, ShowWritesNonGregorianDaysQuoted) {
  const ShowResult shown =
      ShowCalendarFile(Build("[[calendar]]\ncode = \"q\"\nworkdays = [\"Sun\", \"Mon\"]\n"
                             "holidays = [2100-03-01, \"2100-02-29\", 2024-02-29]\n"));
  EXPECT_EQ(shown.source,
            "[[calendar]]\ncode = \"Q\"\nworkdays = [\"Mon\", \"Sun\"]\n"
            "rest_day_holidays = \"keep\"\nholidays = [\n"
            "  2024-02-29, \"2100-02-29\", 2100-03-01,\n]\n");
}

std::vector<int32_t> Days(int32_t first, int n) {
  std::vector<int32_t> days;
  for (int k = 0; k < n; ++k) days.push_back(first + k);
  return days;
}

TEST(CalendarFile, ShowNamesWhatTheSourceCannotSay) {
  const int32_t a = Day("2024-01-01"), b = Day("2024-02-01");
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> issues;
    std::vector<std::string> notes{};
  } cases[] = {
      {BuildCalendarFile({{.code = "A", .holidays = {a, b}},
                          {.code = "B", .holidays = {}, .holiday_count = 2, .first_holiday = 1}}),
       {"the holiday list is not laid out as one run per calendar in entry order (first "
        "difference from the rebuilt file at byte 34; the file is 184 bytes, the rebuilt one "
        "192)"}},
      {BuildCalendarFile({{.code = "A", .holidays = {b, a}}}),
       {"entry 0 holidays are not ascending and unique"}},
      {BuildCalendarFile({{.code = "a\x01", .work_days_per_week = 4, .reserved = 7}}),
       {"entry 0 code \"a\\x01      \" holds a byte that is not upper-case printable ASCII",
        "entry 0 WorkDaysPerWeek is 4 but its flags hold 5"},
       {"entry 0 Reserved byte is 7, not 0"}},
      // The source can say these two, but reading it refuses them.
      {BuildCalendarFile({{.code = "DUP", .holidays = {a}}, {.code = "DUP", .holidays = {b}}}),
       {"entry 1 code \"DUP     \" repeats an earlier entry's"}},
      {BuildCalendarFile({{.code = "A", .week = "SMTWTFS", .holidays = Days(a, 8170)},
                          {.code = "B", .week = "SMTWTFS", .holidays = Days(a + 8170, 8170)}}),
       {"the file is 65536 bytes, longer than 65535"}},
  };
  for (const auto& c : cases) {
    const ShowResult shown = ShowCalendarFile(c.bytes);
    EXPECT_EQ(shown.issues, c.issues);
    EXPECT_EQ(shown.notes, c.notes);
  }
  std::vector<uint8_t> flags = BuildCalendarFile({{.code = "A"}});
  flags[14 + 3] = 2;
  EXPECT_EQ(ShowCalendarFile(flags).issues, std::vector<std::string>{});
  EXPECT_EQ(ShowCalendarFile(flags).notes,
            std::vector<std::string>{"entry 0 WorkDay flag of Wed is 2, not 0 or 1"});
}

TEST(CalendarFile, CheckAndShowSurviveArbitraryBytes) {
  // Every size from empty to a few entries, filled with a pattern that makes
  // wild counts and indices.
  for (size_t size = 0; size < 260; ++size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 0xF1);
    CheckCalendarFile(bytes);
    ShowCalendarFile(bytes);
  }
}

}  // namespace
}  // namespace tallycal::source
