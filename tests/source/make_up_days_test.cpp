// Make-up working days in calendar sources: read from sets and calendars with
// their names, through joins, their checks and error texts, and printed so that
// the printed source reads back to the same calendars.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dates/sql_date.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

std::vector<std::string> Days(const std::vector<int32_t>& days) {
  std::vector<std::string> out;
  for (const int32_t d : days) out.emplace_back(dates::FormatSqlDate(d).View());
  return out;
}

std::vector<std::string> Messages(const std::vector<SourceError>& list) {
  std::vector<std::string> out;
  for (const SourceError& e : list) out.push_back(FormatError(e));
  return out;
}

const SourceCalendar& Named(const SourceResult& r, const std::string& code) {
  for (const SourceCalendar& c : r.calendars) {
    if (c.code == code) return c;
  }
  ADD_FAILURE() << "no calendar " << code;
  return r.calendars.front();
}

constexpr const char* kWeek = "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n";

TEST(MakeUpDays, SetsAndCalendarsWithNamesAndJoins) {
  const std::string text = std::string(R"toml([holidays.cn]
dates = [{ date = 2024-02-12, name = "Spring Festival" }, 2024-02-13]
make_up_days = [2024-02-04, { date = 2024-02-18, name = "Working day (Spring Festival)" }]

[holidays.other]
dates = [2024-02-05]

[[calendar]]
code = "CN"
)toml") + kWeek + R"toml(use = ["cn"]
make_up_days = ["2024-09-29"]

[[calendar]]
code = "SAT"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
make_up_days = [2024-02-18]

[[calendar]]
code = "BOTH"
join = ["CN", "SAT"]

[[calendar]]
code = "SHUT"
join = ["CN"]
use = ["other"]
holidays = [2024-02-18]
)toml";
  const SourceResult r = ReadCalendarSource(text, "cal.toml");
  ASSERT_EQ(Messages(r.errors), std::vector<std::string>{});
  EXPECT_EQ(Messages(r.warnings), std::vector<std::string>{});
  const SourceCalendar& cn = Named(r, "CN");
  EXPECT_EQ(Days(cn.make_up_days),
            (std::vector<std::string>{"2024-02-04", "2024-02-18", "2024-09-29"}));
  EXPECT_EQ(cn.make_up_names.size(), 1u);
  EXPECT_EQ(cn.make_up_names.begin()->second, "Working day (Spring Festival)");
  // The make-up days are no holidays, and the holidays keep their names.
  EXPECT_EQ(Days(cn.holidays), (std::vector<std::string>{"2024-02-12", "2024-02-13"}));
  // A joined calendar works where each calendar it joins works: 2024-02-18 (both
  // work it) but not 2024-02-04 or 2024-09-29 (SAT rests on those Sundays).
  EXPECT_EQ(Days(Named(r, "BOTH").make_up_days), std::vector<std::string>{"2024-02-18"});
  EXPECT_EQ(Named(r, "BOTH").make_up_names.at(cn.make_up_days[1]), "Working day (Spring Festival)");
  // A holiday of the joined calendar's own closes a day its joins make up.
  EXPECT_EQ(Days(Named(r, "SHUT").make_up_days),
            (std::vector<std::string>{"2024-02-04", "2024-09-29"}));

  // Printed, the calendars read back as they are.
  std::vector<SourceCalendar> calendars = r.calendars;
  LeaveOutRestDayHolidays(calendars);
  const std::string printed = PrintCalendarSource(calendars);
  EXPECT_NE(printed.find("make_up_days = [\n  2024-02-04,\n  2024-02-18,  # Working day (Spring "
                         "Festival)\n  2024-09-29,\n]\n"),
            std::string::npos)
      << printed;
  const SourceResult back = ReadCalendarSource(printed, "printed.toml");
  ASSERT_EQ(Messages(back.errors), std::vector<std::string>{});
  for (size_t i = 0; i < calendars.size(); ++i) {
    EXPECT_EQ(back.calendars[i].make_up_days, calendars[i].make_up_days) << calendars[i].code;
    EXPECT_EQ(back.calendars[i].holidays, calendars[i].holidays) << calendars[i].code;
  }
  EXPECT_TRUE(HasMakeUpDays(calendars));
  EXPECT_FALSE(HasMakeUpDays({SourceCalendar{.code = "A"}}));
}

TEST(MakeUpDays, Checks) {
  const std::string cal = std::string("[[calendar]]\ncode = \"X\"\n") + kWeek;
  struct Case {
    std::string text;
    std::vector<std::string> errors;
    std::vector<std::string> warnings{};
  };
  const std::vector<Case> cases = {
      // On a holiday of the calendar: from its own list, or one of a set's days.
      {cal + "holidays = [2024-02-04]\nmake_up_days = [2024-02-04]\n",
       {"cal.toml:5:17: make-up day 2024-02-04 is also a holiday of calendar \"X\"; a day is "
        "either worked or not"}},
      {cal + "use = [\"s\"]\n[holidays.s]\ndates = [2024-02-10]\nmake_up_days = [2024-02-10]\n",
       {"cal.toml:7:17: make-up day 2024-02-10 is also a holiday of calendar \"X\"; a day is "
        "either worked or not"}},
      // On a day the calendar works anyway: a warning, and the day is left out.
      {cal + "make_up_days = [2024-02-05]\n",
       {},
       {"cal.toml:4:17: make-up day 2024-02-05 falls on a Mon, which calendar \"X\" works "
        "anyway; it is left out"}},
      // The date forms and range of holidays.
      {cal + "make_up_days = [1899-12-31, \"2023-02-29\", 7, { name = \"a\" }, "
             "{ date = 2024-02-04, label = 1 }]\n",
       {"cal.toml:4:17: make-up day \"1899-12-31\" is not a date from 1900-01-01 to 9999-12-31",
        "cal.toml:4:29: make-up day \"2023-02-29\" is not a date from 1900-01-01 to 9999-12-31",
        "cal.toml:4:43: a make-up day must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\"",
        "cal.toml:4:46: a make-up day given as a table needs a \"date\"",
        "cal.toml:4:91: unknown key \"label\" in a make-up day (expected date, name)"}},
      {cal + "make_up_days = 2024-02-04\n",
       {"cal.toml:4:16: \"make_up_days\" must be an array of dates"}},
      {cal + "make_up_days = [2024-02-04, \"2024-02-04\"]\n",
       {"cal.toml:4:29: make-up day 2024-02-04 is listed twice"}},
      {cal + "make_up_days = [{ date = 2024-02-04, name = 5 }]\n",
       {"cal.toml:4:45: \"name\" must be a text of at most 200 printable ASCII characters"}},
      // Kept rest-day holidays are a calendar file's counts, which hold no make-up day.
      {cal + "rest_day_holidays = \"keep\"\nmake_up_days = [2024-02-04]\n",
       {"cal.toml:1:1: calendar \"X\" has make-up working days, which rest_day_holidays = "
        "\"keep\" cannot go with (it keeps a calendar file's counts, and a file holds no "
        "make-up days)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceResult r = ReadCalendarSource(c.text, "cal.toml");
    EXPECT_EQ(Messages(r.errors), c.errors);
    EXPECT_EQ(Messages(r.warnings), c.warnings);
    if (r.errors.empty()) {
      EXPECT_TRUE(r.calendars.front().make_up_days.empty());
    }
  }
}

TEST(MakeUpDays, RefusalNamesTheDaysAndTheSource) {
  SourceCalendar cn{.code = "CN"};
  cn.make_up_days = {dates::DateRecToUnits({2024, 2, 4}), dates::DateRecToUnits({2024, 2, 18})};
  EXPECT_EQ(MakeUpDaysRefusal({SourceCalendar{.code = "A"}, cn}, "cn.toml"),
            "calendar \"CN\" has 2 make-up working days (2024-02-04 Sun, 2024-02-18 Sun), which a "
            "calendar file cannot hold; nothing written. Use the source itself (-f cn.toml)");
}

}  // namespace
}  // namespace tallycal::source
