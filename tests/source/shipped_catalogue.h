// Helpers for the tests of the shipped calendars (data/): reading a file with its
// `shipped` sets, and a year's weekday holidays or make-up days as lines to compare
// with the lists the calendars' documents publish.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "source/source.h"

namespace tallycal::source::shipped_catalogue {

inline int32_t Day(const std::string& sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

inline std::string Text(int32_t day) {
  return std::string(dates::FormatSqlDate(day).View());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Messages(const std::vector<SourceError>& errors) {
  std::vector<std::string> out;
  for (const SourceError& e : errors) out.push_back(FormatError(e));
  return out;
}

// Reads data/NAME; a `shipped` code is the file of that code in data/calendars/ (an
// exchange's calendar takes its country's set). An error or a warning fails the test.
inline SourceResult ReadData(const std::string& name) {
  const std::string path = TALLYCAL_SOURCE_DIR "/data/" + name;
  const ShippedLoader shipped = [](const std::string& code) {
    ShippedFile f;
    f.file = TALLYCAL_SOURCE_DIR "/data/calendars/" + code + ".toml";
    f.text = ReadFile(f.file);
    f.found = !f.text.empty();
    return f;
  };
  const std::string text = ReadFile(path);
  EXPECT_FALSE(text.empty()) << path;
  SourceResult r = ReadCalendarSource(text, path, {}, shipped);
  EXPECT_EQ(Messages(r.errors), std::vector<std::string>{}) << name;
  EXPECT_EQ(Messages(r.warnings), std::vector<std::string>{}) << name;
  return r;
}

// Reads data/calendars/CODE.toml.
inline SourceResult ReadCalendar(const std::string& code) {
  return ReadData("calendars/" + code + ".toml");
}

// How a day is shown in the lists: its date, its month and day (a list that is
// all of one year), or its date and the names given to it.
enum class Show { kDate, kMonthDay, kDateAndName };

inline std::string Line(int32_t day, const std::map<int32_t, std::string>& names, Show show) {
  switch (show) {
    case Show::kDate:
      return Text(day);
    case Show::kMonthDay:
      return Text(day).substr(5);
    case Show::kDateAndName:
      break;
  }
  const auto name = names.find(day);
  return Text(day) + " " + (name == names.end() ? "" : name->second);
}

// The calendar's holidays in `year` that fall Monday to Friday (the shipped
// calendars' working days).
inline std::vector<std::string> WeekdayHolidays(const SourceCalendar& cal, int year,
                                                Show show = Show::kDate) {
  std::vector<std::string> out;
  for (int32_t d : cal.holidays) {
    const int w = dates::WeekdayOf(d);
    if (dates::UnitsToDateRec(d).Year == year && w != 0 && w != 6) {
      out.push_back(Line(d, cal.holiday_names, show));
    }
  }
  return out;
}

// The calendar's make-up working days in `year`.
inline std::vector<std::string> MakeUpDays(const SourceCalendar& cal, int year, Show show) {
  std::vector<std::string> out;
  for (int32_t d : cal.make_up_days) {
    if (dates::UnitsToDateRec(d).Year == year) out.push_back(Line(d, cal.make_up_names, show));
  }
  return out;
}

// A year's weekday holidays as a calendar's documents publish them.
struct Published {
  const char* code;
  int year;
  std::vector<std::string> days;
};

// Each case's calendar reads cleanly as one calendar of its code and gives the
// published weekday holidays for the year.
inline void ExpectPublished(const std::vector<Published>& cases, Show show = Show::kDate) {
  std::map<std::string, SourceResult> read;
  for (const Published& c : cases) {
    if (!read.count(c.code)) read.emplace(c.code, ReadCalendar(c.code));
    const SourceResult& r = read.at(c.code);
    if (r.calendars.size() != 1 || r.calendars[0].code != c.code) {
      ADD_FAILURE() << c.code << ": not one calendar coded " << c.code;
      continue;
    }
    EXPECT_EQ(WeekdayHolidays(r.calendars[0], c.year, show), c.days) << c.code << " " << c.year;
  }
}

}  // namespace tallycal::source::shipped_catalogue
