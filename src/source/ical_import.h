// Holiday sets from iCalendar files (RFC 5545), read with libical.
#ifndef TALLYCAL_SOURCE_ICAL_IMPORT_H
#define TALLYCAL_SOURCE_ICAL_IMPORT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::source {

struct YearRange {
  int first = 0;  // both included
  int last = 0;
};

struct ICalImport {
  std::string source;  // a calendar source holding one holiday set; only without errors
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// The days of the file's events as the holiday set `set_name` ([holidays.NAME]
// with `dates`), ready to be named in an `include`:
// - an all-day event (DTSTART;VALUE=DATE) gives its date and every day up to its
//   exclusive DTEND, or through its DURATION;
// - an event with a time gives the date it starts on as written, in its own zone
//   (TZID, floating or UTC; never the machine's), with a warning; a TZID is the
//   file's VTIMEZONE of that name, else the system's zone of that name (a TZID
//   that is no zone name, such as a path, is not looked up);
// - RRULE and RDATE repeat an event; EXDATE, EXRULE and overriding events (same
//   UID, a RECURRENCE-ID) take occurrences away, compared as instants in the
//   event's zone (a DATE takes away the day);
// - an event or override with STATUS:CANCELLED gives no day;
// - of two overrides of one occurrence the higher SEQUENCE is taken, and
//   RANGE=THISANDFUTURE replaces one occurrence only, each with a warning;
// - anything else (other components, events without a start) is named in a
//   warning and skipped, as are lines libical could not read.
// With `years`, only days of those years are kept and recurrences are expanded
// over them; without, every event is taken whole, and an RRULE with neither COUNT
// nor UNTIL is an error. Days are kept within 1900-01-01..2100-02-28, where the
// file's numbering is the civil calendar's. The cost is bounded: a content line
// longer than 1 MiB unfolded, components nested more than 32 deep, more than
// 200,000 occurrences or days in all are errors.
ICalImport ImportICalendar(std::string_view text, std::string_view set_name,
                           std::optional<YearRange> years);

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_ICAL_IMPORT_H
