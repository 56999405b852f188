// The shipped calendars of Japan, the Tokyo Stock Exchange, Hong Kong, Singapore,
// South Korea and mainland China against the lists their governments and exchanges
// published for the years that broke the pattern. That each reads cleanly as one
// calendar of its code is ShippedHolidays.EveryCatalogueFileReads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/day_units.h"
#include "shipped_catalogue.h"

namespace tallycal::source {
namespace {

using namespace shipped_catalogue;

TEST(ShippedAsia, PublishedYears) {
  const std::vector<Published> cases = {
      // Cabinet Office, national holidays: 1998 had Constitution Memorial Day on
      // a Sunday and the substitute holiday on the Monday only (before 2007), the
      // days between the holidays of May 2019 became citizen's holidays, and the
      // Olympic years moved Marine, Sports and Mountain Day.
      {"JP",
       1998,
       {"1998-01-01 New Year's Day", "1998-01-15 Coming of Age Day",
        "1998-02-11 National Foundation Day", "1998-04-29 Greenery Day",
        "1998-05-04 Citizens' Holiday", "1998-05-05 Children's Day", "1998-07-20 Marine Day",
        "1998-09-15 Respect for the Aged Day", "1998-09-23 Autumnal Equinox Day",
        "1998-11-03 Culture Day", "1998-11-23 Labour Thanksgiving Day",
        "1998-12-23 Emperor's Birthday"}},
      {"JP",
       2019,
       {"2019-01-01 New Year's Day", "2019-01-14 Coming of Age Day",
        "2019-02-11 National Foundation Day", "2019-03-21 Vernal Equinox Day",
        "2019-04-29 Showa Day", "2019-04-30 Citizens' Holiday",
        "2019-05-01 Day of the Emperor's Enthronement", "2019-05-02 Citizens' Holiday",
        "2019-05-03 Constitution Memorial Day", "2019-05-06 Children's Day (observed)",
        "2019-07-15 Marine Day", "2019-08-12 Mountain Day (observed)",
        "2019-09-16 Respect for the Aged Day", "2019-09-23 Autumnal Equinox Day",
        "2019-10-14 Health and Sports Day", "2019-10-22 Day of the Enthronement Ceremony",
        "2019-11-04 Culture Day (observed)"}},
      {"JP",
       2020,
       {"2020-01-01 New Year's Day", "2020-01-13 Coming of Age Day",
        "2020-02-11 National Foundation Day", "2020-02-24 Emperor's Birthday (observed)",
        "2020-03-20 Vernal Equinox Day", "2020-04-29 Showa Day", "2020-05-04 Greenery Day",
        "2020-05-05 Children's Day", "2020-05-06 Constitution Memorial Day (observed)",
        "2020-07-23 Marine Day", "2020-07-24 Sports Day", "2020-08-10 Mountain Day",
        "2020-09-21 Respect for the Aged Day", "2020-09-22 Autumnal Equinox Day",
        "2020-11-03 Culture Day", "2020-11-23 Labour Thanksgiving Day"}},
      {"JP",
       2021,
       {"2021-01-01 New Year's Day", "2021-01-11 Coming of Age Day",
        "2021-02-11 National Foundation Day", "2021-02-23 Emperor's Birthday",
        "2021-04-29 Showa Day", "2021-05-03 Constitution Memorial Day", "2021-05-04 Greenery Day",
        "2021-05-05 Children's Day", "2021-07-22 Marine Day", "2021-07-23 Sports Day",
        "2021-08-09 Mountain Day (observed)", "2021-09-20 Respect for the Aged Day",
        "2021-09-23 Autumnal Equinox Day", "2021-11-03 Culture Day",
        "2021-11-23 Labour Thanksgiving Day"}},
      {"JP",
       2026,
       {"2026-01-01 New Year's Day", "2026-01-12 Coming of Age Day",
        "2026-02-11 National Foundation Day", "2026-02-23 Emperor's Birthday",
        "2026-03-20 Vernal Equinox Day", "2026-04-29 Showa Day", "2026-05-04 Greenery Day",
        "2026-05-05 Children's Day", "2026-05-06 Constitution Memorial Day (observed)",
        "2026-07-20 Marine Day", "2026-08-11 Mountain Day", "2026-09-21 Respect for the Aged Day",
        "2026-09-22 Citizens' Holiday", "2026-09-23 Autumnal Equinox Day", "2026-10-12 Sports Day",
        "2026-11-03 Culture Day", "2026-11-23 Labour Thanksgiving Day"}},
      // JPX: New Year 2023 on a Sunday is observed on Monday the 2nd, which the
      // exchange closes anyway; trading starts on the 4th, not later.
      {"XTKS",
       2023,
       {"2023-01-02 New Year's Day (observed); Market holiday (New Year)",
        "2023-01-03 Market holiday (New Year)", "2023-01-09 Coming of Age Day",
        "2023-02-23 Emperor's Birthday", "2023-03-21 Vernal Equinox Day",
        "2023-05-03 Constitution Memorial Day", "2023-05-04 Greenery Day",
        "2023-05-05 Children's Day", "2023-07-17 Marine Day", "2023-08-11 Mountain Day",
        "2023-09-18 Respect for the Aged Day", "2023-10-09 Sports Day", "2023-11-03 Culture Day",
        "2023-11-23 Labour Thanksgiving Day"}},
      // Government Gazette, general holidays: 2010 under the rules before the
      // amendment of 2011 (Lunar New Year's Day on a Sunday gives its eve, a
      // Saturday) with Ching Ming on Easter Monday; 2012 with the day following
      // Mid-Autumn on National Day; 2022 with the day following Mid-Autumn on a
      // Sunday.
      {"HK",
       2010,
       {"2010-01-01 The first day of January", "2010-02-15 The second day of Lunar New Year",
        "2010-02-16 The third day of Lunar New Year", "2010-04-02 Good Friday",
        "2010-04-05 Easter Monday; Ching Ming Festival",
        "2010-04-06 The day following Ching Ming Festival", "2010-05-21 The Birthday of the Buddha",
        "2010-06-16 Tuen Ng Festival",
        "2010-07-01 Hong Kong Special Administrative Region Establishment Day",
        "2010-09-23 The day following the Chinese Mid-Autumn Festival", "2010-10-01 National Day",
        "2010-12-27 The first weekday after Christmas Day (observed)"}},
      {"HK",
       2012,
       {"2012-01-02 The first day of January (observed)", "2012-01-23 Lunar New Year's Day",
        "2012-01-24 The second day of Lunar New Year", "2012-01-25 The third day of Lunar New Year",
        "2012-04-04 Ching Ming Festival", "2012-04-06 Good Friday", "2012-04-09 Easter Monday",
        "2012-05-01 Labour Day",
        "2012-07-02 Hong Kong Special Administrative Region Establishment Day (observed)",
        "2012-10-01 National Day; The day following the Chinese Mid-Autumn Festival",
        "2012-10-02 The second day following the Chinese Mid-Autumn Festival",
        "2012-10-23 Chung Yeung Festival", "2012-12-25 Christmas Day",
        "2012-12-26 The first weekday after Christmas Day"}},
      {"HK",
       2022,
       {"2022-02-01 Lunar New Year's Day", "2022-02-02 The second day of Lunar New Year",
        "2022-02-03 The third day of Lunar New Year", "2022-04-05 Ching Ming Festival",
        "2022-04-15 Good Friday", "2022-04-18 Easter Monday", "2022-05-02 Labour Day (observed)",
        "2022-05-09 The day following the Birthday of the Buddha", "2022-06-03 Tuen Ng Festival",
        "2022-07-01 Hong Kong Special Administrative Region Establishment Day",
        "2022-09-12 The second day following the Chinese Mid-Autumn Festival",
        "2022-10-04 Chung Yeung Festival", "2022-12-26 The first weekday after Christmas Day",
        "2022-12-27 Christmas Day (observed)"}},
      // Ministry of Manpower: Hari Raya Haji 2006 on Sunday 31 December, with
      // New Year's Day on the Monday, is observed on the Tuesday; Chinese New Year
      // 2007 and 2023 began on a Sunday; Polling Day 2023 was a holiday of its own.
      {"SG",
       2007,
       {"2007-01-01 New Year's Day", "2007-01-02 Hari Raya Haji (observed)",
        "2007-02-19 Chinese New Year (second day)", "2007-02-20 Chinese New Year (observed)",
        "2007-04-06 Good Friday", "2007-05-01 Labour Day", "2007-05-31 Vesak Day",
        "2007-08-09 National Day", "2007-11-08 Deepavali", "2007-12-20 Hari Raya Haji",
        "2007-12-25 Christmas Day"}},
      {"SG",
       2023,
       {"2023-01-02 New Year's Day (observed)", "2023-01-23 Chinese New Year (second day)",
        "2023-01-24 Chinese New Year (observed)", "2023-04-07 Good Friday", "2023-05-01 Labour Day",
        "2023-06-02 Vesak Day", "2023-06-29 Hari Raya Haji", "2023-08-09 National Day",
        "2023-09-01 Polling Day (Presidential Election)", "2023-11-13 Deepavali (observed)",
        "2023-12-25 Christmas Day"}},
      // Ministry of the Interior and Safety, public holidays: 2012 has Buddha's
      // Birthday on 28 May (Korea's leap month was the third), 2023 the first
      // substitute day of Buddha's Birthday (27 May, a day after China's), 2025
      // Children's Day on Buddha's Birthday and a temporary holiday.
      {"KR",
       2012,
       {"2012-01-23 Seollal", "2012-01-24 Seollal (second day)",
        "2012-03-01 Independence Movement Day", "2012-04-11 National Assembly election",
        "2012-05-28 Buddha's Birthday", "2012-06-06 Memorial Day", "2012-08-15 Liberation Day",
        "2012-10-01 Chuseok (second day)", "2012-10-03 National Foundation Day",
        "2012-12-19 Presidential election", "2012-12-25 Christmas Day"}},
      {"KR",
       2023,
       {"2023-01-23 Seollal (second day)", "2023-01-24 Seollal (observed)",
        "2023-03-01 Independence Movement Day", "2023-05-05 Children's Day",
        "2023-05-29 Buddha's Birthday (observed)", "2023-06-06 Memorial Day",
        "2023-08-15 Liberation Day", "2023-09-28 Chuseok (eve)", "2023-09-29 Chuseok",
        "2023-10-02 Temporary holiday", "2023-10-03 National Foundation Day",
        "2023-10-09 Hangul Day", "2023-12-25 Christmas Day"}},
      {"KR",
       2025,
       {"2025-01-01 New Year's Day", "2025-01-27 Temporary holiday", "2025-01-28 Seollal (eve)",
        "2025-01-29 Seollal", "2025-01-30 Seollal (second day)",
        "2025-03-03 Independence Movement Day (observed)",
        "2025-05-05 Children's Day; Buddha's Birthday", "2025-05-06 Children's Day (observed)",
        "2025-06-03 Presidential election", "2025-06-06 Memorial Day", "2025-08-15 Liberation Day",
        "2025-10-03 National Foundation Day", "2025-10-06 Chuseok",
        "2025-10-07 Chuseok (second day)", "2025-10-08 Chuseok (observed)", "2025-10-09 Hangul Day",
        "2025-12-25 Christmas Day"}},
      // General Office of the State Council: the notice for 2020 and the one of
      // 26 January 2020 that extended the Spring Festival to 2 February.
      {"CN",
       2020,
       {"2020-01-01 New Year's Day", "2020-01-24 Spring Festival", "2020-01-27 Spring Festival",
        "2020-01-28 Spring Festival", "2020-01-29 Spring Festival", "2020-01-30 Spring Festival",
        "2020-01-31 Spring Festival (extended)", "2020-04-06 Qingming Festival",
        "2020-05-01 Labour Day", "2020-05-04 Labour Day", "2020-05-05 Labour Day",
        "2020-06-25 Dragon Boat Festival", "2020-06-26 Dragon Boat Festival",
        "2020-10-01 National Day and Mid-Autumn Festival",
        "2020-10-02 National Day and Mid-Autumn Festival",
        "2020-10-05 National Day and Mid-Autumn Festival",
        "2020-10-06 National Day and Mid-Autumn Festival",
        "2020-10-07 National Day and Mid-Autumn Festival",
        "2020-10-08 National Day and Mid-Autumn Festival"}},
  };
  ExpectPublished(cases, Show::kDateAndName);
}

// The notices' make-up working days are the calendar's: the weekend days worked
// in 2020 (1 February was worked no more once the Spring Festival was extended)
// and 2024.
TEST(ShippedAsia, ChinaMakeUpWorkingDays) {
  const SourceResult r = ReadCalendar("CN");
  ASSERT_EQ(r.calendars.size(), 1u);
  const SourceCalendar& c = r.calendars[0];
  EXPECT_EQ(
      MakeUpDays(c, 2020, Show::kDateAndName),
      (std::vector<std::string>{
          "2020-01-19 Working day (Spring Festival)", "2020-04-26 Working day (Labour Day)",
          "2020-05-09 Working day (Labour Day)", "2020-06-28 Working day (Dragon Boat Festival)",
          "2020-09-27 Working day (National Day)", "2020-10-10 Working day (National Day)"}));
  EXPECT_EQ(
      MakeUpDays(c, 2024, Show::kDateAndName),
      (std::vector<std::string>{
          "2024-02-04 Working day (Spring Festival)", "2024-02-18 Working day (Spring Festival)",
          "2024-04-07 Working day (Qingming Festival)", "2024-04-28 Working day (Labour Day)",
          "2024-05-11 Working day (Labour Day)", "2024-09-14 Working day (Mid-Autumn Festival)",
          "2024-09-29 Working day (National Day)", "2024-10-12 Working day (National Day)"}));
  // Each is a Saturday or a Sunday.
  for (int32_t d : c.make_up_days) {
    const int w = dates::WeekdayOf(d);
    EXPECT_TRUE(w == 0 || w == 6) << Text(d);
  }
}

}  // namespace
}  // namespace tallycal::source
