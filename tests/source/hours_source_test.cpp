// The hours keys of a calendar: what they read to, and each error with its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dates/sql_date.h"
#include "hours/hours.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

int32_t Day(const char* sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

const std::string kHead =
    "[[calendar]]\ncode = \"SUPPORT\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n";

TEST(HoursSource, ReadsHoursPerWeekdayAndSpecialHours) {
  const SourceResult r = ReadCalendarSource(kHead + R"(holidays = [2026-12-25]
timezone = "Europe/London"
hours = ["13:30-17:30", "08:30-12:30"]
hours_on = { Fri = ["08:30-12:30", "13:30-16:00"] }
special_hours = [
  { month = 12, day = 24, hours = ["08:30-13:00"] },
  { month = 12, day = 25, hours = ["10:00-12:00"] },
  { date = 2026-03-02, hours = ["10:00-17:30"] },
  { date = "2026-03-07", hours = ["22:00-06:00"] },
  { date = 2026-03-03, hours = [] },
]
)",
                                            "cal.toml");
  ASSERT_TRUE(r.errors.empty()) << FormatError(r.errors[0]);
  ASSERT_TRUE(r.calendars[0].hours);
  const CalendarHours& h = *r.calendars[0].hours;
  EXPECT_EQ(h.zone.name, "Europe/London");
  using I = hours::Interval;
  EXPECT_EQ(h.data.weekday[1], (hours::DayHours{I{30600, 45000}, I{48600, 63000}}));
  EXPECT_EQ(h.data.weekday[5], (hours::DayHours{I{30600, 45000}, I{48600, 57600}}));
  EXPECT_FALSE(h.data.weekday[0]);
  EXPECT_EQ(h.data.dated.at(Day("2026-03-07")), (hours::DayHours{I{79200, 108000}}));
  EXPECT_TRUE(h.data.dated.at(Day("2026-03-03")).empty());
  EXPECT_EQ(h.data.by_rule.at(Day("2031-12-24")), (hours::DayHours{I{30600, 46800}}));

  // The rule on the 25th gives no hours to the holiday: the holidays close it.
  const SourceCalendar& cal = r.calendars[0];
  hours::Schedule s(h.data, h.zone, [&](dates::DayUnits d) {
    return cal.work_day[dates::WeekdayOf(d)] &&
           !std::binary_search(cal.holidays.begin(), cal.holidays.end(), d);
  });
  EXPECT_TRUE(s.DaySessions(Day("2026-12-25")).empty());
  EXPECT_EQ(s.DaySessions(Day("2026-12-24")).size(), 1u);
  EXPECT_EQ(s.DaySessions(Day("2026-03-07")).size(), 1u);  // a Saturday opened
  EXPECT_TRUE(s.DaySessions(Day("2026-03-03")).empty());   // a Tuesday closed
}

// hours_until: each period's hours up to and including its date, read as the
// calendar's own; the special hours still win over them.
TEST(HoursSource, EarlierRegularHoursUpToTheirDates) {
  const SourceResult r = ReadCalendarSource(kHead + R"(timezone = "Asia/Tokyo"
hours = ["09:00-11:30", "12:30-15:30"]
hours_until = [
  { until = 2011-11-18, hours = ["09:00-11:00", "12:30-15:00"] },
  { until = "2024-11-04", hours = ["09:00-11:30", "12:30-15:00"], hours_on = { Fri = ["09:00-11:30"] } },
]
special_hours = [{ date = 2024-11-01, hours = ["09:00-10:00"] }]
)",
                                            "cal.toml");
  ASSERT_TRUE(r.errors.empty()) << FormatError(r.errors[0]);
  const SourceCalendar& cal = r.calendars[0];
  hours::Schedule s(cal.hours->data, cal.hours->zone,
                    [&](dates::DayUnits d) { return cal.work_day[dates::WeekdayOf(d)]; });
  auto last_close = [&](const char* day) {
    const auto sessions = s.DaySessions(Day(day));
    return sessions.empty() ? 0 : (sessions.back().close - sessions.front().open) / 60;
  };
  // Minutes from the first opening to the last close (Tokyo opens 09:00 = 00:00 UTC).
  const std::pair<const char*, int64_t> days[] = {
      {"1995-01-04", 360}, {"2011-11-18", 360}, {"2011-11-21", 360},
      {"2024-10-31", 360}, {"2024-10-25", 150},  // a Friday of the second period: hours_on
      {"2024-11-01", 60},                        // the special hours of a date
      {"2024-11-04", 360}, {"2024-11-05", 390}, {"2099-12-31", 390}};
  for (const auto& [day, minutes] : days) EXPECT_EQ(last_close(day), minutes) << day;
  EXPECT_EQ(s.DaySessions(Day("2011-11-18"))[0].close - s.DaySessions(Day("2011-11-18"))[0].open,
            2 * 3600);
  EXPECT_EQ(s.DaySessions(Day("2011-11-21"))[0].close - s.DaySessions(Day("2011-11-21"))[0].open,
            2 * 3600 + 1800);
}

TEST(HoursSource, EachErrorWithItsPlace) {
  const std::string zone = "timezone = \"Europe/London\"\n";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {kHead + "timezone = \"Europe/Londn\"\nhours = [\"09:00-17:00\"]\n",
       {"cal.toml:4:12: unknown time zone \"Europe/Londn\" (not in the system's zone database)"}},
      {kHead + "hours = [\"09:00-17:00\"]\n",
       {"cal.toml:1:1: a calendar with working hours needs a \"timezone\""}},
      {kHead + zone + "hours = [\"09:00-13:00\", \"12:00-17:00\"]\n",
       {"cal.toml:5:25: interval \"12:00-17:00\" overlaps \"09:00-13:00\""}},
      {kHead + zone + "hours = [\"09:00-09:00\"]\n",
       {"cal.toml:5:10: interval \"09:00-09:00\" has no length (a day open throughout is "
        "\"00:00-24:00\")"}},
      {kHead + zone + "hours = [\"9:00-17:00\", \"09:00-24:01\", \"24:00-02:00\", 9]\n",
       {"cal.toml:5:10: an interval must be \"HH:MM-HH:MM\" or \"HH:MM:SS-HH:MM:SS\" from 00:00 "
        "to 24:00 (\"08:30-12:30\", \"22:00-06:00\" past midnight)",
        "cal.toml:5:24: an interval must be \"HH:MM-HH:MM\" or \"HH:MM:SS-HH:MM:SS\" from 00:00 "
        "to 24:00 (\"08:30-12:30\", \"22:00-06:00\" past midnight)",
        "cal.toml:5:39: an interval must be \"HH:MM-HH:MM\" or \"HH:MM:SS-HH:MM:SS\" from 00:00 "
        "to 24:00 (\"08:30-12:30\", \"22:00-06:00\" past midnight)",
        "cal.toml:5:54: an interval must be \"HH:MM-HH:MM\" or \"HH:MM:SS-HH:MM:SS\" from 00:00 "
        "to 24:00 (\"08:30-12:30\", \"22:00-06:00\" past midnight)"}},
      {kHead + zone + "hours = [\"09:00-17:00\"]\nhours_on = { Sat = [\"10:00-12:00\"] }\n",
       {"cal.toml:6:20: \"hours_on\" gives hours to Sat, which is not in \"workdays\""}},
      {kHead + zone + "hours_on = { Mon = [\"10:00-12:00\"] }\n",
       {"cal.toml:1:1: working weekday Tue has no hours (from \"hours\" or \"hours_on\")"}},
      {kHead + zone + "hours = []\n",
       {"cal.toml:5:9: \"hours\" gives a working weekday no hours (a weekday that never opens is "
        "left out of \"workdays\")"}},
      {kHead + zone +
           "hours = [\"09:00-17:00\"]\nspecial_hours = [{ date = 2100-01-01, hours = [] },"
           " { date = 2026-01-02, hours = [] }, { date = 2026-01-02, hours = [] }]\n",
       {"cal.toml:6:27: \"date\" must be a date from 1900-01-01 to 2099-12-31 (2026-03-02)",
        "cal.toml:6:97: special hours for 2026-01-02 are given twice"}},
      {kHead + zone +
           "hours = [\"09:00-17:00\"]\nspecial_hours = [{ month = 12, hours = [] },"
           " { month = 12, day = 24, observe = \"nearest\", hours = [] }]\n",
       {"cal.toml:6:18: a special-hours entry must have a \"date\" or be a rule: a fixed date, "
        "the n-th weekday of a month, an offset from Easter Sunday, an offset from Orthodox "
        "Easter Sunday, a weekday on or after a date, a weekday on or before a date, an equinox "
        "day in Japan",
        "cal.toml:6:80: unknown key \"observe\" in a special-hours entry (a date, or a rule's keys "
        "with from and to, and hours)"}},
      {kHead + zone +
           "hours = [\"09:00-17:00\"]\nhours_until = [{ until = 2020-01-01, hours_on = { Mon = "
           "[\"09:00-12:00\"], Sat = [\"09:00-12:00\"] } }, { until = 2019-01-01, hours = "
           "[\"09:00-12:00\"] }, { until = 2100-01-01, hours = [] }, { hours = [\"09:00-12:00\"] "
           "}, { until = 2022-01-01, hours = [\"09:00-12:00\"], open = true }, 3]\n",
       {"cal.toml:6:80: \"hours_on\" gives hours to Sat, which is not in \"workdays\"",
        "cal.toml:6:111: \"hours_until\" dates must increase: 2019-01-01 is not after 2020-01-01",
        "cal.toml:6:160: \"until\" must be a date from 1900-01-01 to 2099-12-31 (2026-03-02)",
        "cal.toml:6:186: an \"hours_until\" entry must have \"until\" and \"hours\" or "
        "\"hours_on\"",
        "cal.toml:6:269: unknown key \"open\" in an \"hours_until\" entry (until, hours, hours_on)",
        "cal.toml:6:277: an \"hours_until\" entry must be a table with \"until\" and \"hours\" or "
        "\"hours_on\""}},
      {kHead + zone +
           "hours = [\"09:00-17:00\"]\nhours_until = [{ until = 2020-01-01, hours_on = { Mon = "
           "[\"09:00-12:00\"] } }]\n",
       {"cal.toml:6:16: working weekday Tue has no hours until 2020-01-01 (from \"hours\" or "
        "\"hours_on\")"}},
      {kHead + zone + "hours = [\"09:00-17:00\"]\nhours_until = { until = 2020-01-01 }\n",
       {"cal.toml:6:15: \"hours_until\" must be an array of tables ({ until = 2024-11-04, hours = "
        "[...] })"}},
      {"[holidays.x]\nyears = [2024, 2024]\n[[calendar]]\ncode = \"J\"\nworkdays = [\"Mon\"]\n"
       "[[calendar]]\ncode = \"K\"\njoin = [\"J\"]\n" +
           zone,
       {"cal.toml:6:1: a joined calendar cannot have working hours"}},
  };
  for (const auto& [source, expected] : cases) {
    std::vector<std::string> got;
    for (const SourceError& e : ReadCalendarSource(source, "cal.toml").errors) {
      got.push_back(FormatError(e));
    }
    EXPECT_EQ(got, expected) << source;
  }
}

}  // namespace
}  // namespace tallycal::source

namespace tallycal::source {
namespace {

// "2026-03-27 16:00:00" as UTC seconds.
hours::Instant Utc(const std::string& t) {
  hours::Instant day = (Day(t.substr(0, 10).c_str()) - hours::kUnixEpochDay) * hours::kDaySeconds;
  return day + std::stoi(t.substr(11, 2)) * 3600 + std::stoi(t.substr(14, 2)) * 60 +
         std::stoi(t.substr(17, 2));
}

// The worked examples of docs/working-hours.md, on its SUPPORT calendar.
TEST(HoursSource, WorkedExamplesOfTheDocs) {
  const SourceResult r = ReadCalendarSource(kHead + R"(holidays = [2026-04-03, 2026-04-06]
timezone = "Europe/London"
hours = ["08:30-12:30", "13:30-17:30"]
hours_on = { Fri = ["08:30-12:30", "13:30-16:00"] }
special_hours = [
  { month = 12, day = 24, hours = ["08:30-13:00"] },
  { date = 2026-03-02, hours = ["10:00-17:30"] },
]
)",
                                            "cal.toml");
  ASSERT_TRUE(r.errors.empty()) << FormatError(r.errors[0]);
  const SourceCalendar& cal = r.calendars[0];
  hours::Schedule s(cal.hours->data, cal.hours->zone, [&](dates::DayUnits d) {
    return cal.work_day[dates::WeekdayOf(d)] &&
           !std::binary_search(cal.holidays.begin(), cal.holidays.end(), d);
  });
  // Thursday 26 March 16:30 GMT plus 4 hours: 1 on Thursday, 3 on Friday.
  EXPECT_EQ(s.Add(Utc("2026-03-26 16:30:00"), 4 * 3600), Utc("2026-03-27 11:30:00"));
  // Half an hour from 17:00 uses up the day: its closing instant.
  EXPECT_EQ(s.Add(Utc("2026-03-26 17:00:00"), 1800), Utc("2026-03-26 17:30:00"));
  // Friday 16:00 GMT to Monday 10:00 BST (09:00 UTC), across the spring change.
  EXPECT_EQ(s.WorkingTime(Utc("2026-03-27 16:00:00"), Utc("2026-03-30 09:00:00")), 5400);
  // Back 2 hours from Monday 09:00 BST: half an hour of Monday, then 1:30 of
  // Friday afternoon, to 14:30 GMT.
  EXPECT_EQ(s.Add(Utc("2026-03-30 08:00:00"), -2 * 3600), Utc("2026-03-27 14:30:00"));
  // Easter: Good Friday and Easter Monday are holidays; from Thursday 2 April 17:00
  // BST the next opening is Tuesday 7 April 08:30 BST.
  EXPECT_EQ(s.NextOpen(Utc("2026-04-02 16:00:00")), Utc("2026-04-07 07:30:00"));
  EXPECT_EQ(s.NextClose(Utc("2026-04-02 10:00:00")), Utc("2026-04-02 11:30:00"));
  // The late open of 2 March, and Christmas Eve's early close.
  EXPECT_EQ(s.NextOpen(Utc("2026-03-02 00:00:00")), Utc("2026-03-02 10:00:00"));
  EXPECT_EQ(s.NextClose(Utc("2026-12-24 09:00:00")), Utc("2026-12-24 13:00:00"));
  // Working time of the week of 23 March: four days of 8 hours and Friday's 6:30.
  EXPECT_EQ(s.WorkingTime(Utc("2026-03-23 00:00:00"), Utc("2026-03-28 00:00:00")),
            4 * 8 * 3600 + 6 * 3600 + 1800);
}

}  // namespace
}  // namespace tallycal::source
