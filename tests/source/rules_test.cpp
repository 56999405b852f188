// Holiday rules, holiday sets, include, use and join in calendar sources, and the
// shipped rule sources against published lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "shipped_catalogue.h"
#include "source/holiday_rules.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

int32_t Day(const std::string& sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

std::string Text(int32_t day) {
  return std::string(dates::FormatSqlDate(day).View());
}

std::vector<std::string> Texts(const std::vector<int32_t>& days) {
  std::vector<std::string> out;
  for (int32_t d : days) out.push_back(Text(d));
  return out;
}

std::vector<std::string> Expand(std::vector<HolidayRule> rules, int first, int last,
                                std::array<bool, 7> weekend = {true, false, false, false, false,
                                                               false, true}) {
  HolidayRuleSet set{
      .first_year = first, .last_year = last, .weekend = weekend, .rules = std::move(rules)};
  const RuleExpansion e = ExpandHolidayRules(set);
  EXPECT_TRUE(e.out_of_range.empty());
  return Texts(e.days);
}

HolidayRule Fixed(int month, int day, Observe observe = Observe::kNone) {
  return {.kind = HolidayRule::Kind::kFixed, .month = month, .day = day, .observe = observe};
}

TEST(HolidayRules, EasterAtItsEarliestAndLatest) {
  const struct {
    int year;
    CivilDate easter;
  } cases[] = {
      {1913, {1913, 3, 23}}, {2008, {2008, 3, 23}}, {1943, {1943, 4, 25}}, {2038, {2038, 4, 25}},
      {1900, {1900, 4, 15}}, {2000, {2000, 4, 23}}, {2024, {2024, 3, 31}}, {2099, {2099, 4, 12}},
  };
  for (const auto& c : cases) EXPECT_EQ(EasterSunday(c.year), c.easter) << c.year;
  // No Easter in 1900..2099 falls outside March 22 to April 25.
  for (int y = 1900; y <= 2099; ++y) {
    const CivilDate e = EasterSunday(y);
    EXPECT_TRUE((e.month == 3 && e.day >= 22) || (e.month == 4 && e.day <= 25)) << y;
    EXPECT_EQ(
        dates::WeekdayOf(dates::DateRecToUnits(
            {static_cast<int16_t>(y), static_cast<int16_t>(e.month), static_cast<int16_t>(e.day)})),
        0)
        << y;
  }
  EXPECT_EQ(Expand({{.kind = HolidayRule::Kind::kEaster, .easter_offset = -2},
                    {.kind = HolidayRule::Kind::kEaster, .easter_offset = 39}},
                   1913, 1913),
            (std::vector<std::string>{"1913-03-21", "1913-05-01"}));
}

// Orthodox Easter Sunday of 2000..2030 as the Orthodox churches publish it, and
// the years it falls on the Western Easter Sunday.
TEST(HolidayRules, OrthodoxEasterAsPublished) {
  const char* published[] = {"2000-04-30", "2001-04-15", "2002-05-05", "2003-04-27", "2004-04-11",
                             "2005-05-01", "2006-04-23", "2007-04-08", "2008-04-27", "2009-04-19",
                             "2010-04-04", "2011-04-24", "2012-04-15", "2013-05-05", "2014-04-20",
                             "2015-04-12", "2016-05-01", "2017-04-16", "2018-04-08", "2019-04-28",
                             "2020-04-19", "2021-05-02", "2022-04-24", "2023-04-16", "2024-05-05",
                             "2025-04-20", "2026-04-12", "2027-05-02", "2028-04-16", "2029-04-08",
                             "2030-04-28"};
  std::vector<int> with_western;
  for (int year = 2000; year <= 2030; ++year) {
    const CivilDate e = OrthodoxEasterSunday(year);
    const int32_t day = dates::DateRecToUnits({.Year = static_cast<int16_t>(e.year),
                                               .Month = static_cast<int16_t>(e.month),
                                               .Day = static_cast<int16_t>(e.day)});
    EXPECT_EQ(Text(day), published[year - 2000]) << year;
    if (e == EasterSunday(year)) with_western.push_back(year);
  }
  EXPECT_EQ(with_western, (std::vector<int>{2001, 2004, 2007, 2010, 2011, 2014, 2017, 2025, 2028}));
  // In 1900..2099 it is a Sunday from April 4 to May 8, on the Western Easter or
  // one, four or five weeks after it.
  for (int y = 1900; y <= 2099; ++y) {
    const CivilDate e = OrthodoxEasterSunday(y);
    EXPECT_TRUE((e.month == 4 && e.day >= 4) || (e.month == 5 && e.day <= 8)) << y;
    const auto units = [](const CivilDate& c) {
      return dates::DateRecToUnits({.Year = static_cast<int16_t>(c.year),
                                    .Month = static_cast<int16_t>(c.month),
                                    .Day = static_cast<int16_t>(c.day)});
    };
    EXPECT_EQ(dates::WeekdayOf(units(e)), 0) << y;
    const int32_t after = units(e) - units(EasterSunday(y));
    EXPECT_TRUE(after == 0 || after == 7 || after == 28 || after == 35) << y << ": " << after;
  }
  // Good Friday and Easter Monday of 2024; 130 days before Orthodox Easter 2100
  // (May 2, past the numbering's 2100-02-29) falls on 2099-12-23.
  using K = HolidayRule::Kind;
  EXPECT_EQ(Expand({{.kind = K::kOrthodoxEaster, .easter_offset = -2},
                    {.kind = K::kOrthodoxEaster, .easter_offset = 1}},
                   2024, 2024),
            (std::vector<std::string>{"2024-05-03", "2024-05-06"}));
  EXPECT_EQ(Expand({{.kind = K::kOrthodoxEaster, .easter_offset = -130}}, 2099, 2099),
            (std::vector<std::string>{"2098-12-03", "2099-12-23"}));
}

TEST(HolidayRules, NthWeekdayFromEitherEnd) {
  const struct {
    int year, month, weekday, nth;
    std::optional<CivilDate> day;
  } cases[] = {
      {2024, 1, 1, 3, CivilDate{2024, 1, 15}},   // third Monday; the 1st is a Monday
      {2024, 5, 1, -1, CivilDate{2024, 5, 27}},  // last Monday
      {2024, 5, 5, -1, CivilDate{2024, 5, 31}},  // last Friday is the last day
      {2024, 2, 4, 5, CivilDate{2024, 2, 29}},   // fifth Thursday of a leap February
      {2023, 2, 4, 5, std::nullopt},             // February 2023 has four
      {2024, 4, 1, 5, CivilDate{2024, 4, 29}},
      {2024, 6, 1, 5, std::nullopt},  // June 2024 has four Mondays
      {2024, 6, 1, -5, std::nullopt},
      {2024, 9, 1, -5, CivilDate{2024, 9, 2}},
      {2024, 11, 4, 4, CivilDate{2024, 11, 28}},  // Thanksgiving
      {1900, 1, 1, 1, CivilDate{1900, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NthWeekday(c.year, c.month, c.weekday, c.nth), c.day)
        << c.year << "-" << c.month << " weekday " << c.weekday << " nth " << c.nth;
  }
  // A rule for the fifth Monday of June gives only the years that have one.
  EXPECT_EQ(Expand({{.kind = HolidayRule::Kind::kNthWeekday, .month = 6, .weekday = 1, .nth = 5}},
                   2020, 2026),
            (std::vector<std::string>{"2020-06-29", "2025-06-30", "2026-06-29"}));
}

// A weekday on or after / on or before a date, on each day the week allows.
TEST(HolidayRules, WeekdayOnOrAfterAndOnOrBefore) {
  using K = HolidayRule::Kind;
  const HolidayRule midsummer_eve = {.kind = K::kOnOrAfter, .month = 6, .day = 19, .weekday = 5};
  const HolidayRule victoria_day = {.kind = K::kOnOrBefore, .month = 5, .day = 24, .weekday = 1};
  const HolidayRule election_day = {.kind = K::kOnOrAfter, .month = 11, .day = 2, .weekday = 2};
  // February 29 outside a leap year: on or after is from March 1, on or before
  // up to February 28.
  const HolidayRule after_leap = {.kind = K::kOnOrAfter, .month = 2, .day = 29, .weekday = 1};
  const HolidayRule before_leap = {.kind = K::kOnOrBefore, .month = 2, .day = 29, .weekday = 1};
  const struct {
    HolidayRule rule;
    int year;
    std::string day;
  } cases[] = {
      {midsummer_eve, 2020, "2020-06-19"}, {midsummer_eve, 2025, "2025-06-20"},
      {midsummer_eve, 2024, "2024-06-21"}, {midsummer_eve, 2018, "2018-06-22"},
      {midsummer_eve, 2023, "2023-06-23"}, {midsummer_eve, 2022, "2022-06-24"},
      {midsummer_eve, 2021, "2021-06-25"}, {victoria_day, 2021, "2021-05-24"},
      {victoria_day, 2027, "2027-05-24"},  {victoria_day, 2024, "2024-05-20"},
      {victoria_day, 2025, "2025-05-19"},  {election_day, 2010, "2010-11-02"},
      {election_day, 2016, "2016-11-08"},  {election_day, 2020, "2020-11-03"},
      {election_day, 2024, "2024-11-05"},  {after_leap, 2023, "2023-03-06"},
      {after_leap, 2024, "2024-03-04"},    {before_leap, 2023, "2023-02-27"},
      {before_leap, 2024, "2024-02-26"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expand({c.rule}, c.year, c.year), std::vector<std::string>{c.day}) << c.day;
  }
}

TEST(HolidayRules, FixedDatesObservedOnEachWeekday) {
  // July 4 on every weekday, 2021 (Sunday) to 2027 (Sunday), with 2026 a Saturday.
  const std::map<Observe, std::vector<std::string>> expected = {
      {Observe::kNone,
       {"2021-07-04", "2022-07-04", "2023-07-04", "2024-07-04", "2025-07-04", "2026-07-04",
        "2027-07-04"}},
      {Observe::kNearest,
       {"2021-07-04", "2021-07-05", "2022-07-04", "2023-07-04", "2024-07-04", "2025-07-04",
        "2026-07-03", "2026-07-04", "2027-07-04", "2027-07-05"}},
      {Observe::kSubstitute,
       {"2021-07-04", "2021-07-05", "2022-07-04", "2023-07-04", "2024-07-04", "2025-07-04",
        "2026-07-04", "2026-07-06", "2027-07-04", "2027-07-05"}},
  };
  for (const auto& [observe, days] : expected) {
    EXPECT_EQ(Expand({Fixed(7, 4, observe)}, 2021, 2027), days) << static_cast<int>(observe);
  }
  // February 29 only in leap years; 2000 is one, 1900 and 2100 are not.
  EXPECT_EQ(Expand({Fixed(2, 29)}, 1900, 2004),
            (std::vector<std::string>{
                "1904-02-29", "1908-02-29", "1912-02-29", "1916-02-29", "1920-02-29", "1924-02-29",
                "1928-02-29", "1932-02-29", "1936-02-29", "1940-02-29", "1944-02-29", "1948-02-29",
                "1952-02-29", "1956-02-29", "1960-02-29", "1964-02-29", "1968-02-29", "1972-02-29",
                "1976-02-29", "1980-02-29", "1984-02-29", "1988-02-29", "1992-02-29", "1996-02-29",
                "2000-02-29", "2004-02-29"}));
}

// Japan's Vernal and Autumnal Equinox Days of 2000..2030 as the National
// Astronomical Observatory of Japan announced them.
TEST(HolidayRules, JapanEquinoxDaysAsPublished) {
  const int vernal_20[] = {2000, 2001, 2004, 2005, 2008, 2009, 2012, 2013, 2016,
                           2017, 2020, 2021, 2024, 2025, 2026, 2028, 2029, 2030};
  const int autumnal_22[] = {2012, 2016, 2020, 2024, 2028};
  for (int year = 2000; year <= 2030; ++year) {
    const bool v20 =
        std::find(std::begin(vernal_20), std::end(vernal_20), year) != std::end(vernal_20);
    const bool a22 =
        std::find(std::begin(autumnal_22), std::end(autumnal_22), year) != std::end(autumnal_22);
    EXPECT_EQ(JapanEquinox(year, 3), (CivilDate{year, 3, v20 ? 20 : 21})) << year;
    EXPECT_EQ(JapanEquinox(year, 9), (CivilDate{year, 9, a22 ? 22 : 23})) << year;
  }
  // The rule gives the day, and takes an observance: Autumnal Equinox Day 2024 on a
  // Sunday is followed by a substitute Monday.
  EXPECT_EQ(
      Expand({{.kind = HolidayRule::Kind::kEquinox, .month = 3},
              {.kind = HolidayRule::Kind::kEquinox, .month = 9, .observe = Observe::kSubstitute}},
             2024, 2024, {true, false, false, false, false, false, false}),
      (std::vector<std::string>{"2024-03-20", "2024-09-22", "2024-09-23"}));
  // Every year of 1900..2099 gives a day near the astronomical one.
  for (int year = 1900; year <= 2099; ++year) {
    EXPECT_GE(JapanEquinox(year, 3).day, 19) << year;
    EXPECT_LE(JapanEquinox(year, 3).day, 22) << year;
    EXPECT_GE(JapanEquinox(year, 9).day, 21) << year;
    EXPECT_LE(JapanEquinox(year, 9).day, 24) << year;
  }
}

// Japan's citizen's holiday: a day that no rule gives, between two that rules give
// as they fall. Respect for the Aged Day (the third Monday of September) and the
// Autumnal Equinox Day on the Wednesday make one in 2009, 2015 and 2026.
TEST(HolidayRules, DayBetweenTwoHolidays) {
  using K = HolidayRule::Kind;
  const std::vector<HolidayRule> september = {
      {.kind = K::kNthWeekday, .month = 9, .weekday = 1, .nth = 3},
      {.kind = K::kEquinox, .month = 9},
      {.kind = K::kBetween}};
  const struct {
    int year;
    std::vector<std::string> days;
  } cases[] = {
      {2009, {"2009-09-21", "2009-09-22", "2009-09-23"}},
      {2015, {"2015-09-21", "2015-09-22", "2015-09-23"}},
      {2026, {"2026-09-21", "2026-09-22", "2026-09-23"}},
      {2020, {"2020-09-21", "2020-09-22"}},  // next to each other: no day between
      {2024, {"2024-09-16", "2024-09-22"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(september, c.year, c.year), c.days) << c.year;
  // The rule's years limit it.
  const std::vector<HolidayRule> may = {
      Fixed(5, 3), Fixed(5, 5), {.kind = K::kBetween, .to = 2005}};
  EXPECT_EQ(Expand(may, 2005, 2006),
            (std::vector<std::string>{"2005-05-03", "2005-05-04", "2005-05-05", "2006-05-03",
                                      "2006-05-05"}));
  // 2010-05-02 on a Sunday is observed on Monday the 3rd, which makes no day
  // between it and the 5th.
  EXPECT_EQ(
      Expand({Fixed(5, 2, Observe::kSubstitute), Fixed(5, 5), {.kind = K::kBetween}}, 2010, 2010),
      (std::vector<std::string>{"2010-05-02", "2010-05-03", "2010-05-05"}));
  // The day between comes first, and a substitute skips it: 2009-05-03 on a Sunday
  // is observed on the 6th.
  EXPECT_EQ(
      Expand({Fixed(5, 3, Observe::kSubstitute), Fixed(5, 5), {.kind = K::kBetween}}, 2009, 2009),
      (std::vector<std::string>{"2009-05-03", "2009-05-04", "2009-05-05", "2009-05-06"}));
}

// Observance by weekday: each weekday the date falls on to the nearest day of the
// weekday named, or to none. The New York Stock Exchange keeps New Year on a
// Sunday on the Monday and gives no Friday for one on a Saturday.
TEST(HolidayRules, FixedDatesObservedByWeekday) {
  auto by_weekday = [](int month, int day, std::array<int8_t, 7> on) {
    HolidayRule rule = Fixed(month, day, Observe::kPerWeekday);
    rule.observe_on = on;
    return rule;
  };
  const HolidayRule nyse_new_year = by_weekday(1, 1, {1, -1, -1, -1, -1, -1, -1});
  const HolidayRule new_year = by_weekday(1, 1, {1, -1, -1, -1, -1, -1, 5});
  const struct {
    HolidayRule rule;
    int first, last;
    std::vector<std::string> days;
  } cases[] = {
      {nyse_new_year, 2021, 2023, {"2021-01-01", "2022-01-01", "2023-01-01", "2023-01-02"}},
      {nyse_new_year, 2021, 2021, {"2021-01-01"}},
      {new_year, 2021, 2021, {"2021-01-01", "2021-12-31"}},
      {new_year, 2022, 2023, {"2021-12-31", "2022-01-01", "2023-01-01", "2023-01-02"}},
      // Back two days, and a weekday that is no weekend day.
      {by_weekday(1, 1, {5, -1, -1, -1, -1, -1, -1}), 2023, 2023, {"2022-12-30", "2023-01-01"}},
      {by_weekday(1, 1, {5, -1, -1, -1, -1, -1, -1}), 2022, 2022, {"2022-01-01", "2022-12-30"}},
      {by_weekday(1, 1, {-1, -1, -1, -1, 5, -1, -1}), 2026, 2026, {"2026-01-01", "2026-01-02"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expand({c.rule}, c.first, c.last), c.days) << c.first << " " << c.days.front();
  }
}

TEST(HolidayRules, SubstituteChainsAtChristmasAndNewYear) {
  const std::vector<HolidayRule> christmas = {Fixed(12, 25, Observe::kSubstitute),
                                              Fixed(12, 26, Observe::kSubstitute)};
  const std::vector<HolidayRule> boxing_first = {christmas[1], christmas[0]};
  const struct {
    int year;
    std::vector<std::string> days;
  } cases[] = {
      // Christmas on a Sunday, Boxing Day on the Monday: Christmas on Tuesday.
      {2022, {"2022-12-25", "2022-12-26", "2022-12-27"}},
      // Christmas on a Saturday: Monday 27 and Tuesday 28.
      {2021, {"2021-12-25", "2021-12-26", "2021-12-27", "2021-12-28"}},
      // Christmas on a Friday, Boxing Day on the Saturday: Monday 28.
      {2020, {"2020-12-25", "2020-12-26", "2020-12-28"}},
      {2024, {"2024-12-25", "2024-12-26"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expand(christmas, c.year, c.year), c.days) << c.year;
    // Written the other way round, the set of days is the same.
    EXPECT_EQ(Expand(boxing_first, c.year, c.year), c.days) << c.year;
  }
  // New Year's Day on a Saturday (2022) and on a Sunday (2023), with January 2 a
  // holiday too (as in Scotland): the chain runs to the Tuesday in both orders.
  const std::vector<HolidayRule> new_year = {Fixed(1, 1, Observe::kSubstitute),
                                             Fixed(1, 2, Observe::kSubstitute)};
  const std::vector<HolidayRule> second_first = {new_year[1], new_year[0]};
  EXPECT_EQ(Expand(new_year, 2022, 2023),
            (std::vector<std::string>{"2022-01-01", "2022-01-02", "2022-01-03", "2022-01-04",
                                      "2023-01-01", "2023-01-02", "2023-01-03"}));
  EXPECT_EQ(Expand(second_first, 2022, 2023), Expand(new_year, 2022, 2023));
  // Under `nearest`, New Year 2022 on a Saturday is observed in 2021.
  EXPECT_EQ(Expand({Fixed(1, 1, Observe::kNearest)}, 2022, 2022),
            (std::vector<std::string>{"2021-12-31", "2022-01-01"}));
  // Another weekend (Friday and Saturday): Friday goes back to Thursday, Saturday
  // on to Sunday.
  const std::array<bool, 7> fri_sat = {false, false, false, false, false, true, true};
  EXPECT_EQ(Expand({Fixed(1, 1, Observe::kNearest)}, 2021, 2022, fri_sat),
            (std::vector<std::string>{"2020-12-31", "2021-01-01", "2022-01-01", "2022-01-02"}));
}

TEST(HolidayRules, FromToAndTheRangeOfTheNumbering) {
  HolidayRule juneteenth = Fixed(6, 19, Observe::kNearest);
  juneteenth.from = 2021;
  juneteenth.to = 2022;
  EXPECT_EQ(Expand({juneteenth}, 2019, 2023),
            (std::vector<std::string>{"2021-06-18", "2021-06-19", "2022-06-19", "2022-06-20"}));
  // A rule whose day leaves 1900-01-01..2100-02-28 is named; its other days stay,
  // with 1902's (1901-12-10), which falls within the set's years.
  HolidayRuleSet set{.first_year = 1900,
                     .last_year = 1901,
                     .rules = {{.kind = HolidayRule::Kind::kEaster, .easter_offset = -110}}};
  const RuleExpansion e = ExpandHolidayRules(set);
  EXPECT_EQ(Texts(e.days), (std::vector<std::string>{"1900-12-18", "1901-12-10"}));
  EXPECT_EQ(e.out_of_range, std::vector<size_t>{0});
}

TEST(HolidayRules, DaysAcrossTheEndsOfTheYears) {
  const std::array<bool, 7> fri_sat = {false, false, false, false, false, true, true};
  const struct {
    std::vector<HolidayRule> rules;
    int first, last;
    std::array<bool, 7> weekend;
    std::vector<std::string> days;
  } cases[] = {
      // New Year 2061 on a Saturday is observed on Friday 2060-12-31.
      {{Fixed(1, 1, Observe::kNearest)}, 2060, 2060, {}, {"2060-01-01", "2060-12-31"}},
      // New Year's Eve 2023 on a Sunday is observed on Monday 2024-01-01; 2024's on a
      // Tuesday. A day observed after the last year stays, as before.
      {{Fixed(12, 31, Observe::kNearest)}, 2024, 2024, {}, {"2024-01-01", "2024-12-31"}},
      {{Fixed(12, 31, Observe::kSubstitute)},
       2023,
       2023,
       {},
       {"2023-01-02", "2023-12-31", "2024-01-01"}},
      // New Year 2100 on a Friday, under a Friday-and-Saturday weekend; 2100's rules
      // for days after February 28 are no error.
      {{Fixed(1, 1, Observe::kNearest), Fixed(12, 25)},
       2099,
       2099,
       fri_sat,
       {"2099-01-01", "2099-12-25", "2099-12-31"}},
      // 100 days before Easter: 2100's (March 28) falls on 2099-12-18.
      {{{.kind = HolidayRule::Kind::kEaster, .easter_offset = -100}},
       2099,
       2099,
       {},
       {"2099-01-02", "2099-12-18"}},
      // Before 1900 nothing is expanded: the numbering starts on 1900-01-01.
      {{Fixed(12, 31, Observe::kNearest)}, 1900, 1900, {}, {"1900-12-31"}},
  };
  for (const auto& c : cases) {
    const std::array<bool, 7> weekend =
        c.weekend == std::array<bool, 7>{} ? HolidayRuleSet{}.weekend : c.weekend;
    EXPECT_EQ(Expand(c.rules, c.first, c.last, weekend), c.days) << c.first << ".." << c.last;
  }
}

TEST(HolidayRules, SubstituteSkipsTheOtherHolidays) {
  // Christmas 2022 on a Sunday, with 26 December a holiday of the calendar.
  HolidayRuleSet christmas{
      .first_year = 2022, .last_year = 2022, .rules = {Fixed(12, 25, Observe::kSubstitute)}};
  EXPECT_EQ(Texts(ExpandHolidayRules(christmas).days),
            (std::vector<std::string>{"2022-12-25", "2022-12-26"}));
  EXPECT_EQ(Texts(ExpandHolidayRules(christmas, {Day("2022-12-26"), Day("2022-12-27")}).days),
            (std::vector<std::string>{"2022-12-25", "2022-12-28"}));
  // Sets expanded together skip each other's days, as they fell and as observed,
  // whichever comes first; each expansion holds only its own set's days.
  HolidayRuleSet boxing{
      .first_year = 2021, .last_year = 2022, .rules = {Fixed(12, 26, Observe::kSubstitute)}};
  christmas.first_year = 2021;
  for (const bool boxing_first : {false, true}) {
    std::vector<const HolidayRuleSet*> sets = {&christmas, &boxing};
    if (boxing_first) std::swap(sets[0], sets[1]);
    const std::vector<RuleExpansion> e = ExpandHolidayRuleSets(sets, {});
    std::vector<std::string> all;
    for (const RuleExpansion& x : e) {
      for (const std::string& t : Texts(x.days)) all.push_back(t);
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"2021-12-25", "2021-12-26", "2021-12-27", "2021-12-28",
                                             "2022-12-25", "2022-12-26", "2022-12-27"}))
        << boxing_first;
    EXPECT_EQ(Texts(e[boxing_first ? 1 : 0].days).back(), "2022-12-27") << boxing_first;
  }
}

// --- Sources -------------------------------------------------------------------

// A loader over files held in memory.
SourceLoader Files(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) {
    const auto it = files.find(path);
    if (it == files.end()) return SourceFile{.error = "No such file or directory"};
    return SourceFile{.found = true, .text = it->second};
  };
}

std::vector<std::string> Messages(const std::vector<SourceError>& errors) {
  std::vector<std::string> out;
  for (const SourceError& e : errors) out.push_back(FormatError(e));
  return out;
}

SourceResult Read(const std::string& source, const std::map<std::string, std::string>& files = {}) {
  return ReadCalendarSource(source, "dir/cal.toml", Files(files));
}

// The holidays of each calendar as texts, by code, and its workdays as Sun..Sat.
std::map<std::string, std::pair<std::string, std::vector<std::string>>> Calendars(
    const SourceResult& r) {
  EXPECT_EQ(Messages(r.errors), std::vector<std::string>{});
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> out;
  for (const SourceCalendar& c : r.calendars) {
    std::string week;
    for (int d = 0; d < 7; ++d) week += c.work_day[d] ? "SMTWTFS"[d] : '-';
    out[c.code] = {week, Texts(c.holidays)};
  }
  return out;
}

// The errors that list the kinds of rules (rule_kinds_test.cpp builds them from the
// table itself).
const std::string kAnyKind =
    "a rule must be a fixed date (month, day), the n-th weekday of a month (month, weekday, "
    "nth), an offset from Easter Sunday (easter), an offset from Orthodox Easter Sunday "
    "(orthodox_easter), a weekday on or after a date (weekday, "
    "on_or_after), a weekday on or before a date (weekday, on_or_before), an equinox day in "
    "Japan (equinox) or a day between two holidays (between_holidays)";
const std::string kObserveOnly =
    "\"observe\" applies to fixed dates (month, day) or equinox days (equinox) only";

TEST(RuleSources, SetsUsedAndJoined) {
  const SourceResult r = Read(R"(
include = ["feeds/company.toml"]

[holidays.a]
years = [2022, 2022]
dates = [2022-03-01]
omit = [2022-12-27]
rules = [{ month = 12, day = 25, observe = "substitute" }, { month = 12, day = 26, observe = "substitute" }]

[[calendar]]
code = "ONE"
name = "First office"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
use = ["a", "company"]
holidays = [2022-03-01, 2022-07-01]

[[calendar]]
code = "two"
workdays = ["Sun", "Mon", "Tue", "Wed", "Thu"]
holidays = [2022-05-05]

[[calendar]]
code = "BOTH"
join = ["one", "TWO"]
holidays = [2022-08-08]

[[calendar]]
code = "SIX"
join = ["BOTH"]
workdays = ["Mon", "Tue", "Wed", "Sat"]
)",
                              {{"dir/feeds/company.toml",
                                "include = ['../more/x.toml']\n"
                                "[holidays.company]\n"
                                "dates = [2022-06-06]\n"},
                               {"dir/more/x.toml", "[holidays.unused]\ndates = []\n"}});
  EXPECT_EQ(Messages(r.warnings),
            std::vector<std::string>{
                "dir/more/x.toml:1:1: holiday set \"unused\" is not used by any calendar"});
  const auto cals = Calendars(r);
  const std::vector<std::string> one = {"2022-03-01", "2022-06-06", "2022-07-01", "2022-12-25",
                                        "2022-12-26"};
  EXPECT_EQ(cals.at("ONE"), std::make_pair(std::string("-MTWTF-"), one));
  EXPECT_EQ(cals.at("TWO").first, "SMTWT--");
  const std::vector<std::string> both = {"2022-03-01", "2022-05-05", "2022-06-06", "2022-07-01",
                                         "2022-08-08", "2022-12-25", "2022-12-26"};
  EXPECT_EQ(cals.at("BOTH"), std::make_pair(std::string("-MTWT--"), both));
  EXPECT_EQ(cals.at("SIX"), std::make_pair(std::string("-MTW---"), both));
  EXPECT_EQ(r.calendars[0].name, "First office");
}

TEST(RuleSources, EachErrorWithItsPlace) {
  const std::string cal = "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\n";
  const std::string uses = cal + "use = [\"s\"]\n";
  const std::string set = "[holidays.s]\nyears = [2020, 2021]\n";
  const struct {
    std::string source;
    std::vector<std::string> errors;
  } cases[] = {
      {uses + set + "rules = [{ month = 2, day = 30 }]\n",
       {"dir/cal.toml:7:29: the date --02-30 never exists"}},
      {uses + set + "rules = [{ month = 4, day = 31, observe = \"substitute\" }]\n",
       {"dir/cal.toml:7:29: the date --04-31 never exists"}},
      {uses + set +
           "rules = [{ month = 2, weekday = \"Mon\" }, { day = 1 }, { easter = 1, "
           "day = 2 }, 5]\n",
       {"dir/cal.toml:7:10: " + kAnyKind, "dir/cal.toml:7:42: " + kAnyKind,
        "dir/cal.toml:7:55: " + kAnyKind,
        "dir/cal.toml:7:80: a rule must be a table ({ month = 1, day = 1 }, ...)"}},
      {uses + set +
           "rules = [{ month = 13, day = 1 }, { month = 5, weekday = \"Mo\", nth = 0 "
           "}, { easter = 1, observe = \"nearest\", colour = 2 }]\n",
       {"dir/cal.toml:7:20: \"month\" must be a month, 1 to 12",
        "dir/cal.toml:7:58: a weekday must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" "
        "\"Fri\" \"Sat\"",
        "dir/cal.toml:7:70: \"nth\" must be 1 to 5, or -1 to -5 from the end",
        "dir/cal.toml:7:119: unknown key \"colour\" in a rule (expected month, day, weekday, "
        "nth, easter, orthodox_easter, on_or_after, on_or_before, equinox, between_holidays, "
        "observe, from, to, name)",
        "dir/cal.toml:7:99: " + kObserveOnly}},
      {uses + set +
           "rules = [{ month = 1, day = 1, observe = \"monday\", from = 2022, to = 2021 }]\n",
       {"dir/cal.toml:7:42: \"observe\" must be \"none\", \"nearest\" or \"substitute\"",
        "dir/cal.toml:7:70: \"to\" is before \"from\""}},
      {uses + "[holidays.s]\nyears = [1899, 2100]\nrules = [{ month = 1, day = 1 }]\n",
       {"dir/cal.toml:6:9: years [1899, 2100] reach outside 1900..2099, where rules can be "
        "expanded (the numbering leaves the civil calendar in 2100)"}},
      {uses + "[holidays.s]\nyears = [2021]\n",
       {"dir/cal.toml:6:9: \"years\" must be [FIRST, "
        "LAST], two years in order"}},
      {uses + "[holidays.s]\nrules = [{ month = 1, day = 1 }]\n",
       {"dir/cal.toml:6:9: a set with rules needs the years to expand them for (years = [FIRST, "
        "LAST])"}},
      {uses + set +
           "weekend = [\"Sat\", \"Sun\", \"Sat\"]\nomit = [2020-01-02, 2020-01-01]\n"
           "rules = [{ month = 1, day = 1 }]\nlabel = 1\n",
       {"dir/cal.toml:10:9: unknown key \"label\" in a holiday set (expected years, weekend, "
        "dates, omit, rules, make_up_days)",
        "dir/cal.toml:7:26: weekend day \"Sat\" listed twice",
        "dir/cal.toml:8:9: omit 2020-01-02: no rule of the set makes this day"}},
      {uses + set + "weekend = [\"Sun\", \"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\", \"Sat\"]\n",
       {"dir/cal.toml:7:11: a weekend of all seven days leaves no day to observe on"}},
      // 200 days before Easter lies in the year before, and is kept.
      {uses + set + "rules = [{ easter = -200 }]\n", {}},
      {uses + "[holidays.s]\nyears = [1900, 1900]\nrules = [{ easter = -110 }]\n",
       {"dir/cal.toml:7:10: the rule makes a day outside 1900-01-01..2100-02-28, where rules "
        "apply"}},
      {cal + "use = [\"s\", \"t\", 3]\n" + "[holidays.s]\n",
       {"dir/cal.toml:4:18: \"use\" must be an array of holiday set names",
        "dir/cal.toml:4:13: holiday set \"t\" is not defined"}},
      {cal + "join = [\"X\", \"C\"]\n",
       {"dir/cal.toml:4:9: calendar \"X\" is not defined in this source",
        "dir/cal.toml:4:14: calendar \"C\" joins itself through \"C\""}},
      {cal + "[[calendar]]\ncode = \"D\"\nworkdays = [\"Tue\"]\njoin = [\"C\"]\n",
       {"dir/cal.toml:7:8: the joined calendars have no working weekday in common"}},
      {cal + "name = \"tab\\there\"\njoin = []\n",
       {"dir/cal.toml:4:8: \"name\" must be a text of at most 200 printable ASCII characters",
        "dir/cal.toml:5:8: \"join\" must name at least one calendar"}},
      {"[holidays.\"a b\"]\n[holidays]\nx = 1\n" + cal,
       {"dir/cal.toml:1:1: holiday set name \"a b\" may hold only letters, digits, \"_\" and \"-\"",
        "dir/cal.toml:3:5: holiday set \"x\" must be a table ([holidays.x])"}},
      {"include = [\"cal.toml\", \"a.toml\", \"gone.toml\", 7]\n" + cal,
       {"dir/cal.toml:1:12: include cycle: dir/cal.toml -> dir/cal.toml",
        "dir/b.toml:2:1: [[calendar]] tables belong in the source being built; an included file "
        "holds holiday sets",
        "dir/b.toml:1:12: include cycle: dir/a.toml -> dir/b.toml -> dir/a.toml",
        "dir/a.toml:2:1: holiday set \"b\" is defined twice (first at dir/b.toml:3:1)",
        "dir/cal.toml:1:34: cannot read \"dir/gone.toml\": No such file or directory",
        "dir/cal.toml:1:47: an include must be a file path (a non-empty string)"}},
  };
  const std::map<std::string, std::string> files = {
      {"dir/a.toml", "include = ['b.toml']\n[holidays.b]\n"},
      {"dir/b.toml", "include = ['./a.toml']\n[[calendar]]\n[holidays.b]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Messages(Read(c.source, files).errors), c.errors) << c.source;
  }
  // Without a loader, an include is refused.
  EXPECT_EQ(Messages(ReadCalendarSource("include = ['x.toml']\n" + cal, "cal.toml").errors),
            std::vector<std::string>{
                "cal.toml:1:12: cannot include \"x.toml\" here (no files can be read)"});
}

// A weekday on or after / on or before a date as a source spells it, and its errors.
TEST(RuleSources, WeekdayNearADate) {
  const std::string head =
      "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2024, 2024]\n";
  const auto cals =
      Calendars(Read(head + "rules = [{ weekday = \"Fri\", on_or_after = \"06-19\" }, "
                            "{ weekday = \"mon\", on_or_before = \"05-24\", from = 2000 }]\n"));
  EXPECT_EQ(cals.at("C").second, (std::vector<std::string>{"2024-05-20", "2024-06-21"}));
  const struct {
    std::string rules;
    std::vector<std::string> errors;
  } cases[] = {
      {"{ weekday = \"Friday\", on_or_after = \"06-19\" }",
       {"dir/cal.toml:7:22: a weekday must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" "
        "\"Fri\" \"Sat\""}},
      {"{ weekday = \"Fri\", on_or_after = \"6-19\" }, "
       "{ weekday = \"Fri\", on_or_before = 619 }, "
       "{ weekday = \"Fri\", on_or_after = 2024-06-19 }",
       {"dir/cal.toml:7:43: \"on_or_after\" must be a month and day, \"MM-DD\"",
        "dir/cal.toml:7:87: \"on_or_before\" must be a month and day, \"MM-DD\"",
        "dir/cal.toml:7:127: \"on_or_after\" must be a month and day, \"MM-DD\""}},
      {"{ weekday = \"Mon\", on_or_before = \"02-30\" }, "
       "{ weekday = \"Mon\", on_or_after = \"13-01\" }",
       {"dir/cal.toml:7:44: the date --02-30 never exists",
        "dir/cal.toml:7:88: the date --13-01 never exists"}},
      {"{ on_or_after = \"06-19\" }, { weekday = \"Fri\", on_or_after = \"06-19\", "
       "on_or_before = \"06-25\" }, { weekday = \"Fri\", month = 6, on_or_after = \"06-19\" }",
       {"dir/cal.toml:7:10: " + kAnyKind, "dir/cal.toml:7:37: " + kAnyKind,
        "dir/cal.toml:7:105: " + kAnyKind}},
      {"{ weekday = \"Fri\", on_or_after = \"06-19\", observe = \"nearest\" }",
       {"dir/cal.toml:7:62: " + kObserveOnly}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Messages(Read(head + "rules = [" + c.rules + "]\n").errors), c.errors) << c.rules;
  }
}

// observe = { Sat = "none", Sun = "Mon" } as a source spells it, and its errors.
TEST(RuleSources, ObserveByWeekday) {
  const std::string head =
      "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2021, 2023]\n";
  const auto cals = Calendars(Read(
      head + "rules = [{ month = 1, day = 1, observe = { Sat = \"none\", sun = \"MON\" } }]\n"));
  EXPECT_EQ(cals.at("C").second,
            (std::vector<std::string>{"2021-01-01", "2022-01-01", "2023-01-01", "2023-01-02"}));
  const std::string names = "\"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" \"Fri\" \"Sat\"";
  const struct {
    std::string observe;
    std::vector<std::string> errors;
  } cases[] = {
      {"{ Saturday = \"Fri\", Sun = \"Monday\" }",
       {"dir/cal.toml:7:44: a key of \"observe\" must be a weekday, one of " + names,
        "dir/cal.toml:7:68: an observed day must be \"none\" or a weekday, one of " + names}},
      {"{ Sat = \"Sat\", Sun = 1, sun = \"Mon\" }",
       {"dir/cal.toml:7:50: a day on Sat cannot be observed on the same weekday (\"none\" for "
        "no observed day)",
        "dir/cal.toml:7:63: an observed day must be \"none\" or a weekday, one of " + names,
        "dir/cal.toml:7:66: \"observe\" names \"Sun\" twice"}},
      {"{}",
       {"dir/cal.toml:7:42: \"observe\" by weekday must name at least one weekday ({ Sat = "
        "\"Fri\", Sun = \"Mon\" })"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Messages(
            Read(head + "rules = [{ month = 1, day = 1, observe = " + c.observe + " }]\n").errors),
        c.errors)
        << c.observe;
  }
  // Only fixed dates observe, in either form.
  EXPECT_EQ(Messages(Read(head + "rules = [{ easter = 1, observe = { Sun = \"Mon\" } }]\n").errors),
            std::vector<std::string>{"dir/cal.toml:7:34: " + kObserveOnly});
}

// equinox = "vernal" / "autumnal" as a source spells it, and its errors.
TEST(RuleSources, EquinoxDays) {
  const std::string head =
      "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2024, 2024]\nweekend = [\"Sun\"]\n";
  const auto cals =
      Calendars(Read(head + "rules = [{ equinox = \"vernal\" }, "
                            "{ equinox = \"autumnal\", observe = \"substitute\" }]\n"));
  EXPECT_EQ(cals.at("C").second,
            (std::vector<std::string>{"2024-03-20", "2024-09-22", "2024-09-23"}));
  EXPECT_EQ(
      Messages(Read(head + "rules = [{ equinox = \"spring\" }, { equinox = 3 }, "
                           "{ equinox = \"vernal\", month = 3 }]\n")
                   .errors),
      (std::vector<std::string>{"dir/cal.toml:8:22: \"equinox\" must be \"vernal\" or \"autumnal\"",
                                "dir/cal.toml:8:46: \"equinox\" must be \"vernal\" or \"autumnal\"",
                                "dir/cal.toml:8:51: " + kAnyKind}));
}

// orthodox_easter = N as a source spells it, and its errors.
TEST(RuleSources, OrthodoxEaster) {
  const std::string head =
      "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2024, 2025]\n";
  const auto cals =
      Calendars(Read(head + "rules = [{ orthodox_easter = -2, name = \"Orthodox Good Friday\" }, "
                            "{ orthodox_easter = 50, from = 2025 }]\n"));
  EXPECT_EQ(cals.at("C").second,
            (std::vector<std::string>{"2024-05-03", "2025-04-18", "2025-06-09"}));
  const std::string offset =
      "\"orthodox_easter\" must be an offset in days from Orthodox Easter Sunday, -366 to 366";
  EXPECT_EQ(Messages(Read(head + "rules = [{ orthodox_easter = 367 }, { orthodox_easter = \"1\" "
                                 "}, { orthodox_easter = 1, easter = 1 }, { orthodox_easter = 1, "
                                 "observe = \"nearest\" }]\n")
                         .errors),
            (std::vector<std::string>{
                "dir/cal.toml:7:30: " + offset, "dir/cal.toml:7:57: " + offset,
                "dir/cal.toml:7:64: " + kAnyKind, "dir/cal.toml:7:134: " + kObserveOnly}));
}

// between_holidays = true as a source spells it, and its errors.
TEST(RuleSources, DayBetweenTwoHolidays) {
  const std::string head =
      "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n"
      "[holidays.s]\nyears = [2026, 2026]\n";
  const auto cals =
      Calendars(Read(head + "rules = [{ month = 9, weekday = \"Mon\", nth = 3 }, "
                            "{ equinox = \"autumnal\" }, { between_holidays = true }]\n"));
  EXPECT_EQ(cals.at("C").second,
            (std::vector<std::string>{"2026-09-21", "2026-09-22", "2026-09-23"}));
  EXPECT_EQ(Messages(Read(head + "rules = [{ between_holidays = false }, { between_holidays = 1 }, "
                                 "{ between_holidays = true, observe = \"nearest\" }]\n")
                         .errors),
            (std::vector<std::string>{
                "dir/cal.toml:7:31: \"between_holidays\" must be true (or left out)",
                "dir/cal.toml:7:61: \"between_holidays\" must be true or false",
                "dir/cal.toml:7:103: " + kObserveOnly}));
}

// Christmas 2022 fell on a Sunday: its substitute day is the first weekday that
// is no holiday of the calendar using the set, from whichever list that comes.
TEST(RuleSources, SubstituteSkipsEveryHolidayOfTheCalendar) {
  const std::string christmas =
      "[holidays.xmas]\nyears = [2022, 2022]\n"
      "rules = [{ month = 12, day = 25, observe = \"substitute\" }]\n";
  const std::string boxing =
      "[holidays.boxing]\nyears = [2022, 2022]\nrules = [{ month = 12, day = 26 }]\n";
  const std::string week = "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n";
  const std::string cal = "[[calendar]]\ncode = \"C\"\n" + week;
  const struct {
    std::string source;
    std::vector<std::string> days;  // C's in December 2022
  } cases[] = {
      {christmas + cal + "use = [\"xmas\"]\n", {"2022-12-25", "2022-12-26"}},
      // A one-off date of the set.
      {"[holidays.xmas]\nyears = [2022, 2022]\ndates = [2022-12-26]\n"
       "rules = [{ month = 12, day = 25, observe = \"substitute\" }]\n" +
           cal + "use = [\"xmas\"]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27"}},
      // The substitute day that the one-off date moves may be omitted.
      {"[holidays.xmas]\nyears = [2022, 2022]\ndates = [2022-12-26]\nomit = [2022-12-27]\n"
       "rules = [{ month = 12, day = 25, observe = \"substitute\" }]\n" +
           cal + "use = [\"xmas\"]\n",
       {"2022-12-25", "2022-12-26"}},
      // The calendar's own holidays.
      {christmas + cal + "use = [\"xmas\"]\nholidays = [2022-12-26, 2022-12-27]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27", "2022-12-28"}},
      // Another set's rule or one-off date, in either order of `use`.
      {christmas + boxing + cal + "use = [\"xmas\", \"boxing\"]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27"}},
      {christmas + boxing + cal + "use = [\"boxing\", \"xmas\"]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27"}},
      {christmas + "[holidays.extra]\ndates = [2022-12-26]\n" + cal +
           "use = [\"extra\", \"xmas\"]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27"}},
      // A joined calendar's holidays, in the calendar that joins it; the joined
      // calendar keeps its own days, and another calendar using the set alone too.
      {christmas + cal + "join = [\"K\"]\nuse = [\"xmas\"]\n[[calendar]]\ncode = \"K\"\n" + week +
           "holidays = [2022-12-26]\n[[calendar]]\ncode = \"L\"\n" + week + "use = [\"xmas\"]\n",
       {"2022-12-25", "2022-12-26", "2022-12-27"}},
  };
  for (const auto& c : cases) {
    const SourceResult r = Read(c.source);
    EXPECT_EQ(Messages(r.errors), std::vector<std::string>{}) << c.source;
    EXPECT_EQ(Messages(r.warnings), std::vector<std::string>{}) << c.source;
    if (!r.errors.empty()) continue;
    std::map<std::string, std::vector<std::string>> december;
    for (const SourceCalendar& k : r.calendars) {
      for (int32_t d : k.holidays) {
        if (d >= Day("2022-12-01") && d <= Day("2022-12-31")) december[k.code].push_back(Text(d));
      }
    }
    EXPECT_EQ(december["C"], c.days) << c.source;
    if (december.count("L") != 0) {
      EXPECT_EQ(december["K"], std::vector<std::string>{"2022-12-26"});
      EXPECT_EQ(december["L"], (std::vector<std::string>{"2022-12-25", "2022-12-26"}));
    }
  }
}

TEST(RuleSources, WarningsWithTheirPlace) {
  const std::string cal = "[[calendar]]\ncode = \"C\"\nworkdays = [\"Mon\"]\nuse = [\"s\"]\n";
  const std::string set = "[holidays.s]\nyears = [2020, 2021]\n";
  const struct {
    std::string source;
    std::vector<std::string> warnings;
  } cases[] = {
      {cal + set + "weekend = []\nrules = [{ month = 1, day = 1, observe = \"nearest\" }]\n",
       {"dir/cal.toml:7:11: weekend = [] holds no weekend day, so \"observe\" never moves a day"}},
      {cal + set + "weekend = []\n",
       {"dir/cal.toml:7:11: weekend = [] holds no weekend day, so \"observe\" never moves a day"}},
      {cal + set +
           "rules = [\n  { month = 1, day = 1, from = 2022 },\n  { month = 2, day = 1, to = 2019 "
           "},\n  { month = 3, day = 1, from = 2015, to = 2019 },\n  { month = 4, day = 1, from "
           "= 2021, to = 2030 },\n]\n",
       {"dir/cal.toml:8:3: the rule's years (from 2022) lie outside the set's years [2020, 2021], "
        "so it gives no day",
        "dir/cal.toml:9:3: the rule's years (to 2019) lie outside the set's years [2020, 2021], so "
        "it gives no day",
        "dir/cal.toml:10:3: the rule's years (2015 to 2019) lie outside the set's years [2020, "
        "2021], so it gives no day"}},
      // 2022's rule gives a day within the set's years: no warning.
      {cal + "[holidays.s]\nyears = [2021, 2021]\n"
             "rules = [{ month = 1, day = 1, observe = \"nearest\", from = 2022 }]\n",
       {}},
  };
  for (const auto& c : cases) {
    const SourceResult r = Read(c.source);
    EXPECT_EQ(Messages(r.errors), std::vector<std::string>{}) << c.source;
    EXPECT_EQ(Messages(r.warnings), c.warnings) << c.source;
  }
}

using shipped_catalogue::ReadData;
using shipped_catalogue::WeekdayHolidays;

TEST(RuleSources, PrintedSourceReadsBackToTheSameCalendars) {
  for (const char* name :
       {"sample.toml", "calendars/GB-EAW.toml", "calendars/DE.toml", "calendars/US.toml"}) {
    const SourceResult r = ReadData(name);
    const std::string printed = PrintCalendarSource(r.calendars);
    const SourceResult again = ReadCalendarSource(printed, "printed.toml");
    ASSERT_TRUE(again.errors.empty()) << FormatError(again.errors[0]);
    EXPECT_EQ(WriteCalendarFile(again.calendars), WriteCalendarFile(r.calendars)) << name;
    EXPECT_EQ(again.calendars[0].name, r.calendars[0].name);
  }
  SourceCalendar late{.code = "Q\"", .name = "a \\ b", .work_day = {true}};
  late.holidays = {Day("2100-02-28"), Day("2100-02-29"), Day("2100-03-01")};
  EXPECT_EQ(PrintCalendarSource({late}),
            "[[calendar]]\ncode = \"Q\\\"\"\nname = \"a \\\\ b\"\nworkdays = [\"Sun\"]\n"
            "holidays = [\n  2100-02-28, \"2100-02-29\", \"2100-03-01\",\n]\n");
}

TEST(RuleSources, SampleKeepsItsDays) {
  // The days the sample listed one by one before it became rules.
  const char* easter[] = {"2020-04-12", "2021-04-04", "2022-04-17", "2023-04-09",
                          "2024-03-31", "2025-04-20", "2026-04-05", "2027-03-28",
                          "2028-04-16", "2029-04-01", "2030-04-21"};
  std::vector<int32_t> std_days, six_days;
  for (int y = 2020; y <= 2030; ++y) {
    const std::string year = std::to_string(y);
    const int32_t e = Day(easter[y - 2020]);
    std_days.insert(std_days.end(), {Day(year + "-01-01"), e - 2, e + 1, Day(year + "-05-01"),
                                     Day(year + "-12-25"), Day(year + "-12-26")});
    six_days.insert(six_days.end(), {Day(year + "-01-01"), Day(year + "-12-25")});
  }
  const SourceResult r = ReadData("sample.toml");
  ASSERT_EQ(r.calendars.size(), 2u);
  EXPECT_EQ(r.calendars[0].code, "STD");
  EXPECT_EQ(Texts(r.calendars[0].holidays), Texts(std_days));
  EXPECT_EQ(r.calendars[1].code, "SIXDAY");
  EXPECT_EQ(Texts(r.calendars[1].holidays), Texts(six_days));
}

// The weekday holidays from 24 December to 7 January at both ends of each shipped
// source: days observed across 1 January belong to the year they fall in.
TEST(ShippedHolidays, ObservedAcrossTheEndsOfTheYears) {
  const struct {
    const char* name;
    std::vector<std::string> days;
  } cases[] = {
      // New Year 1995 on a Sunday; Christmas 2060 on a Saturday, Boxing Day on the
      // Sunday; New Year 2061 on a Saturday, observed by substitute in 2061.
      {"calendars/GB-EAW.toml", {"1995-01-02", "2060-12-27", "2060-12-28"}},
      {"calendars/DE.toml", {}},
      // New Year 2061 on a Saturday is observed on Friday 2060-12-31.
      {"calendars/US.toml", {"1995-01-02", "2060-12-24", "2060-12-31"}},
  };
  for (const auto& c : cases) {
    const SourceResult r = ReadData(c.name);
    std::vector<std::string> ends;
    for (int32_t d : r.calendars.at(0).holidays) {
      const int w = dates::WeekdayOf(d);
      const bool end = (d >= Day("1994-12-24") && d <= Day("1995-01-07")) ||
                       (d >= Day("2060-12-24") && d <= Day("2061-01-07"));
      if (end && w != 0 && w != 6) ends.push_back(Text(d));
    }
    EXPECT_EQ(ends, c.days) << c.name;
  }
}

TEST(ShippedHolidays, EnglandAndWales) {
  // GOV.UK, "UK bank holidays" (Cabinet Office), England and Wales, for 2012 and
  // later; the earlier years from the Banking and Financial Dealings Act 1971,
  // Schedule 1, with the Royal Proclamations published in The London Gazette that
  // moved the early May bank holiday of 1995 to 8 May, appointed 31 December 1999
  // (the Millennium), moved the spring bank holiday of 2002 to 4 June and
  // appointed 3 June 2002 (the Golden Jubilee), and appointed 29 April 2011 (the
  // Royal Wedding).
  const std::map<int, std::vector<std::string>> published = {
      {1995,
       {"1995-01-02", "1995-04-14", "1995-04-17", "1995-05-08", "1995-05-29", "1995-08-28",
        "1995-12-25", "1995-12-26"}},
      {1999,
       {"1999-01-01", "1999-04-02", "1999-04-05", "1999-05-03", "1999-05-31", "1999-08-30",
        "1999-12-27", "1999-12-28", "1999-12-31"}},
      {2002,
       {"2002-01-01", "2002-03-29", "2002-04-01", "2002-05-06", "2002-06-03", "2002-06-04",
        "2002-08-26", "2002-12-25", "2002-12-26"}},
      {2011,
       {"2011-01-03", "2011-04-22", "2011-04-25", "2011-04-29", "2011-05-02", "2011-05-30",
        "2011-08-29", "2011-12-26", "2011-12-27"}},
      {2012,
       {"2012-01-02", "2012-04-06", "2012-04-09", "2012-05-07", "2012-06-04", "2012-06-05",
        "2012-08-27", "2012-12-25", "2012-12-26"}},
      {2020,
       {"2020-01-01", "2020-04-10", "2020-04-13", "2020-05-08", "2020-05-25", "2020-08-31",
        "2020-12-25", "2020-12-28"}},
      {2022,
       {"2022-01-03", "2022-04-15", "2022-04-18", "2022-05-02", "2022-06-02", "2022-06-03",
        "2022-08-29", "2022-09-19", "2022-12-26", "2022-12-27"}},
      {2023,
       {"2023-01-02", "2023-04-07", "2023-04-10", "2023-05-01", "2023-05-08", "2023-05-29",
        "2023-08-28", "2023-12-25", "2023-12-26"}},
      {2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-06", "2024-05-27", "2024-08-26",
        "2024-12-25", "2024-12-26"}},
  };
  const SourceResult r = ReadData("calendars/GB-EAW.toml");
  for (const auto& [year, days] : published)
    EXPECT_EQ(WeekdayHolidays(r.calendars.at(0), year), days) << year;
}

TEST(ShippedHolidays, UnitedStatesFederal) {
  // U.S. Office of Personnel Management, "Federal Holidays", 2021 (the holidays
  // of 5 U.S.C. 6103; Inauguration Day, 20 January, is a holiday only in the
  // Washington area and is left out), with the Juneteenth National Independence
  // Day Act (Public Law 117-17) of 17 June 2021.
  const std::vector<std::string> published_2021 = {
      "2021-01-01", "2021-01-18", "2021-02-15", "2021-05-31", "2021-06-18", "2021-07-05",
      "2021-09-06", "2021-10-11", "2021-11-11", "2021-11-25", "2021-12-24", "2021-12-31"};
  const SourceResult r = ReadData("calendars/US.toml");
  EXPECT_EQ(WeekdayHolidays(r.calendars.at(0), 2021), published_2021);
  // Juneteenth is not a holiday before 2021.
  EXPECT_EQ(WeekdayHolidays(r.calendars.at(0), 2020).size(),
            10u + 1u);  // and 2020-12-24 by executive order
}

TEST(ShippedHolidays, GermanyNationwide) {
  // Federal Ministry of the Interior (Bundesministerium des Innern), "Gesetzliche
  // Feiertage in Deutschland", 2017: the holidays of every state, with
  // Reformation Day kept by every state that year.
  const std::vector<std::string> published_2017 = {
      "2017-01-01", "2017-04-14", "2017-04-17", "2017-05-01", "2017-05-25",
      "2017-06-05", "2017-10-03", "2017-10-31", "2017-12-25", "2017-12-26"};
  const SourceResult r = ReadData("calendars/DE.toml");
  std::vector<std::string> all_2017, all_2018;
  for (int32_t d : r.calendars.at(0).holidays) {
    if (dates::UnitsToDateRec(d).Year == 2017) all_2017.push_back(Text(d));
    if (dates::UnitsToDateRec(d).Year == 2018) all_2018.push_back(Text(d));
  }
  EXPECT_EQ(all_2017, published_2017);
  EXPECT_EQ(all_2018.size(), 9u);  // no Reformation Day
}

// Every calendar of the catalogue reads without an error or a warning, holds one
// calendar named by its file's code with a name for each of its holidays, and
// prints back to the same calendar.
TEST(ShippedHolidays, EveryCatalogueFileReads) {
  const std::filesystem::path dir = TALLYCAL_SOURCE_DIR "/data/calendars";
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".toml" || file.ends_with(".peers.toml")) continue;
    ++files;
    const SourceResult r = ReadData("calendars/" + file);
    if (r.calendars.size() != 1) {
      ADD_FAILURE() << file << ": " << r.calendars.size() << " calendars, not one";
      continue;
    }
    const SourceCalendar& cal = r.calendars[0];
    EXPECT_EQ(cal.code + ".toml", file);
    EXPECT_FALSE(cal.holidays.empty()) << file;
    EXPECT_EQ(cal.holiday_names.size(), cal.holidays.size()) << file;
    for (int32_t d : cal.holidays) {
      const auto name = cal.holiday_names.find(d);
      EXPECT_TRUE(name != cal.holiday_names.end() && !name->second.empty())
          << file << " " << Text(d);
    }
    const SourceResult again = ReadCalendarSource(PrintCalendarSource(r.calendars), "printed.toml");
    EXPECT_EQ(Messages(again.errors), std::vector<std::string>{}) << file;
    EXPECT_EQ(WriteCalendarFile(again.calendars), WriteCalendarFile(r.calendars)) << file;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace tallycal::source
