// The `calendar list` subcommand of the tallycal command: the shipped calendars.
#ifndef TALLYCAL_TOOLS_CALENDAR_LIST_CMD_H
#define TALLYCAL_TOOLS_CALENDAR_LIST_CMD_H

#include <ostream>
#include <string>

namespace tallycal::tool {

// `calendar list [--format text|json]`: one line per shipped calendar, sorted by
// code, in aligned columns: code, name, the years of its holidays (FIRST-LAST) and
// the as-of date of its [about] table ("-" for what it lacks); with json an array
// of objects {"code", "name", "first_year", "last_year", "as_of"} (null for what it
// lacks). A calendar whose source does not compile is told on `err` and left out.
// The result is 0, 2 when there is no folder of shipped calendars or a source did
// not compile, 1 when the output could not be written.
int RunCalendarList(const std::string& format, std::ostream& out, std::ostream& err);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALENDAR_LIST_CMD_H
