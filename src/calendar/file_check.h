// The checker of calendar files: every constraint of the file format tested on
// arbitrary bytes, each broken one reported as a Problem. It reads only through
// explicit bounds and depends on nothing but the file format and the dates.
//
// Each problem has a severity. A refusing problem changes the answers that the
// working-day arithmetic gives on the file (or the file does not load): a host
// that cares for right answers does not use the file for the calendar it affects.
// A note marks a file that is not as a writer makes it but whose answers are
// those its producer meant: WorkDay flags other than 0 and 1 (any non-zero flag
// is a working day), a non-zero Reserved byte (never read), a code that no
// request can select (no answer is ever given from that entry), a partial
// holiday element at the end (never read).
#ifndef TALLYCAL_CALENDAR_FILE_CHECK_H
#define TALLYCAL_CALENDAR_FILE_CHECK_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calendar/file_format.h"

namespace tallycal::calendar {

enum class Severity : uint8_t {
  kRefuse,  // changes results: the file is not used for the calendars it affects
  kNote,    // results are as meant; the file is used
};

// A point of a calendar file that breaks a constraint.
struct Problem {
  int entry = -1;     // 0..7, or -1 for the file as a whole
  std::string field;  // "Code", "HolidayCount", ..., or "size"
  std::string value;  // the offending value as text
  std::string message;
  Severity severity = Severity::kRefuse;
};

inline bool IsRefusing(const Problem& problem) {
  return problem.severity == Severity::kRefuse;
}

// "entry 2 FirstHoliday = 0: message" or "file size = 100: message". The same
// text whatever the severity.
std::string FormatProblem(const Problem& problem);

// FormatProblem, with "note: " before a note.
std::string FormatProblemWithSeverity(const Problem& problem);

struct CheckOptions {
  // Holidays on a calendar's non-working weekdays are notes rather than refusing:
  // for files made on purpose to reproduce counts that subtract such holidays.
  bool rest_day_holidays_are_notes = false;
};

// Checks every constraint of the calendar file format on arbitrary bytes, every
// entry in use and entry 0 even unused (a blank request selects it, and it has no
// working weekday then); empty when the file keeps them all.
std::vector<Problem> CheckCalendarFile(std::span<const uint8_t> bytes,
                                       const CheckOptions& options = {});

// The refusing problems that a working-day use of entry `index` meets: those of
// CheckCalendarFile that belong to the file as a whole (its size) or to that entry,
// so the gate refuses nothing that the checker does not list. Empty when the entry
// may be used; an unused entry after entry 0, which no request selects, has none.
// A host calls it with the entry that LookupCalendar selects for the request's code.
std::vector<Problem> ProblemsForUse(std::span<const uint8_t> bytes, CalendarIndex index,
                                    const CheckOptions& options = {});

// The holidays of entry `index` that fall on one of its non-working weekdays (by
// the library's weekday, WeekdayOf), in list order; empty when its run does not
// lie inside the file. `bytes` holds at least the eight entries.
std::vector<int32_t> RestDayHolidays(std::span<const uint8_t> bytes, CalendarIndex index);

// "2021-12-25 Sat, 2021-12-26 Sun and 11 more": the first `shown` days with the
// library's weekday, then how many are left.
std::string ListDays(std::span<const int32_t> days, size_t shown);

// A code as problems quote it: all 8 bytes in double quotes, bytes outside
// printable ASCII as \xHH.
std::string QuoteCode(const CalendarCode& code);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_FILE_CHECK_H
