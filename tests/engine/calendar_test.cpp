// The engine's calendar answers as the exports do: the conventions on its own
// primitives against the same conventions on DCALADD, DCALSUB and DCALDIF (the
// tool's), on calendars whose holidays make rolls run into each other.
#include "engine/calendar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "engine/gregorian.h"
#include "support/calendar_builder.h"
#include "tallycal.h"

namespace tallycal::engine {
namespace {

// The primitives through the exports on a loaded file, as the tool calls them.
class ExportMoves final : public DayMoves {
 public:
  ExportMoves(const uint16_t* handle, std::string code) : handle_(handle), code_(code) {}
  std::optional<int32_t> Move(int32_t day, int count, bool forward, std::string& error) override {
    char from[16] = {}, text[32] = {};
    DUNITSTOSQL(from, &day);
    const auto n = static_cast<int16_t>(count);
    const int32_t r = forward ? DCALADD(handle_, code_.data(), from, text, &n)
                              : DCALSUB(handle_, code_.data(), from, text, &n);
    int32_t units = 0;
    if (r != 1 || DSQLTOUNITS(text, &units) != 1) {
      error = "none";
      return std::nullopt;
    }
    return units;
  }
  std::optional<int64_t> Count(int32_t from, int32_t to, std::string& error) override {
    char a[16] = {}, b[16] = {};
    DUNITSTOSQL(a, &from);
    DUNITSTOSQL(b, &to);
    int16_t count = 0;
    if (DCALDIF(handle_, code_.data(), a, b, &count) != 1) {
      error = "none";
      return std::nullopt;
    }
    return count;
  }

 private:
  const uint16_t* handle_;
  std::string code_;
};

TEST(EngineCalendar, ConventionsAgreeWithTheExports) {
  const int32_t base = UnitsOf(2024, 12, 1);
  std::vector<int32_t> holidays;
  for (int d : {2, 3, 4, 5, 6, 9, 24, 25, 26, 31, 32, 33, 60, 61}) holidays.push_back(base + d);
  const std::vector<uint8_t> bytes = testing::BuildCalendarFile(
      {{.code = "A", .holidays = holidays}, {.code = "B", .week = "S-T-T-S"}});
  const std::string path = testing::WriteTempFile(bytes);
  uint16_t handle = 0;
  ASSERT_EQ(LOADCALENDAR(&handle, path.c_str()), 1);
  const std::unique_ptr<Calendar> calendar = Calendar::FromBytes(bytes);
  ASSERT_NE(calendar, nullptr);
  for (const char* code : {"A", "B"}) {
    const Selection s = calendar->Select(code);
    ASSERT_EQ(s.outcome, SelectOutcome::kSelected);
    EntryMoves own(calendar->entry(s.index));
    ExportMoves exports(&handle, code);
    Conventions mine(own), theirs(exports);
    for (int32_t day = base - 10; day < base + 80; ++day) {
      SCOPED_TRACE(std::string(code) + " " + std::string(dates::FormatSqlDate(day).View()));
      EXPECT_EQ(mine.IsWorkday(day), theirs.IsWorkday(day));
      for (int r = 0; r < 4; ++r) {
        const auto convention = static_cast<RollConvention>(r);
        EXPECT_EQ(mine.RollBy(day, convention), theirs.RollBy(day, convention));
      }
      EXPECT_EQ(mine.List(day, day + 20, true), theirs.List(day, day + 20, true));
      EXPECT_EQ(
          mine.InclusiveCount(calendar->entry(s.index).Count(day, base + 30), day, base + 30),
          theirs.InclusiveCount(calendar->entry(s.index).Count(day, base + 30), day, base + 30));
    }
    for (int month = 1; month <= 12; ++month) {
      for (int n : {1, 2, 5, 19, 23, -1, -3, -22}) {
        const NthDay a = mine.Nth(n, 2025, month), b = theirs.Nth(n, 2025, month);
        EXPECT_EQ(a.outcome, b.outcome);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.working, b.working);
      }
    }
  }
  DESTROYCALENDAR(&handle);
}

TEST(EngineCalendar, EntriesAndProblems) {
  const int32_t h1 = UnitsOf(2024, 12, 25), h2 = UnitsOf(2026, 1, 1);
  std::vector<uint8_t> bytes = testing::BuildCalendarFile(
      {{.code = "A", .holidays = {h1, h2}}, {.code = "B", .holidays = {h1}, .first_holiday = 500}});
  EXPECT_EQ(Calendar::FromBytes(std::vector<uint8_t>(175)), nullptr);
  EXPECT_EQ(Calendar::FromBytes(std::vector<uint8_t>(65536)), nullptr);
  const std::unique_ptr<Calendar> calendar = Calendar::FromBytes(bytes);
  ASSERT_NE(calendar, nullptr);
  const Entry& a = calendar->entry(0);
  EXPECT_TRUE(a.usable());
  EXPECT_TRUE(a.consistent());
  EXPECT_EQ(a.code(), "A");
  EXPECT_EQ(a.first_holiday(), h1);
  EXPECT_EQ(a.last_holiday(), h2);
  EXPECT_EQ(a.horizon_first(), UnitsOf(2024, 1, 1));
  EXPECT_EQ(a.horizon_last(), UnitsOf(2026, 12, 31));
  // Exact beyond 16 bits: 52,500 working weekdays from 1989-09-17 on.
  EXPECT_EQ(calendar->entry(1).usable(), false);
  EXPECT_EQ(a.Count(0, 73500), 52500 - 2);  // less its two holidays
  EXPECT_TRUE(calendar->ProblemsForUse(0).empty());
  EXPECT_FALSE(calendar->ProblemsForUse(1).empty());
  EXPECT_FALSE(calendar->Problems().empty());
}

// The count's tables give the arithmetic's exact count: on a run that ascends
// (tabled), one that does not (walked in list order) and one with repeats and
// holidays on rest days, over spans of either order that start and end before,
// inside and after the holidays.
TEST(EngineCalendar, CountIsTheArithmeticsExactCount) {
  const int32_t base = UnitsOf(2024, 1, 1);
  std::vector<testing::CalendarLayout> layouts = {
      {.code = "UP", .holidays = {base + 3, base + 10, base + 11, base + 40}},
      {.code = "DOWN", .holidays = {base + 40, base + 3, base + 20}},
      {.code = "REST", .week = "SM-W--S", .holidays = {base + 5, base + 5, base + 6, base + 13}},
      {.code = "NONE"},
  };
  const std::vector<uint8_t> bytes = testing::BuildCalendarFile(layouts);
  const std::unique_ptr<Calendar> calendar = Calendar::FromBytes(bytes);
  ASSERT_NE(calendar, nullptr);
  for (size_t i = 0; i < layouts.size(); ++i) {
    const calendar::CalendarEntry e = calendar::ReadEntry(bytes.data(), static_cast<uint8_t>(i));
    const calendar::WorkCalendar plain = calendar::MakeWorkCalendar(bytes.data(), e);
    const Entry& entry = calendar->entry(static_cast<uint8_t>(i));
    for (int32_t from = base - 9; from < base + 50; from += 3) {
      for (int32_t to = base - 12; to < base + 60; to += 5) {
        SCOPED_TRACE(layouts[i].code + " " + std::to_string(from - base) + " " +
                     std::to_string(to - base));
        EXPECT_EQ(entry.Count(from, to), calendar::CountWorkDaysExact(plain, from, to));
      }
    }
    EXPECT_EQ(entry.Count(dates::kFirstDay, dates::kLastDay),
              calendar::CountWorkDaysExact(plain, dates::kFirstDay, dates::kLastDay));
  }
}

// A calendar made from a source is the one `calendar build` makes of it: the
// included sets read through the loader relative to the source's folder, the
// holidays on rest days left out (and said), every error collected, and an
// include refused without a loader.
TEST(EngineCalendar, FromSourceCompilesAsTheBuild) {
  const std::string source =
      "include = ['sets/xmas.toml']\n"
      "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
      "use = [\"xmas\"]\n";
  std::vector<std::string> asked;
  const source::SourceLoader load = [&](const std::string& path) {
    asked.push_back(path);
    if (path != "dir/sets/xmas.toml") return source::SourceFile{.error = "No such file"};
    return source::SourceFile{.found = true,
                              .text = "[holidays.xmas]\ndates = [2024-12-25, 2024-12-28]\n"};
  };
  const SourceCalendar made = Calendar::FromSource(source, "dir/cal.toml", load);
  ASSERT_EQ(made.errors, std::vector<std::string>{});
  EXPECT_EQ(asked, std::vector<std::string>{"dir/sets/xmas.toml"});
  ASSERT_NE(made.calendar, nullptr);
  ASSERT_EQ(made.warnings.size(), 1u);
  EXPECT_EQ(made.warnings[0].rfind("dir/cal.toml: calendar \"STD\": left out 1 holiday", 0), 0u)
      << made.warnings[0];
  const Selection s = made.calendar->Select("std");
  ASSERT_EQ(s.outcome, SelectOutcome::kSelected);
  const Entry& e = made.calendar->entry(s.index);
  EXPECT_FALSE(e.IsWorkingDay(UnitsOf(2024, 12, 25)));
  EXPECT_TRUE(e.IsWorkingDay(UnitsOf(2024, 12, 24)));
  EXPECT_EQ(e.Count(UnitsOf(2024, 12, 23), UnitsOf(2024, 12, 30)), 4);
  EXPECT_EQ(made.calendar->Problems().size(), 0u);

  struct Refused {
    std::string text;
    source::SourceLoader load;
    std::string first_error;
  };
  for (const Refused& r : std::vector<Refused>{
           {source, {}, "dir/cal.toml:1:12: cannot include \"dir/sets/xmas.toml\" here (no files"},
           {"include = ['gone.toml']\n" + source.substr(source.find('\n') + 1), load,
            "dir/cal.toml:1:12: "},
           {"[[calendar]]\ncode = 7\n", load, "dir/cal.toml:2:"},
       }) {
    const SourceCalendar bad = Calendar::FromSource(r.text, "dir/cal.toml", r.load);
    EXPECT_EQ(bad.calendar, nullptr) << r.text;
    ASSERT_FALSE(bad.errors.empty()) << r.text;
    EXPECT_EQ(bad.errors[0].substr(0, r.first_error.size()), r.first_error) << bad.errors[0];
  }
}

// The names of the holidays come with the calendar, by code, for the days the
// file keeps.
TEST(EngineCalendar, FromSourceKeepsTheNames) {
  const std::string source =
      "[holidays.xmas]\nyears = [2021, 2021]\n"
      "rules = [{ month = 12, day = 25, observe = \"substitute\", name = \"Christmas Day\" }]\n"
      "dates = [{ date = 2021-12-31, name = \"Eve\" }]\n"
      "[[calendar]]\ncode = \"std\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", "
      "\"Fri\"]\nuse = [\"xmas\"]\n";
  const SourceCalendar made = Calendar::FromSource(source, "cal.toml", {});
  ASSERT_EQ(made.errors, std::vector<std::string>{});
  const std::map<std::string, std::map<int32_t, std::string>> names = {
      {"STD",
       {{UnitsOf(2021, 12, 27), "Christmas Day (observed)"}, {UnitsOf(2021, 12, 31), "Eve"}}}};
  EXPECT_EQ(made.holiday_names, names);
}

}  // namespace
}  // namespace tallycal::engine
