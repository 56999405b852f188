// The subcommands of tallycal. Each returns its exit code, writes results to `out`
// and errors to `err` as "tallycal: message", and throws InputError or CallError
// for an error that ends it.
#ifndef TALLYCAL_TOOLS_COMMANDS_H
#define TALLYCAL_TOOLS_COMMANDS_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "csv_batch.h"
#include "requests.h"

namespace tallycal::tool {

// calendar build SOURCE -o OUTPUT: refuses an output that is any file it read (the
// source, an included file: the same device and inode, through links), before
// writing anything; writes through WriteFileAtomically, so a reader never sees a
// partial file, or to `out` for the OUTPUT -. Holidays on a calendar's non-working
// weekdays are left out (one line on `err` per calendar), unless the calendar
// keeps them.
int CalendarBuild(const std::string& source, const std::string& output, std::ostream& out,
                  std::ostream& err);

// calendar show FILE: the file as source on `out`, headed by a comment line per
// calendar with its first and last holiday; what the source cannot say on `err`.
int CalendarShow(const std::string& file, std::ostream& out, std::ostream& err);

struct CheckFileOptions {
  bool keep_rest_day_holidays = false;  // --rest-day-holidays=keep: such holidays are notes
};

// calendar check FILE: one line per broken constraint ("note: " before the ones
// that leave results as they are), or "FILE: ok"; a note for a file that hosts
// of the library cannot load by name. Fails on any other.
int CalendarCheck(const std::string& file, const CheckFileOptions& options, std::ostream& out);

// The options of a call subcommand (dif, add, sub, the conversions and the
// conventions: is-workday, roll, list, nth).
struct CallOptions {
  Operation operation = Operation::kDif;
  std::vector<std::string> args;  // the fields, or "-" for batch mode
  std::string file;               // empty: the sample calendar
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

#endif  // TALLYCAL_TOOLS_COMMANDS_H
