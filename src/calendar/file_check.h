// The checker of calendar files: every constraint of the file format tested on
// arbitrary bytes, each broken one reported as a Problem. It reads only through
// explicit bounds and depends on nothing but the file format and the dates.
#ifndef TALLYCAL_CALENDAR_FILE_CHECK_H
#define TALLYCAL_CALENDAR_FILE_CHECK_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calendar/file_format.h"

namespace tallycal::calendar {

// A point of a calendar file that breaks a constraint.
struct Problem {
  int entry = -1;     // 0..7, or -1 for the file as a whole
  std::string field;  // "Code", "HolidayCount", ..., or "size"
  std::string value;  // the offending value as text
  std::string message;
};

// "entry 2 FirstHoliday = 0: message" or "file size = 100: message".
std::string FormatProblem(const Problem& problem);

// Checks every constraint of the calendar file format on arbitrary bytes; empty
// when the file keeps them all.
std::vector<Problem> CheckCalendarFile(std::span<const uint8_t> bytes);

// A code as problems quote it: all 8 bytes in double quotes, bytes outside
// printable ASCII as \xHH.
std::string QuoteCode(const CalendarCode& code);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_FILE_CHECK_H
