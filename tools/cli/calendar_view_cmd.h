// The `calendar view` subcommand of the tallycal command: a month or a year of one
// calendar of a source as a grid of weeks, its rest days and holidays marked.
#ifndef TALLYCAL_TOOLS_CALENDAR_VIEW_CMD_H
#define TALLYCAL_TOOLS_CALENDAR_VIEW_CMD_H

#include <iosfwd>
#include <string>

#include "calendar_rules_cmd.h"

namespace tallycal::tool {

struct ViewOptions {
  bool colour = false;  // marks as terminal colours instead of characters
  int width = 80;       // a year is three months across from 80 columns on
};

// `calendar view -f SOURCE.toml [--calendar CODE] YEAR|YYYY-MM`: each month with its
// title centred, a Monday-first weekday header and one week a row. Without colour a
// holiday has `*` after its day and a rest day (a weekday the calendar does not
// work) `.`; with colour a holiday is bold red and a rest day blue. Below each
// month (below each row of three in a year) the month's holidays, one a line as
// `holidays` prints them. Errors go to `err`; the result is 0, 2 for an unreadable
// or malformed source or a bad argument, 1 when the output could not be written.
int RunCalendarView(const std::string& source, const std::string& code, const std::string& period,
                    const ViewOptions& options, std::ostream& out, std::ostream& err,
                    const SourceLoader& load = LoadSourceFile);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALENDAR_VIEW_CMD_H
