// The calendar compiler: calendar sources in TOML (calendars, holiday sets of
// dates and rules, includes, joins) to calendars and calendar files, and files
// back to source. Pure: no file system; the files a source includes come through
// an injected loader. The file's encoder and checker are the calendar library's
// (calendar/file_writer.h, calendar/file_check.h).
//
// The jobs are apart: reading (read.cpp, with source_bounds and the holiday rule
// kinds of holiday_rules), resolving sets and joins and the rest-day policy
// (resolve.cpp), printing (print.cpp). CompileCalendarSource is all of it in one
// call, for a host that wants a calendar file from a source.
#ifndef TALLYCAL_SOURCE_SOURCE_H
#define TALLYCAL_SOURCE_SOURCE_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/file_check.h"
#include "calendar/file_writer.h"
#include "hours/hours.h"

namespace tallycal::source {

// A calendar's working hours (the keys timezone, hours, hours_on, special_hours):
// the zone's offsets and the hours of its days. Only the source holds them.
struct CalendarHours {
  hours::ZoneRules zone;
  hours::HoursData data;
};

// One calendar as the source describes it: what the file encodes (code, weekdays,
// holidays) and a name that only the source holds.
struct SourceCalendar {
  std::string code;                 // 1 to 8 bytes, upper-case, no blank
  std::string name{};               // optional; only the source holds it (a file has no place)
  std::array<bool, 7> work_day{};   // Sunday..Saturday
  std::vector<int32_t> holidays{};  // DayUnits, ascending, each once
  // rest_day_holidays = "keep": LeaveOutRestDayHolidays leaves its holidays on
  // non-working weekdays in (for a file that must reproduce counts that subtract them).
  bool keep_rest_day_holidays = false;
  // The names of the holidays that have one (of its rules, sets and one-off days;
  // "Christmas Day (observed)" for an observed day): only the source holds them.
  std::map<int32_t, std::string> holiday_names{};
  // Make-up working days: days on one of its non-working weekdays that are worked
  // (China's and South Korea's adjusted weekends), ascending, each once, none a
  // holiday. Only the source holds them: a calendar file has no place for them.
  std::vector<int32_t> make_up_days{};
  std::map<int32_t, std::string> make_up_names{};  // of those that have a name
  // Its working hours, when it has any (read_hours.cpp).
  std::optional<CalendarHours> hours{};
};

using calendar::CheckCalendarFile;
using calendar::FormatProblem;
using calendar::Problem;

struct SourceError {
  std::string file;
  int line = 0;    // 1-based; 0 when the error has no place in the text
  int column = 0;  // 1-based
  std::string message;
};

// "file:line:column: message" (or "file: message" without a place).
std::string FormatError(const SourceError& error);

// What a source says of itself in its [about] table: the date its data was last
// checked against its documents, and those documents. Kept by the source only.
struct SourceAbout {
  std::string as_of{};                 // "YYYY-MM-DD", or empty
  std::vector<std::string> sources{};  // the documents its rules and days come from
};

struct SourceResult {
  std::vector<SourceCalendar> calendars;  // valid only when errors is empty
  SourceAbout about{};                    // the [about] table of the source being built
  std::vector<SourceError> errors;
  std::vector<SourceError> warnings;  // the source is still valid (a holiday set no calendar uses)
};

// What a loader gives for a file that a source includes: its text, or why not.
struct SourceFile {
  bool found = false;
  std::string text{};
  std::string error{};  // when !found: "No such file or directory", ...
};

// Loads an included file by the path the reader resolved: the include's text
// relative to the folder of the file naming it (unless absolute), lexically
// normalised, so that "a/../b.toml" and "b.toml" are one file.
using SourceLoader = std::function<SourceFile(const std::string& path)>;

// What a host gives for a shipped calendar that a source names by its code
// (`shipped = ["GB-EAW"]`): the source of that calendar and the name its messages
// give it (a path: its own includes are resolved against its folder), or, when
// the host ships no calendar of that code, every code it does ship.
struct ShippedFile {
  bool found = false;
  std::string file{};
  std::string text{};
  std::vector<std::string> codes{};  // when !found: the codes shipped, for the error
  std::string error{};  // when !found: why a shipped calendar's file cannot be read, if so
};

// Finds the shipped calendar of a code, upper-cased as calendar codes are. The
// library ships nothing itself: each host knows where its calendars are.
using ShippedLoader = std::function<ShippedFile(const std::string& code)>;

// Reads a calendar source in TOML: [[calendar]] tables, [holidays.NAME] sets of
// dates and rules, `include` of files holding more sets, read through `load`, and
// `shipped` calendars, whose holiday sets (only those: their calendars and
// [about] are skipped) are found through `shipped` (empty: refused). Every error
// is collected; a result with any error must not be written.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name,
                                const SourceLoader& load, const ShippedLoader& shipped);

// The same without shipped calendars: a source that names one is refused.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name,
                                const SourceLoader& load);

// The same without a loader: a source that includes a file is refused.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name);

// True when any of the calendars has make-up working days, which a calendar file
// cannot hold.
bool HasMakeUpDays(const std::vector<SourceCalendar>& calendars);

// Why `calendar build` refuses such calendars: "calendar "CN" has make-up working
// days (2024-02-04 Sun, ...), which a calendar file cannot hold; ...".
std::string MakeUpDaysRefusal(const std::vector<SourceCalendar>& calendars,
                              std::string_view source_name);

// The holidays that LeaveOutRestDayHolidays took out of one calendar.
struct LeftOutHolidays {
  std::string code;
  std::vector<int32_t> days;  // ascending
};

// Takes out of each calendar that does not keep them every holiday on one of its
// non-working weekdays, by the library's weekday (WeekdayOf: the day number
// modulo 7, the Gregorian weekday up to 2100-02-28): the arithmetic subtracts a
// holiday whatever its weekday, so such a day would count twice as a day off.
// What `calendar build` and `calendar expand` do to a source's calendars; one
// entry per calendar that lost any.
std::vector<LeftOutHolidays> LeaveOutRestDayHolidays(std::vector<SourceCalendar>& calendars);

// "calendar "STD": left out 13 holidays on days it does not work: 2020-12-26 Sat,
// ... and 8 more".
std::string FormatLeftOut(const LeftOutHolidays& left_out);

// A source of plain calendars (code, name, workdays, holidays) that reads back to
// exactly `calendars`: what the rules, sets and joins of a source came to. Days
// after 2100-02-28, where the numbering leaves the civil calendar, are quoted.
std::string PrintCalendarSource(const std::vector<SourceCalendar>& calendars);

// For each calendar with working hours, which a calendar file has no place for:
// "calendar "SUPPORT" has working hours, which a calendar file cannot hold (the
// hosts read it from its source)". Empty when none has them.
std::vector<std::string> HoursInFileRefusals(const std::vector<SourceCalendar>& calendars);

// The calendar file bytes of valid calendars (as ReadCalendarSource gives them),
// through the library's encoder: the names are left out, as the file has no place
// for them, and so are make-up working days (a caller that writes a file refuses
// calendars that have them: HasMakeUpDays).
std::vector<uint8_t> WriteCalendarFile(const std::vector<SourceCalendar>& calendars);

struct ShowResult {
  std::string source;  // TOML source text, as much as can be said
  // Problems: what the source cannot say, and holidays on rest days (which the
  // source keeps with rest_day_holidays = "keep").
  std::vector<std::string> issues;
  // What the source cannot say but that leaves every result as it is: WorkDay
  // flags other than 0 and 1, a non-zero Reserved byte.
  std::vector<std::string> notes;
};

// Prints a calendar file as source. When issues and notes are empty, reading the
// source and writing it gives back exactly the same bytes.
ShowResult ShowCalendarFile(std::span<const uint8_t> bytes);

// A calendar code as a TOML basic string: without its blank padding, escaped.
std::string CodeSource(const calendar::CalendarCode& code);

// What CompileCalendarSource makes of a source.
struct CompiledSource {
  // The source's calendars after the rest-day policy (LeaveOutRestDayHolidays),
  // names included; valid only when errors is empty.
  std::vector<SourceCalendar> calendars;
  std::vector<SourceError> errors;        // any error: there is no file
  std::vector<SourceError> warnings;      // the source is still valid
  std::vector<LeftOutHolidays> left_out;  // what the rest-day policy took out
  std::vector<uint8_t> file;              // the calendar file bytes; empty on an error
  SourceAbout about{};                    // the source's [about] table
};

// Reads a source (through `load` for its includes and `shipped` for its shipped
// calendars; pass an empty loader to refuse them), leaves out the holidays on rest
// days and encodes the file: what `calendar build` writes, with what it says on
// the way.
CompiledSource CompileCalendarSource(std::string_view text, std::string_view file_name,
                                     const SourceLoader& load, const ShippedLoader& shipped = {});

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_SOURCE_H
