// The calendar file tooling behind the tallycal command, kept free of any I/O so
// that tests and fuzz targets can link it: the TOML source reader and the
// file-to-source printer. The file's encoder and checker are the calendar
// library's (calendar/file_writer.h, calendar/file_check.h).
#ifndef TALLYCAL_TOOLS_CALENDAR_TOOL_H
#define TALLYCAL_TOOLS_CALENDAR_TOOL_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/file_check.h"
#include "calendar/file_writer.h"

namespace tallycal::tool {

// One calendar as the source describes it. As ReadCalendarSource gives them: a
// code of 1 to 8 bytes, upper-case, no blank; holidays ascending, each once.
using SourceCalendar = calendar::CalendarSpec;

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
};

// Reads a calendar source in TOML. Every error is collected; a result with any
// error must not be written.
SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name);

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
