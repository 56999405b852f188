// The answers to the requests of the call subcommands (dif, add, sub, to-units,
// to-sql, to-art and the conventions): the export calls that answer a request of
// the operation table (operations.h), once or line by line in batch mode.
#ifndef TALLYCAL_TOOLS_REQUESTS_H
#define TALLYCAL_TOOLS_REQUESTS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "day_bounds.h"
#include "operations.h"
#include "quoting.h"

namespace tallycal::engine {
class Calendar;
}

namespace tallycal::tool {

// The calendar a working-day request runs on: a loaded handle and the code as the
// user gave it (upper-cased by the library). No handle for the conversions.
struct CalendarChoice {
  const uint16_t* handle = nullptr;
  std::string code;
  // A source whose calendars have make-up working days, which no calendar file
  // holds: its requests are answered by the engine's calendar instead of the
  // exports (the handle holds its file without them, for the checks of codes).
  const engine::Calendar* engine = nullptr;
  // How the request applies the conventions (--convention, --inclusive); the
  // defaults are the library's own behaviour.
  struct Conventions {
    std::string roll{};      // roll: its convention; add, sub: roll the start first
    bool inclusive = false;  // dif and list take TO too
  } conventions{};
};

// How results that the library gives but that are not what a user asked for are
// treated.
struct RequestFlags {
  // dif: print the library's 16-bit count instead of refusing an exact count
  // outside -32768..32767.
  bool wrap = false;
  // add, sub, to-sql, to-art: print the library's text for a day after 9999-12-31
  // (year "****") or before 1900-01-01, and take any 32-bit UNITS.
  bool raw = false;
};

// The answer to one request: its result text, or an error and its exit code.
struct RequestResult {
  std::string result{};
  bool is_number = false;       // the result is written bare in JSON
  std::string error{};          // non-empty: the request failed
  int exit_code = 0;            // also set for an answer: is-workday's "no" is 1
  bool is_list = false;         // the result is days, one a line
  std::vector<int32_t> days{};  // the day numbers of the inputs and the result
};

// Answers one request of exactly DescriptionOf(operation).fields.size() fields through the
// exports. Inputs are checked first (a bad DATE, COUNT or UNITS is kExitUsage);
// dif's count is exact, as the sum of DCALDIF over sub-spans that cannot wrap.
RequestResult AnswerRequest(Operation operation, const std::vector<std::string>& fields,
                            const CalendarChoice& calendar, const RequestFlags& flags = {});

// The answer to a request of the library's own (no convention, no `today`),
// written into storage that the caller keeps from one request to the next: an
// answer allocates nothing once `error` and `code` have room (a failure may).
struct Reply {
  std::string_view result{};  // in `text`
  bool is_number = false;     // the result is written bare in JSON
  std::string error{};        // non-empty: the request failed
  int exit_code = 0;
  int32_t days[2] = {};  // the day numbers of the inputs and the result
  size_t day_count = 0;
  char text[32] = {};
  std::string code{};        // the calendar code for the library, which upper-cases it in place
  std::string code_given{};  // the code as given, that `code` holds for the library

  std::span<const int32_t> Days() const { return {days, day_count}; }
};

// True when AnswerPlain answers `operation` on `calendar`: dif, add, sub and the
// conversions with the library's own conventions.
bool IsPlainRequest(Operation operation, const CalendarChoice& calendar);

// True when a field that names a date is `today` (AnswerWithConventions reads it).
bool NamesToday(Operation operation, std::span<const std::string_view> fields);

// Answers one plain request (IsPlainRequest, no field naming today) of exactly
// DescriptionOf(operation).fields.size() fields into `reply`, as AnswerRequest does. Each
// field must be followed by a zero byte in memory (the exports read up to it).
void AnswerPlain(Operation operation, std::span<const std::string_view> fields,
                 const CalendarChoice& calendar, const RequestFlags& flags, Reply& reply);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_REQUESTS_H
