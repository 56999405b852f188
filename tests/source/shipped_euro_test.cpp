// The shipped calendars of the euro area's settlement system, the Frankfurt and
// Paris exchanges and the countries around them give the days their documents
// publish in the years where the rules changed. That every shipped file reads
// cleanly, names every holiday and prints back is ShippedHolidays.EveryCatalogueFileReads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shipped_catalogue.h"

namespace tallycal::source {
namespace {

using namespace shipped_catalogue;

// Weekday holidays of the years that broke a pattern, as the documents in each
// source's [about] publish them.
TEST(ShippedEuro, PublishedYears) {
  const std::vector<Published> cases = {
      // TARGET: Christmas and New Year only in 1999 (25 December a Saturday), with
      // the millennium closure; the four days more from 2000; the euro cash
      // changeover closure in 2001.
      {"TARGET2", 1999, {"1999-01-01", "1999-12-31"}},
      {"TARGET2", 2000, {"2000-04-21", "2000-04-24", "2000-05-01", "2000-12-25", "2000-12-26"}},
      {"TARGET2",
       2001,
       {"2001-01-01", "2001-04-13", "2001-04-16", "2001-05-01", "2001-12-25", "2001-12-26",
        "2001-12-31"}},
      {"TARGET2",
       2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-25", "2024-12-26"}},
      // FWB: the nationwide holidays and Corpus Christi up to 1999; the Day of
      // German Unity closed in 2000 only; the trading calendars of 2011, 2016,
      // 2017 (Reformation Day), 2021 and 2024.
      {"XETR",
       1999,
       {"1999-01-01", "1999-04-02", "1999-04-05", "1999-05-13", "1999-05-24", "1999-06-03",
        "1999-12-24", "1999-12-31"}},
      {"XETR",
       2000,
       {"2000-04-21", "2000-04-24", "2000-05-01", "2000-10-03", "2000-12-25", "2000-12-26"}},
      {"XETR", 2011, {"2011-04-22", "2011-04-25", "2011-12-26"}},
      {"XETR",
       2016,
       {"2016-01-01", "2016-03-25", "2016-03-28", "2016-05-16", "2016-10-03", "2016-12-26"}},
      {"XETR",
       2017,
       {"2017-04-14", "2017-04-17", "2017-05-01", "2017-06-05", "2017-10-03", "2017-10-31",
        "2017-12-25", "2017-12-26"}},
      {"XETR",
       2021,
       {"2021-01-01", "2021-04-02", "2021-04-05", "2021-05-24", "2021-12-24", "2021-12-31"}},
      {"XETR",
       2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-24", "2024-12-25",
        "2024-12-26", "2024-12-31"}},
      // Euronext: six days, 24 and 31 December trading.
      {"XPAR", 2011, {"2011-04-22", "2011-04-25", "2011-12-26"}},
      {"XPAR",
       2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-25", "2024-12-26"}},
      // France: Whit Monday kept after the solidarity day came in (2005).
      {"FR",
       2005,
       {"2005-03-28", "2005-05-05", "2005-05-16", "2005-07-14", "2005-08-15", "2005-11-01",
        "2005-11-11"}},
      // The Netherlands: Queen's Day 30 April 2013; King's Day 2014 on Saturday
      // 26 April (the 27th a Sunday); Liberation Day in a fifth year only.
      {"NL",
       2013,
       {"2013-01-01", "2013-04-01", "2013-04-30", "2013-05-09", "2013-05-20", "2013-12-25",
        "2013-12-26"}},
      {"NL",
       2014,
       {"2014-01-01", "2014-04-21", "2014-05-29", "2014-06-09", "2014-12-25", "2014-12-26"}},
      {"NL",
       2015,
       {"2015-01-01", "2015-04-06", "2015-04-27", "2015-05-05", "2015-05-14", "2015-05-25",
        "2015-12-25"}},
      {"BE",
       2024,
       {"2024-01-01", "2024-04-01", "2024-05-01", "2024-05-09", "2024-05-20", "2024-08-15",
        "2024-11-01", "2024-11-11", "2024-12-25"}},
      // Luxembourg: Europe Day from 2019.
      {"LU",
       2018,
       {"2018-01-01", "2018-04-02", "2018-05-01", "2018-05-10", "2018-05-21", "2018-08-15",
        "2018-11-01", "2018-12-25", "2018-12-26"}},
      {"LU",
       2019,
       {"2019-01-01", "2019-04-22", "2019-05-01", "2019-05-09", "2019-05-30", "2019-06-10",
        "2019-08-15", "2019-11-01", "2019-12-25", "2019-12-26"}},
      {"AT",
       2024,
       {"2024-01-01", "2024-04-01", "2024-05-01", "2024-05-09", "2024-05-20", "2024-05-30",
        "2024-08-15", "2024-11-01", "2024-12-25", "2024-12-26"}},
      // Ireland: 18 March 2022; St Brigid's Day from 2023, on Friday 1 February
      // in 2030; no substitute for New Year's Day on Saturday 2022-01-01.
      {"IE",
       2022,
       {"2022-03-17", "2022-03-18", "2022-04-18", "2022-05-02", "2022-06-06", "2022-08-01",
        "2022-10-31", "2022-12-26"}},
      {"IE",
       2023,
       {"2023-02-06", "2023-03-17", "2023-04-10", "2023-05-01", "2023-06-05", "2023-08-07",
        "2023-10-30", "2023-12-25", "2023-12-26"}},
      {"IE",
       2030,
       {"2030-01-01", "2030-02-01", "2030-04-22", "2030-05-06", "2030-06-03", "2030-08-05",
        "2030-10-28", "2030-12-25", "2030-12-26"}},
  };
  ExpectPublished(cases);
}

}  // namespace
}  // namespace tallycal::source
