// The `holidays` subcommand of the tallycal command: the named holidays of one
// calendar of a source, a function over its arguments and streams.
#ifndef TALLYCAL_TOOLS_HOLIDAYS_CMD_H
#define TALLYCAL_TOOLS_HOLIDAYS_CMD_H

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "calendar_rules_cmd.h"

namespace tallycal::tool {

// `holidays -f SOURCE.toml [--calendar CODE] YEAR|FROM TO`: one line per holiday
// of the calendar (the only one of the source, or CODE) in the year or in FROM..TO
// (both included), as `calendar build` keeps them (holidays on rest days left
// out): "2022-12-27 Tue Christmas Day (observed)", the name left off for a day
// that has none. `range` is one year or two dates. Errors go to `err`; the
// result is 0, 2 for an unreadable or malformed source or a bad argument, 1 when
// the output could not be written.
// The calendar CODE of a source (the only one when CODE is empty; any case), its
// holidays on rest days left out as `calendar build` leaves them out. Warnings and
// errors go to `err`; none for an unreadable or malformed source or a code it lacks.
std::optional<SourceCalendar> ReadNamedCalendar(const std::string& source, const std::string& code,
                                                std::ostream& err,
                                                const SourceLoader& load = LoadSourceFile);

int RunHolidays(const std::string& source, const std::string& code,
                const std::vector<std::string>& range, std::ostream& out, std::ostream& err,
                const SourceLoader& load = LoadSourceFile);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_HOLIDAYS_CMD_H
