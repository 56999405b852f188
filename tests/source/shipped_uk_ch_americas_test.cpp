// The shipped calendars of the United Kingdom's jurisdictions and London, Switzerland
// and Zurich, the Americas and their exchanges against the lists their documents
// publish, in the years that test a rule: a first or last year, an observance, a
// one-off closure.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "source/source.h"

namespace tallycal::source {
namespace {

std::string Text(int32_t day) {
  return std::string(dates::FormatSqlDate(day).View());
}

// The Monday-to-Friday holidays of `year` in the shipped calendar `code`, which
// must read without an error or a warning.
std::vector<std::string> WeekdayHolidays(const std::string& code, int year) {
  const std::string path = TALLYCAL_SOURCE_DIR "/data/calendars/" + code + ".toml";
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  const SourceResult r = ReadCalendarSource(s.str(), path);
  for (const SourceError& e : r.errors) ADD_FAILURE() << FormatError(e);
  for (const SourceError& e : r.warnings) ADD_FAILURE() << FormatError(e);
  std::vector<std::string> out;
  if (r.calendars.size() != 1 || r.calendars[0].code != code) {
    ADD_FAILURE() << path << ": not one calendar coded " << code;
    return out;
  }
  for (int32_t d : r.calendars[0].holidays) {
    const int w = dates::WeekdayOf(d);
    if (dates::UnitsToDateRec(d).Year == year && w != 0 && w != 6) out.push_back(Text(d));
  }
  return out;
}

TEST(ShippedHolidays, PublishedYears) {
  const struct {
    const char* code;
    int year;
    std::vector<std::string> days;
  } cases[] = {
      // NYSE holiday lists. 2001: closed 11 to 14 September. 2012: Hurricane Sandy.
      {"XNYS",
       2001,
       {"2001-01-01", "2001-01-15", "2001-02-19", "2001-04-13", "2001-05-28", "2001-07-04",
        "2001-09-03", "2001-09-11", "2001-09-12", "2001-09-13", "2001-09-14", "2001-11-22",
        "2001-12-25"}},
      {"XNYS",
       2012,
       {"2012-01-02", "2012-01-16", "2012-02-20", "2012-04-06", "2012-05-28", "2012-07-04",
        "2012-09-03", "2012-10-29", "2012-10-30", "2012-11-22", "2012-12-25"}},
      // New Year 2022 on a Saturday closes no day in 2021; Juneteenth's first year.
      {"XNYS",
       2021,
       {"2021-01-01", "2021-01-18", "2021-02-15", "2021-04-02", "2021-05-31", "2021-07-05",
        "2021-09-06", "2021-11-25", "2021-12-24"}},
      {"XNYS",
       2022,
       {"2022-01-17", "2022-02-21", "2022-04-15", "2022-05-30", "2022-06-20", "2022-07-04",
        "2022-09-05", "2022-11-24", "2022-12-26"}},
      {"XNYS",
       2025,
       {"2025-01-01", "2025-01-09", "2025-01-20", "2025-02-17", "2025-04-18", "2025-05-26",
        "2025-06-19", "2025-07-04", "2025-09-01", "2025-11-27", "2025-12-25"}},
      // GOV.UK bank holidays. Scotland: New Year on a Saturday gives the 3rd and 4th;
      // St Andrew's Day on a Saturday is taken on the Monday.
      {"GB-SCT",
       2022,
       {"2022-01-03", "2022-01-04", "2022-04-15", "2022-05-02", "2022-06-02", "2022-06-03",
        "2022-08-01", "2022-09-19", "2022-11-30", "2022-12-26", "2022-12-27"}},
      {"GB-SCT",
       2024,
       {"2024-01-01", "2024-01-02", "2024-03-29", "2024-05-06", "2024-05-27", "2024-08-05",
        "2024-12-02", "2024-12-25", "2024-12-26"}},
      // No St Andrew's Day bank holiday before the 2007 Act.
      {"GB-SCT",
       2006,
       {"2006-01-02", "2006-01-03", "2006-04-14", "2006-05-01", "2006-05-29", "2006-08-07",
        "2006-12-25", "2006-12-26"}},
      // Northern Ireland 2020: VE Day; the Battle of the Boyne on a Sunday.
      {"GB-NIR",
       2020,
       {"2020-01-01", "2020-03-17", "2020-04-10", "2020-04-13", "2020-05-08", "2020-05-25",
        "2020-07-13", "2020-08-31", "2020-12-25", "2020-12-28"}},
      {"XLON",
       2022,
       {"2022-01-03", "2022-04-15", "2022-04-18", "2022-05-02", "2022-06-02", "2022-06-03",
        "2022-08-29", "2022-09-19", "2022-12-26", "2022-12-27"}},
      // Canada Labour Code, s. 166, 2021: Victoria Day on 24 May itself, the first
      // National Day for Truth and Reconciliation, Christmas on a Saturday.
      {"CA",
       2021,
       {"2021-01-01", "2021-04-02", "2021-05-24", "2021-07-01", "2021-09-06", "2021-09-30",
        "2021-10-11", "2021-11-11", "2021-12-27", "2021-12-28"}},
      {"CA",
       2023,
       {"2023-01-02", "2023-04-07", "2023-05-22", "2023-07-03", "2023-09-04", "2023-10-02",
        "2023-10-09", "2023-11-13", "2023-12-25", "2023-12-26"}},
      // TSX 2021: Family Day and the Civic Holiday; no Remembrance Day, no 30 September.
      {"XTSE",
       2021,
       {"2021-01-01", "2021-02-15", "2021-04-02", "2021-05-24", "2021-07-01", "2021-08-02",
        "2021-09-06", "2021-10-11", "2021-12-27", "2021-12-28"}},
      // Closed on 12 September 2001 (on the 11th it opened, then halted).
      {"XTSE",
       2001,
       {"2001-01-01", "2001-04-13", "2001-05-21", "2001-07-02", "2001-08-06", "2001-09-03",
        "2001-09-12", "2001-10-08", "2001-12-25", "2001-12-26"}},
      {"XTSE",
       2007,
       {"2007-01-01", "2007-04-06", "2007-05-21", "2007-07-02", "2007-08-06", "2007-09-03",
        "2007-10-08", "2007-12-25", "2007-12-26"}},
      {"CH",
       2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-09", "2024-05-20", "2024-08-01",
        "2024-12-25"}},
      {"CH-ZH",
       2024,
       {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09", "2024-05-20",
        "2024-08-01", "2024-12-25", "2024-12-26"}},
      {"XSWX",
       2024,
       {"2024-01-01", "2024-01-02", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09",
        "2024-05-20", "2024-08-01", "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-31"}},
      // Mexico: the last year on the dates (5 February and 20 November on weekends),
      // the first on Mondays (with a handover on 1 December), and the first
      // handover on 1 October.
      {"MX", 2005, {"2005-03-21", "2005-09-16"}},
      {"MX",
       2006,
       {"2006-02-06", "2006-03-20", "2006-05-01", "2006-11-20", "2006-12-01", "2006-12-25"}},
      {"MX",
       2024,
       {"2024-01-01", "2024-02-05", "2024-03-18", "2024-05-01", "2024-09-16", "2024-10-01",
        "2024-11-18", "2024-12-25"}},
      // Brazil: no Carnival; 20 November from 2024.
      {"BR",
       2023,
       {"2023-04-07", "2023-04-21", "2023-05-01", "2023-09-07", "2023-10-12", "2023-11-02",
        "2023-11-15", "2023-12-25"}},
      {"BR",
       2024,
       {"2024-01-01", "2024-03-29", "2024-05-01", "2024-11-15", "2024-11-20", "2024-12-25"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WeekdayHolidays(c.code, c.year), c.days) << c.code << " " << c.year;
}

}  // namespace
}  // namespace tallycal::source
