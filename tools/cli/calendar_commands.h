// The calendar file subcommands: calendar build, show and check (expand and import
// are calendar_rules_cmd.h). Each returns its exit code, writes results to `out`
// and errors to `err` as "tallycal: message", and throws InputError or CallError
// for an error that ends it.
#ifndef TALLYCAL_TOOLS_CALENDAR_COMMANDS_H
#define TALLYCAL_TOOLS_CALENDAR_COMMANDS_H

#include <ostream>
#include <string>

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

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALENDAR_COMMANDS_H
