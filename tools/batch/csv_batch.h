// Batch mode over CSV (--delimiter): the request's fields picked from each record
// by position or by the header's names, an optional per-record calendar code, the
// result appended as the last column and every other field passed through as it was.
#ifndef TALLYCAL_TOOLS_CSV_BATCH_H
#define TALLYCAL_TOOLS_CSV_BATCH_H

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "batch.h"
#include "requests.h"

namespace tallycal::tool {

struct CsvOptions {
  char delimiter = 0;                  // 0: not CSV (batch mode's own fields)
  bool header = false;                 // the first record names the columns
  std::vector<std::string> columns{};  // names or 1-based positions; empty: 1, 2, ...
  std::string result_name = "result";
  char comment = 0;  // lines starting with it are passed through; 0: none
  // A request field that is empty (after --trim) gives an empty result and no error,
  // as an empty cell is a missing value; true (--empty error): a bad request.
  bool empty_error = false;
  bool trim = false;  // blanks and TABs around a field's value are not part of it
};

// The longest record taken, as batch mode's longest line; a longer one is a bad
// line, read past without being stored.
inline constexpr size_t kMaxCsvRecord = kMaxLineLength;

// Checks a record's calendar code; returns the error, or "" when the code is good.
using CodeCheck = std::function<std::string(const std::string& code)>;

// Is shown the day numbers of each answered request and the calendar code it ran
// on, for the warnings about them.
using DaysSeen = std::function<void(const std::string& code, std::span<const int32_t> days)>;

// Answers every record of `in`. A column list one longer than the request's fields
// names the code column (calendar subcommands only). A record that is malformed,
// too long, holds a NUL byte or has too few fields is a bad request (kExitUsage);
// one with an empty request field gets an empty result (null in JSON), unless
// `options.empty_error`.
// Throws InputError for columns that do not fit the request or the header.
// Returns the highest exit code of any bad record, else kExitOk.
int RunCsvBatch(Operation operation, BatchFormat format, const CsvOptions& options,
                const CalendarChoice& calendar, const RequestFlags& flags,
                const CodeCheck& check_code, const DaysSeen& seen, std::istream& in,
                std::ostream& out, std::ostream& err);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CSV_BATCH_H
