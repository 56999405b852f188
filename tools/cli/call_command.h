// The call subcommands (dif, add, sub, the conversions and the conventions: one
// request from the arguments, or batch mode). RunCall returns its exit code, writes
// results to `out` and errors to `err` as "tallycal: message", and throws
// InputError or CallError for an error that ends it.
#ifndef TALLYCAL_TOOLS_CALL_COMMAND_H
#define TALLYCAL_TOOLS_CALL_COMMAND_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "csv_batch.h"
#include "requests.h"

namespace tallycal::tool {

// The options of a call subcommand (dif, add, sub, the conversions and the
// conventions: is-workday, roll, list, nth).
struct CallOptions {
  Operation operation = Operation::kDif;
  std::vector<std::string> args;  // the fields, or "-" for batch mode
  std::string file;               // empty: the shipped calendar, else the sample calendar
  std::string shipped;            // the code of a shipped calendar, instead of a file
  std::string code;
  std::string format = "text";  // batch output: "text" or "json"
  bool force = false;           // use a calendar file that the checks refuse
  bool quiet = false;           // no warnings
  RequestFlags flags{};
  // The working-day conventions (--convention, --inclusive) and CSV batch input.
  CalendarChoice::Conventions conventions{};
  CsvOptions csv{};
};

// Loads the calendar when the operation needs one, then answers the request of
// the arguments, or every request of `in` in batch mode.
int RunCall(const CallOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALL_COMMAND_H
