// The shipped calendars of the Nordic, Baltic and Central European countries
// (data/calendars/SE.toml .. LT.toml) against the lists their laws and decrees
// give for the years their holidays changed (that every holiday has a name is
// ShippedHolidays.EveryCatalogueFileReads).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/day_units.h"
#include "shipped_catalogue.h"

namespace tallycal::source {
namespace {

using namespace shipped_catalogue;

TEST(ShippedNorthEast, TheYearsTheirHolidaysChanged) {
  const std::vector<Published> cases = {
      // Sweden: Whit Monday to 2004, National Day from 2005 (SFS 2004:1320); the
      // Friday before Midsummer Day, Christmas Eve and New Year's Eve off.
      {"SE",
       2004,
       {"01-01", "01-06", "04-09", "04-12", "05-20", "05-31", "06-25", "12-24", "12-31"}},
      {"SE", 2005, {"01-06", "03-25", "03-28", "05-05", "06-06", "06-24", "12-26"}},
      // Denmark: Great Prayer Day for the last time in 2023 (abolished from 2024 by the Act of 28
      // February 2023).
      {"DK", 2023, {"04-06", "04-07", "04-10", "05-05", "05-18", "05-29", "12-25", "12-26"}},
      {"DK", 2024, {"01-01", "03-28", "03-29", "04-01", "05-09", "05-20", "12-25", "12-26"}},
      // Finland: Midsummer Day on Saturday 26 June 2021, so its eve is the 25th.
      {"FI", 2021, {"01-01", "01-06", "04-02", "04-05", "05-13", "06-25", "12-06", "12-24"}},
      {"NO",
       2024,
       {"01-01", "03-28", "03-29", "04-01", "05-01", "05-09", "05-17", "05-20", "12-25", "12-26"}},
      // Poland: 12 November 2018 once; Christmas Eve from 2025.
      {"PL",
       2018,
       {"01-01", "04-02", "05-01", "05-03", "05-31", "08-15", "11-01", "11-12", "12-25", "12-26"}},
      {"PL",
       2025,
       {"01-01", "01-06", "04-21", "05-01", "06-19", "08-15", "11-11", "12-24", "12-25", "12-26"}},
      // Czechia: 28 September and 17 November from 2000, Good Friday from 2016.
      {"CZ", 1999, {"01-01", "04-05", "07-05", "07-06", "10-28", "12-24"}},
      {"CZ",
       2016,
       {"01-01", "03-25", "03-28", "07-05", "07-06", "09-28", "10-28", "11-17", "12-26"}},
      // Slovakia: 30 October 2018 once; in 2026 no 1 September, 17 November,
      // 8 May or 15 September.
      {"SK",
       2018,
       {"01-01", "03-30", "04-02", "05-01", "05-08", "07-05", "08-29", "10-30", "11-01", "12-24",
        "12-25", "12-26"}},
      {"SK", 2026, {"01-01", "01-06", "04-03", "04-06", "05-01", "12-24", "12-25"}},
      // Hungary: the six rest days of the decree for 2018 (9/2017. NGM); none in 2023.
      {"HU",
       2018,
       {"01-01", "03-15", "03-16", "03-30", "04-02", "04-30", "05-01", "05-21", "08-20", "10-22",
        "10-23", "11-01", "11-02", "12-24", "12-25", "12-26", "12-31"}},
      {"HU",
       2023,
       {"03-15", "04-07", "04-10", "05-01", "05-29", "10-23", "11-01", "12-25", "12-26"}},
      // Estonia: 20 August a holiday from 1998; Christmas Eve from 2005, so Friday
      // 24 December 2004 was worked.
      {"EE", 1997, {"01-01", "02-24", "03-28", "05-01", "06-23", "06-24", "12-25", "12-26"}},
      {"EE", 2004, {"01-01", "02-24", "04-09", "06-23", "06-24", "08-20"}},
      {"EE", 2024, {"01-01", "03-29", "05-01", "06-24", "08-20", "12-24", "12-25", "12-26"}},
      // Latvia: no Monday for a weekend 18 November before 2007; in 2023 the
      // hockey day, the Monday after the Song and Dance Festival and 20 November.
      {"LV", 2006, {"04-14", "04-17", "05-01", "05-04", "06-23", "12-25", "12-26"}},
      {"LV",
       2023,
       {"04-07", "04-10", "05-01", "05-04", "05-29", "06-23", "07-10", "11-20", "12-25", "12-26"}},
      // Lithuania: All Souls' Day from 2020.
      {"LT",
       2020,
       {"01-01", "03-11", "04-13", "05-01", "06-24", "07-06", "11-02", "12-24", "12-25"}},
  };
  ExpectPublished(cases, Show::kMonthDay);
}

// Hungary's Saturdays worked for the decreed rest days are its make-up days:
// those of the decree for 2018 (9/2017. NGM), and none in 2023, whose decree
// moved no day.
TEST(ShippedNorthEast, HungarysWorkedSaturdays) {
  const SourceResult r = ReadCalendar("HU");
  ASSERT_EQ(r.calendars.size(), 1u);
  const SourceCalendar& cal = r.calendars[0];
  for (int32_t d : cal.make_up_days) {
    EXPECT_EQ(dates::WeekdayOf(d), 6) << Text(d);  // every one a Saturday
    EXPECT_TRUE(cal.make_up_names.count(d)) << Text(d);
  }
  EXPECT_EQ(MakeUpDays(cal, 2018, Show::kDate),
            (std::vector<std::string>{"2018-03-10", "2018-04-21", "2018-10-13", "2018-11-10",
                                      "2018-12-01", "2018-12-15"}));
  EXPECT_EQ(MakeUpDays(cal, 2023, Show::kDate), std::vector<std::string>{});
  EXPECT_EQ(cal.make_up_names.at(Day("2018-12-01")),
            "Working day (for the rest day of 2018-12-24)");
}

}  // namespace
}  // namespace tallycal::source
