// Names of holidays in calendar sources: of rules (and their observed days), of
// one-off days, through sets, omit, joins and the rest-day policy, and as
// comments of the printed source.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dates/sql_date.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

std::map<std::string, std::string> Names(const SourceCalendar& cal) {
  std::map<std::string, std::string> out;
  for (const auto& [day, name] : cal.holiday_names) {
    out[std::string(dates::FormatSqlDate(day).View())] = name;
  }
  return out;
}

std::vector<std::string> Messages(const SourceResult& r) {
  std::vector<std::string> out;
  for (const SourceError& e : r.errors) out.push_back(FormatError(e));
  return out;
}

constexpr const char* kSource = R"([holidays.uk]
years = [2021, 2022]
dates = [{ date = 2022-06-03, name = "Platinum Jubilee" }, 2022-09-19]
omit = [2022-05-30]
rules = [
  { month = 12, day = 25, observe = "substitute", name = "Christmas Day" },
  { month = 12, day = 26, observe = "substitute", name = "Boxing Day" },
  { month = 5, weekday = "Mon", nth = -1, name = "Spring bank holiday" },
  { easter = 1, name = "Easter Monday" },
]

[holidays.us]
years = [2021, 2021]
rules = [
  { month = 12, day = 25, observe = "nearest", name = "Christmas Day" },
  { month = 12, day = 24, name = "Christmas Eve" },
  { month = 7, day = 4 },
]

[[calendar]]
code = "UK"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
holidays = [
  { date = 2022-06-02, name = "Spring bank holiday, moved" },
  2022-01-03,
]
use = ["uk"]

[[calendar]]
code = "US"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
use = ["us"]

[[calendar]]
code = "BOTH"
join = ["UK", "US"]
)";

TEST(HolidayNames, OfRulesObservedDaysAndOneOffDays) {
  const SourceResult r = ReadCalendarSource(kSource, "names.toml");
  ASSERT_EQ(Messages(r), std::vector<std::string>{});
  ASSERT_EQ(r.calendars.size(), 3u);
  // Substitutes (Christmas 2021 on a Saturday, Boxing Day on the Sunday); the
  // omitted day loses its name, the unnamed one-off days have none.
  const std::map<std::string, std::string> uk = {
      {"2021-04-05", "Easter Monday"},
      {"2021-05-31", "Spring bank holiday"},
      {"2021-12-25", "Christmas Day"},
      {"2021-12-26", "Boxing Day"},
      {"2021-12-27", "Christmas Day (observed)"},
      {"2021-12-28", "Boxing Day (observed)"},
      {"2022-04-18", "Easter Monday"},
      {"2022-06-02", "Spring bank holiday, moved"},
      {"2022-06-03", "Platinum Jubilee"},
      {"2022-12-25", "Christmas Day"},
      {"2022-12-26", "Boxing Day"},
      {"2022-12-27", "Christmas Day (observed)"},
  };
  EXPECT_EQ(Names(r.calendars[0]), uk);
  // Two rules on one day (Christmas Eve, and Christmas 2021 observed on the
  // Friday) give both names, as they fall first, then as observed; a rule without a name gives its
  // day none.
  const std::map<std::string, std::string> us = {
      {"2021-12-24", "Christmas Eve; Christmas Day (observed)"},
      {"2021-12-25", "Christmas Day"},
  };
  EXPECT_EQ(Names(r.calendars[1]), us);
  // A joint calendar has the names of what it joins.
  std::map<std::string, std::string> both = uk;
  both.insert(us.begin(), us.end());
  both["2021-12-25"] = "Christmas Day";
  EXPECT_EQ(Names(r.calendars[2]), both);

  // The rest-day policy takes the names of the days it leaves out.
  std::vector<SourceCalendar> built = r.calendars;
  LeaveOutRestDayHolidays(built);
  EXPECT_EQ(Names(built[0]).count("2021-12-25"), 0u);
  EXPECT_EQ(Names(built[0]).at("2021-12-27"), "Christmas Day (observed)");
}

// The newer rule kinds name their days too: a day observed by the weekday table
// as observed, a day between two holidays by its own rule's name.
TEST(HolidayNames, OfObservanceByWeekdayAndDaysBetweenHolidays) {
  const SourceResult r = ReadCalendarSource(R"([holidays.x]
years = [2021, 2021]
rules = [
  { month = 7, day = 4, observe = { Sat = "Fri", Sun = "Mon" }, name = "Independence Day" },
  { month = 9, day = 21, name = "Respect for the Aged Day" },
  { month = 9, day = 23, name = "Autumnal Equinox Day" },
  { between_holidays = true, name = "Citizens' Holiday" },
]

[[calendar]]
code = "X"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
use = ["x"]
)",
                                            "kinds.toml");
  ASSERT_TRUE(r.errors.empty()) << Messages(r).front();
  const std::map<std::string, std::string> expected = {
      {"2021-07-04", "Independence Day"},         {"2021-07-05", "Independence Day (observed)"},
      {"2021-09-21", "Respect for the Aged Day"}, {"2021-09-22", "Citizens' Holiday"},
      {"2021-09-23", "Autumnal Equinox Day"},
  };
  EXPECT_EQ(Names(r.calendars.at(0)), expected);
}

TEST(HolidayNames, NamesDoNotChangeTheDays) {
  // The same source without any name gives the same calendar file.
  std::string plain = kSource;
  for (size_t at; (at = plain.find(", name = \"")) != std::string::npos;) {
    plain.erase(at, plain.find('"', at + 10) + 1 - at);
  }
  for (const char* day : {"2022-06-03", "2022-06-02"}) {
    const std::string table = std::string("{ date = ") + day + " }";
    plain.replace(plain.find(table), table.size(), day);
  }
  ASSERT_EQ(plain.find("name"), std::string::npos) << plain;
  const SourceResult named = ReadCalendarSource(kSource, "names.toml");
  const SourceResult unnamed = ReadCalendarSource(plain, "plain.toml");
  ASSERT_EQ(Messages(unnamed), std::vector<std::string>{});
  EXPECT_EQ(WriteCalendarFile(named.calendars), WriteCalendarFile(unnamed.calendars));
}

TEST(HolidayNames, PrintedAsCommentsThatReadBackToTheSameFile) {
  std::vector<SourceCalendar> calendars = ReadCalendarSource(kSource, "names.toml").calendars;
  LeaveOutRestDayHolidays(calendars);
  const std::string printed = PrintCalendarSource({calendars[0]});
  EXPECT_EQ(printed,
            "[[calendar]]\ncode = \"UK\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", "
            "\"Fri\"]\nholidays = [\n"
            "  2021-04-05,  # Easter Monday\n"
            "  2021-05-31,  # Spring bank holiday\n"
            "  2021-12-27,  # Christmas Day (observed)\n"
            "  2021-12-28,  # Boxing Day (observed)\n"
            "  2022-01-03,\n"
            "  2022-04-18,  # Easter Monday\n"
            "  2022-06-02,  # Spring bank holiday, moved\n"
            "  2022-06-03,  # Platinum Jubilee\n"
            "  2022-09-19,\n"
            "  2022-12-26,  # Boxing Day\n"
            "  2022-12-27,  # Christmas Day (observed)\n"
            "]\n");
  const SourceResult again = ReadCalendarSource(PrintCalendarSource(calendars), "printed.toml");
  ASSERT_EQ(Messages(again), std::vector<std::string>{});
  EXPECT_EQ(WriteCalendarFile(again.calendars), WriteCalendarFile(calendars));
}

TEST(HolidayNames, ErrorsWithTheirPlace) {
  const std::string head =
      "[[calendar]]\ncode = \"A\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n[holidays.s]\n";
  const struct {
    std::string set;
    std::vector<std::string> errors;
  } cases[] = {
      {"years = [2024, 2024]\nrules = [{ easter = 1, name = 7 }]\n",
       {"n.toml:7:31: \"name\" must be a text of at most 200 printable ASCII characters"}},
      {"years = [2024, 2024]\nrules = [{ easter = 1, name = \"" + std::string(201, 'x') + "\" }]\n",
       {"n.toml:7:31: \"name\" must be a text of at most 200 printable ASCII characters"}},
      {"dates = [{ date = 2024-01-02, name = \"a\", colour = 1 }]\n",
       {"n.toml:6:52: unknown key \"colour\" in a date (expected date, name)"}},
      {"dates = [{ name = \"a\" }]\n", {"n.toml:6:10: a date given as a table needs a \"date\""}},
      {"dates = [{ date = 7, name = \"a\" }]\n",
       {"n.toml:6:19: a date must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\""}},
      {"dates = [{ date = \"2024-02-30\", name = \"a\" }]\n",
       {"n.toml:6:19: date \"2024-02-30\" is not a date from 1900-01-01 to 9999-12-31"}},
      // omit takes plain days: a name there would name nothing.
      {"years = [2024, 2024]\nrules = [{ easter = 1 }]\nomit = [{ date = 2024-04-01 }]\n",
       {"n.toml:8:9: an omitted day must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Messages(ReadCalendarSource(head + c.set, "n.toml")), c.errors) << c.set;
  }
}

// Every holiday of the shipped sources has its name, over all their years.
TEST(HolidayNames, EveryShippedHolidayIsNamed) {
  const struct {
    const char* file;
    std::map<std::string, std::string> some;
  } shipped[] = {
      {"GB-EAW.toml",
       {{"2022-09-19", "Bank Holiday for the State Funeral of Queen Elizabeth II"},
        {"2022-01-03", "New Year's Day (observed)"},
        {"2021-12-28", "Boxing Day (observed)"}}},
      {"DE.toml", {{"2017-10-31", "Reformation Day"}, {"2024-12-26", "Second Day of Christmas"}}},
      {"US.toml",
       {{"2021-12-31", "New Year's Day (observed)"},
        {"2025-01-09", "National Day of Mourning for President Carter"},
        {"2021-06-18", "Juneteenth National Independence Day (observed)"}}},
  };
  for (const auto& s : shipped) {
    std::ifstream in(std::string(TALLYCAL_SOURCE_DIR "/data/calendars/") + s.file);
    std::stringstream text;
    text << in.rdbuf();
    const SourceResult r = ReadCalendarSource(text.str(), s.file);
    ASSERT_EQ(Messages(r), std::vector<std::string>{}) << s.file;
    const std::map<std::string, std::string> names = Names(r.calendars.at(0));
    EXPECT_EQ(names.size(), r.calendars[0].holidays.size()) << s.file;
    for (const auto& [day, name] : s.some) {
      EXPECT_EQ(names.count(day) ? names.at(day) : "", name) << s.file << " " << day;
    }
  }
}

}  // namespace
}  // namespace tallycal::source
