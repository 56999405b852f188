// The calendar file tooling behind the tallycal command, kept free of any I/O so
// that tests and fuzz targets can link it: the TOML source reader and the
// file-to-source printer. The file's encoder and checker are the calendar
// library's (calendar/file_writer.h, calendar/file_check.h).
#ifndef TALLYCAL_TOOLS_CALENDAR_TOOL_H
#define TALLYCAL_TOOLS_CALENDAR_TOOL_H

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/file_check.h"
#include "calendar/file_writer.h"

namespace tallycal::tool {

// One calendar as the source describes it: what the file encodes (code, weekdays,
// holidays) and a name that only the source holds.
struct SourceCalendar {
  std::string code;                 // 1 to 8 bytes, upper-case, no blank
  std::string name{};               // optional; only the source holds it (a file has no place)
  std::array<bool, 7> work_day{};   // Sunday..Saturday
  std::vector<int32_t> holidays{};  // DayUnits, ascending, each once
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

struct SourceResult {
  std::vector<SourceCalendar> calendars;  // valid only when errors is empty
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

// Reads a calendar source in TOML: [[calendar]] tables, [holidays.NAME] sets of
// dates and rules, and `include` of files holding more sets, read through `load`.
// Every error is collected; a result with any error must not be written.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name,
                                const SourceLoader& load);

// The same without a loader: a source that includes a file is refused.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name);

// A source of plain calendars (code, name, workdays, holidays) that reads back to
// exactly `calendars`: what the rules, sets and joins of a source came to. Days
// after 2100-02-28, where the numbering leaves the civil calendar, are quoted.
std::string PrintCalendarSource(const std::vector<SourceCalendar>& calendars);

// The calendar file bytes of valid calendars (as ReadCalendarSource gives them),
// through the library's encoder: the names are left out, as the file has no place
// for them.
std::vector<uint8_t> WriteCalendarFile(const std::vector<SourceCalendar>& calendars);

struct ShowResult {
  std::string source;               // TOML source text, as much as can be said
  std::vector<std::string> issues;  // what the source cannot say; empty when exact
};

// Prints a calendar file as source. When issues is empty, reading the source and
// writing it gives back exactly the same bytes.
ShowResult ShowCalendarFile(std::span<const uint8_t> bytes);

// True when `day` of `month` in `year` exists in the proleptic Gregorian calendar
// (which TOML dates follow); the library's numbering also has 2100-02-29 etc.
bool IsGregorianDate(int year, int month, int day);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALENDAR_TOOL_H
