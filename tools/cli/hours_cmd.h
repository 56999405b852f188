// `tallycal hours`: working time, deadlines, openings, closings and sessions of a
// source's calendar with working hours, through the engine; and the texts of its
// instants and durations.
#ifndef TALLYCAL_TOOLS_HOURS_CMD_H
#define TALLYCAL_TOOLS_HOURS_CMD_H

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/calendar.h"

namespace tallycal::tool {

// An instant as RFC 3339 with "Z" or an offset ("2026-03-27T16:00:00+01:00"), or
// a local time without one ("2026-03-27T16:00[:SS]", "T" or a blank) read in the
// zone: in a skipped stretch the first instant after it, in a repeated one its
// first occurrence; "now" is the clock's. None for anything else.
std::optional<hours::Instant> ParseInstant(const std::string& text, const hours::ZoneRules& zone,
                                           const std::function<hours::Instant()>& now);

// RFC 3339 in the zone with its offset ("+00:00" where it is zero), or with "Z"
// in UTC.
std::string FormatInstant(hours::Instant t, const hours::ZoneRules& zone, bool utc);

// A duration with an optional sign: "H:MM[:SS]", "4h30m" (any of h, m, s in that
// order), or ISO 8601 "PT4H30M[10S]"; in seconds. None for anything else.
std::optional<int64_t> ParseDuration(const std::string& text);

// "-H:MM:SS", or the seconds.
std::string FormatDuration(int64_t seconds, bool as_seconds);

// CSV batch input (--delimiter): the request's fields from each record by position
// or by the header's names, the result appended as the last column.
struct HoursCsv {
  char delimiter = 0;                  // 0: not CSV
  bool header = false;                 // the first record names the columns
  std::vector<std::string> columns{};  // names or 1-based positions; empty: 1, 2, ...
  std::string result_name = "result";
  bool trim = false;  // blanks and TABs around a field's value are not part of it
};

struct HoursRequest {
  std::string source;     // the TOML source
  std::string shipped;    // or the code of a shipped calendar, whose source is read
  std::string code;       // empty: the source's one calendar
  std::string operation;  // between, add, sub, is-open, next-open, next-close, sessions
  std::vector<std::string> arguments;  // the operation's, or "-": batch mode
  HoursCsv csv{};
  bool utc = false;
  bool seconds = false;
  bool roll = false;
  bool inclusive = false;
};

// The number of arguments (batch fields) of an operation.
size_t HoursFieldCount(const std::string& operation);

// Runs one request, or in batch mode (arguments "-") every line or CSV record of
// `in`, one result line each (sessions: "OPEN/CLOSE" pairs separated by blanks;
// an empty result for a bad request, whose error names its line). The exit code:
// is-open 0 open, 1 closed; 1 for no answer; 2 for an input error; in batch mode
// the highest of a bad line's (1 or 2), else 0.
int RunHours(const HoursRequest& request, std::istream& in, std::ostream& out, std::ostream& err,
             const source::SourceLoader& load, const source::ShippedLoader& shipped,
             const std::function<hours::Instant()>& now);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_HOURS_CMD_H
