// The TOML calendar source reader of the tallycal command on any text.
//
// The whole input is a source. ReadCalendarSource must end on it; every error and
// warning has a message and a place that is either none (line 0) or line and
// column from 1. Includes are served from a few files held in memory (a holiday
// set with rules, a file that includes itself, one with a calendar). A source
// beyond the bounds on what reaches the TOML parser (key parts, nesting, line
// length) gives exactly the bounds error and nothing else.
//
// An accepted source holds 1 to 8 calendars, each with a code of 1 to 8 printable
// ASCII characters without blank or a-z (all codes different), a working weekday,
// and holidays ascending and unique from 1900-01-01 to 9999-12-31. Once the
// holidays on rest days are left out (as `calendar build` does), the writer's
// file has the size of the entries and the holidays and passes the checker with
// no problem but notes on the rest-day holidays of calendars that keep them; the
// printer shows it with no issue but those, and that source reads back to the
// same calendars, so show, read and write give the same bytes. The expanded
// source (PrintCalendarSource) reads back to the same calendars too, with nothing
// more to leave out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/file_format.h"
#include "dates/day_units.h"
#include "fuzz_support.h"
#include "source/source.h"
#include "source/source_bounds.h"

namespace {

namespace calendar = tallycal::calendar;
namespace dates = tallycal::dates;
namespace source = tallycal::source;

bool Same(const std::vector<source::SourceCalendar>& a,
          const std::vector<source::SourceCalendar>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].work_day != b[i].work_day || a[i].holidays != b[i].holidays)
      return false;
  }
  return true;
}

void CheckCalendar(const source::SourceCalendar& c) {
  FUZZ_CHECK(!c.code.empty() && c.code.size() <= static_cast<size_t>(calendar::kCodeLength));
  for (char ch : c.code) {
    const auto b = static_cast<unsigned char>(ch);
    FUZZ_CHECK(b > 0x20 && b < 0x7F && !(ch >= 'a' && ch <= 'z'));
  }
  FUZZ_CHECK(std::find(c.work_day.begin(), c.work_day.end(), true) != c.work_day.end());
  FUZZ_CHECK(std::adjacent_find(c.holidays.begin(), c.holidays.end(),
                                [](int32_t x, int32_t y) { return x >= y; }) == c.holidays.end());
  if (!c.holidays.empty()) {
    FUZZ_CHECK(c.holidays.front() >= dates::DateRecToUnits({1900, 1, 1}));
    FUZZ_CHECK(c.holidays.back() <= dates::DateRecToUnits({9999, 12, 31}));
  }
}

const source::SourceLoader kFiles = [](const std::string& path) {
  static const std::map<std::string, std::string> files = {
      {"sets.toml",
       "[holidays.ext]\nyears = [2020, 2022]\nomit = [2021-01-01]\nrules = [\n"
       "  { month = 1, day = 1, observe = \"substitute\" },\n"
       "  { month = 12, day = 25, observe = \"nearest\" },\n"
       "  { month = 5, weekday = \"Mon\", nth = -1 },\n  { easter = -2 },\n]\n"},
      {"loop.toml", "include = [\"loop.toml\"]\n[holidays.loop]\ndates = [2024-01-01]\n"},
      {"calendar.toml", "[[calendar]]\ncode = \"INC\"\nworkdays = [\"Mon\"]\n"},
  };
  const auto it = files.find(path);
  if (it == files.end()) return source::SourceFile{.found = false, .text = {}, .error = "absent"};
  return source::SourceFile{.found = true, .text = it->second, .error = {}};
};

// Shipped calendars: one whose sets come from another, and two that come round.
const source::ShippedLoader kShipped = [](const std::string& code) {
  static const std::map<std::string, std::string> files = {
      {"XA",
       "shipped = [\"XB\"]\n[holidays.xa]\ndates = [2024-05-01]\n"
       "[[calendar]]\ncode = \"XA\"\nuse = [\"xa\"]\n[about]\nas_of = 2026-01-01\n"},
      {"XB", "[holidays.xb]\nyears = [2020, 2022]\nrules = [{ month = 12, day = 25 }]\n"},
      {"CYC", "shipped = [\"cyd\"]\n[holidays.cyc]\ndates = [2024-01-01]\n"},
      {"CYD", "shipped = [\"CYC\"]\n"},
  };
  const auto it = files.find(code);
  if (it == files.end()) return source::ShippedFile{.codes = {"CYC", "CYD", "XA", "XB"}};
  return source::ShippedFile{.found = true, .file = code + ".toml", .text = it->second};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const source::SourceResult read = source::ReadCalendarSource(text, "fuzz.toml", kFiles, kShipped);
  for (const auto* list : {&read.errors, &read.warnings}) {
    for (const source::SourceError& e : *list) {
      FUZZ_CHECK(!e.message.empty() && !e.file.empty());
      FUZZ_CHECK(e.line == 0 ? e.column == 0 : e.line > 0 && e.column > 0);
      FUZZ_CHECK(!source::FormatError(e).empty());
    }
  }
  if (const std::optional<source::SourceError> bound =
          source::CheckSourceBounds(text, "fuzz.toml")) {
    FUZZ_CHECK(read.errors.size() == 1 && read.errors[0].message == bound->message);
    FUZZ_CHECK(read.errors[0].line == bound->line && read.errors[0].column == bound->column);
  }
  if (!read.errors.empty()) return 0;

  std::vector<source::SourceCalendar> calendars = read.calendars;
  bool kept = false;
  for (const source::LeftOutHolidays& left : source::LeaveOutRestDayHolidays(calendars)) {
    FUZZ_CHECK(!left.days.empty() && !source::FormatLeftOut(left).empty());
  }
  for (const source::SourceCalendar& c : calendars) {
    for (int32_t day : c.holidays) {
      const bool rest = !c.work_day[static_cast<size_t>(dates::WeekdayOf(day))];
      FUZZ_CHECK(!rest || c.keep_rest_day_holidays);
      kept = kept || rest;
    }
  }
  FUZZ_CHECK(!calendars.empty() && calendars.size() <= calendar::kEntryCount);
  std::set<std::string> codes;
  size_t holidays = 0;
  for (const source::SourceCalendar& c : calendars) {
    CheckCalendar(c);
    FUZZ_CHECK(codes.insert(c.code).second);
    holidays += c.holidays.size();
  }

  const std::vector<uint8_t> bytes = source::WriteCalendarFile(calendars);
  FUZZ_CHECK(bytes.size() == calendar::kHeaderSize + 4 * holidays);
  FUZZ_CHECK(bytes.size() <= calendar::kMaxFileSize);
  const std::vector<source::Problem> problems =
      source::CheckCalendarFile(bytes, {.rest_day_holidays_are_notes = true});
  for (const source::Problem& p : problems) {
    std::fprintf(stderr, "%s\n", source::FormatProblem(p).c_str());
    FUZZ_CHECK(kept && !calendar::IsRefusing(p) && p.field == "HolidayList");
  }
  FUZZ_CHECK(kept || source::CheckCalendarFile(bytes).empty());

  const source::ShowResult shown = source::ShowCalendarFile(bytes);
  for (const std::string& issue : shown.issues) {
    std::fprintf(stderr, "%s\n", issue.c_str());
    FUZZ_CHECK(kept && issue.find(" on days it does not work") != std::string::npos);
  }
  FUZZ_CHECK(shown.notes.empty());
  const source::SourceResult again = source::ReadCalendarSource(shown.source, "shown.toml");
  FUZZ_CHECK(again.errors.empty());
  FUZZ_CHECK(Same(again.calendars, calendars));
  FUZZ_CHECK(source::WriteCalendarFile(again.calendars) == bytes);

  const source::SourceResult expanded =
      source::ReadCalendarSource(source::PrintCalendarSource(calendars), "expanded.toml");
  FUZZ_CHECK(expanded.errors.empty() && expanded.warnings.empty());
  FUZZ_CHECK(Same(expanded.calendars, calendars));
  std::vector<source::SourceCalendar> again_left = expanded.calendars;
  FUZZ_CHECK(source::LeaveOutRestDayHolidays(again_left).empty());
  for (size_t i = 0; i < calendars.size(); ++i) {
    FUZZ_CHECK(expanded.calendars[i].name == calendars[i].name);
    FUZZ_CHECK(expanded.calendars[i].make_up_days == calendars[i].make_up_days);
  }
  // Make-up working days: ascending, each on a rest day and no holiday of its
  // calendar, which then keeps no holiday on a rest day.
  for (const source::SourceCalendar& c : calendars) {
    FUZZ_CHECK(c.make_up_days.empty() || !c.keep_rest_day_holidays);
    FUZZ_CHECK(std::adjacent_find(c.make_up_days.begin(), c.make_up_days.end(),
                                  [](int32_t x, int32_t y) { return x >= y; }) ==
               c.make_up_days.end());
    for (const int32_t day : c.make_up_days) {
      FUZZ_CHECK(!c.work_day[static_cast<size_t>(dates::WeekdayOf(day))]);
      FUZZ_CHECK(!std::binary_search(c.holidays.begin(), c.holidays.end(), day));
    }
  }
  return 0;
}
