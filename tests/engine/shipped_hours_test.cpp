// The trading hours of the shipped exchange calendars, through the engine's C
// interface: the sessions of chosen days (a regular day, an early close, a lunch
// break, the days either side of a change of the exchange's clocks), written in
// the exchange's local time with the day's offset from UTC.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tallycal_engine.h"

namespace {

struct Row {
  const char* code;
  const char* date;      // YYYY-MM-DD
  const char* sessions;  // "HH:MM-HH:MM +HH:MM", joined by ", "; "" when closed
  const char* why;
};

// The offsets are those of the exchange's zone on that day; the day before or
// after a change of clocks is beside the one it is compared with.
const Row kRows[] = {
    {"XNYS", "2024-06-12", "09:30-16:00 -04:00", "a regular day"},
    {"XNYS", "2024-03-08", "09:30-16:00 -05:00", "the Friday before the spring change"},
    {"XNYS", "2024-03-11", "09:30-16:00 -04:00", "the Monday after it"},
    {"XNYS", "2024-07-03", "09:30-13:00 -04:00", "the day before Independence Day"},
    {"XNYS", "2024-11-29", "09:30-13:00 -05:00", "the day after Thanksgiving"},
    {"XNYS", "2024-12-24", "09:30-13:00 -05:00", "Christmas Eve"},
    {"XNYS", "2002-07-03", "09:30-16:00 -04:00", "a Wednesday 3 July before 2013: a full day"},
    {"XNYS", "2002-07-05", "09:30-13:00 -04:00", "the Friday after instead"},
    {"XNYS", "2019-07-03", "09:30-13:00 -04:00", "a Wednesday 3 July since 2013"},
    {"XNYS", "2021-12-24", "", "Christmas Day observed: closed, the rule opens no holiday"},
    {"XLON", "2024-06-12", "08:00-16:30 +01:00", "a regular day"},
    {"XLON", "2024-10-25", "08:00-16:30 +01:00", "the Friday before the autumn change"},
    {"XLON", "2024-10-28", "08:00-16:30 +00:00", "the Monday after it"},
    {"XLON", "2024-12-24", "08:00-12:30 +00:00", "Christmas Eve"},
    {"XLON", "2024-12-31", "08:00-12:30 +00:00", "New Year's Eve"},
    {"XETR", "2024-06-12", "09:00-17:30 +02:00", "a regular day"},
    {"XETR", "2024-03-29", "", "Good Friday"},
    {"XETR", "2024-10-25", "09:00-17:30 +02:00", "the Friday before the autumn change"},
    {"XETR", "2024-10-28", "09:00-17:30 +01:00", "the Monday after it"},
    {"XETR", "2024-12-24", "", "Christmas Eve: no trading"},
    {"XPAR", "2024-06-12", "09:00-17:30 +02:00", "a regular day"},
    {"XPAR", "2025-03-28", "09:00-17:30 +01:00", "the Friday before the spring change"},
    {"XPAR", "2025-03-31", "09:00-17:30 +02:00", "the Monday after it"},
    {"XPAR", "2024-12-24", "09:00-14:05 +01:00", "Christmas Eve"},
    {"XPAR", "2024-12-31", "09:00-14:05 +01:00", "New Year's Eve"},
    {"XSWX", "2024-06-12", "09:00-17:30 +02:00", "a regular day"},
    {"XSWX", "2024-10-25", "09:00-17:30 +02:00", "the Friday before the autumn change"},
    {"XSWX", "2024-10-28", "09:00-17:30 +01:00", "the Monday after it"},
    {"XSWX", "2024-12-24", "", "Christmas Eve: closed"},
    {"XTSE", "2024-06-12", "09:30-16:00 -04:00", "a regular day"},
    {"XTSE", "2024-11-01", "09:30-16:00 -04:00", "the Friday before the autumn change"},
    {"XTSE", "2024-11-04", "09:30-16:00 -05:00", "the Monday after it"},
    {"XTSE", "2024-12-24", "09:30-13:00 -05:00", "Christmas Eve"},
    {"XTSE", "2024-12-31", "09:30-16:00 -05:00", "New Year's Eve: a full day"},
    {"XASX", "2024-06-12", "10:00-16:00 +10:00", "a regular day"},
    {"XASX", "2024-04-05", "10:00-16:00 +11:00", "the Friday before the change to standard time"},
    {"XASX", "2024-04-08", "10:00-16:00 +10:00", "the Monday after it"},
    {"XASX", "2024-10-04", "10:00-16:00 +10:00", "the Friday before the change to summer time"},
    {"XASX", "2024-10-07", "10:00-16:00 +11:00", "the Monday after it, Labour Day: a trading day"},
    {"XASX", "2024-12-24", "10:00-14:10 +11:00", "Christmas Eve"},
    {"XASX", "2024-12-31", "10:00-14:10 +11:00", "New Year's Eve"},
    {"XTKS", "2025-06-11", "09:00-11:30 +09:00, 12:30-15:30 +09:00",
     "a regular day: the lunch break"},
    {"XTKS", "2025-03-10", "09:00-11:30 +09:00, 12:30-15:30 +09:00",
     "the Monday after New York's spring change: Tokyo keeps its clocks"},
    {"XTKS", "2024-12-31", "", "the year-end market holiday"},
    {"XTKS", "2024-11-01", "09:00-11:30 +09:00, 12:30-15:00 +09:00",
     "the last trading day before the close moved to 15:30"},
    {"XTKS", "2024-11-05", "09:00-11:30 +09:00, 12:30-15:30 +09:00", "the first day to 15:30"},
    {"XTKS", "2011-11-18", "09:00-11:00 +09:00, 12:30-15:00 +09:00",
     "the last day of the morning session to 11:00"},
    {"XTKS", "2011-11-21", "09:00-11:30 +09:00, 12:30-15:00 +09:00",
     "the first of the morning session to 11:30"},
    {"XHKG", "2025-06-11", "09:30-12:00 +08:00, 13:00-16:00 +08:00",
     "a regular day: the lunch break"},
    {"XHKG", "2025-01-28", "09:30-12:00 +08:00", "Lunar New Year's Eve: the morning only"},
    {"XHKG", "2024-12-24", "09:30-12:00 +08:00", "Christmas Eve"},
    {"XHKG", "2024-12-31", "09:30-12:00 +08:00", "New Year's Eve"},
    {"XHKG", "2011-03-04", "10:00-12:30 +08:00, 14:30-16:00 +08:00",
     "the last day of the hours before 2011"},
    {"XHKG", "2011-03-07", "09:30-12:00 +08:00, 13:30-16:00 +08:00", "the first of 2011's"},
    {"XHKG", "2012-03-02", "09:30-12:00 +08:00, 13:30-16:00 +08:00", "the last of 2011's"},
    {"XHKG", "2012-03-05", "09:30-12:00 +08:00, 13:00-16:00 +08:00", "the first of today's"},
    {"XHKG", "2010-12-24", "10:00-12:30 +08:00", "Christmas Eve of 2010: the morning to 12:30"},
    {"XHKG", "2011-02-02", "10:00-12:30 +08:00", "Lunar New Year's Eve of 2011"},
    {"XHKG", "2023-01-20", "09:30-12:00 +08:00, 13:00-16:00 +08:00",
     "the Friday before a Saturday Lunar New Year's Eve: a full day"},
};

std::string Path(const std::string& code) {
  return std::string(TALLYCAL_SHIPPED_CALENDARS) + "/" + code + ".toml";
}

std::string Source(const std::string& code) {
  std::ifstream in(Path(code));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped calendars whose sets a calendar takes (`shipped = ["JP"]`), read
// from the same folder.
struct Shipped {
  std::string path, text;
};

int LoadShipped(void* user_data, const char* code, const char** file_name, const char** text,
                size_t* length, const char** message) {
  Shipped& shipped = *static_cast<Shipped*>(user_data);
  shipped.path = Path(code);
  shipped.text = Source(code);
  if (shipped.text.empty()) {
    *message = "not in the shipped folder";
    return 0;
  }
  *file_name = shipped.path.c_str();
  *text = shipped.text.data();
  *length = shipped.text.size();
  return 1;
}

std::string Hhmm(int64_t local_seconds) {
  const int64_t in_day = ((local_seconds % 86400) + 86400) % 86400;
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60));
  return out;
}

std::string Offset(int32_t seconds) {
  char out[16];
  const int32_t a = seconds < 0 ? -seconds : seconds;
  std::snprintf(out, sizeof out, "%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  return out;
}

// The sessions that open on `date`, as the rows write them.
std::string Sessions(const tce_calendar* cal, const char* date) {
  int32_t day = 0;
  EXPECT_EQ(tce_sql_to_units(date, std::strlen(date), &day), TCE_OK) << date;
  int64_t instants[16];
  size_t count = 0;
  EXPECT_EQ(tce_sessions(cal, 0, day, day + 1, instants, 8, &count), TCE_OK) << date;
  std::string out;
  for (size_t i = 0; i < count && i < 8; ++i) {
    int32_t open_offset = 0, close_offset = 0;
    EXPECT_EQ(tce_utc_offset(cal, 0, instants[2 * i], &open_offset), TCE_OK);
    EXPECT_EQ(tce_utc_offset(cal, 0, instants[2 * i + 1], &close_offset), TCE_OK);
    EXPECT_EQ(open_offset, close_offset) << date << ": no exchange's session spans a change";
    if (!out.empty()) out += ", ";
    out += Hhmm(instants[2 * i] + open_offset) + "-" + Hhmm(instants[2 * i + 1] + close_offset) +
           " " + Offset(open_offset);
  }
  return out;
}

TEST(ShippedHours, SessionsOfChosenDays) {
  for (const Row& row : kRows) {
    const std::string text = Source(row.code);
    ASSERT_FALSE(text.empty()) << row.code;
    tce_calendar* cal = nullptr;
    char* messages = nullptr;
    Shipped shipped;
    ASSERT_EQ(tce_open_source_shipped(text.data(), text.size(), row.code, nullptr, nullptr,
                                      LoadShipped, &shipped, &cal, &messages),
              TCE_OK)
        << row.code << ": " << (messages ? messages : "");
    std::free(messages);
    ASSERT_EQ(tce_has_hours(cal, 0), 1) << row.code;
    EXPECT_EQ(Sessions(cal, row.date), row.sessions)
        << row.code << " " << row.date << ": " << row.why;
    tce_close(cal);
  }
}

}  // namespace
