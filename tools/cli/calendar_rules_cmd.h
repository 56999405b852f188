// The `calendar expand` and `calendar import` subcommands of the tallycal command,
// each a function over its arguments and streams.
#ifndef TALLYCAL_TOOLS_CALENDAR_RULES_CMD_H
#define TALLYCAL_TOOLS_CALENDAR_RULES_CMD_H

#include <iosfwd>
#include <string>

#include "source_names.h"

namespace tallycal::tool {

// Reads a source file for `include` (and the source of `expand`, the iCalendar
// file of `import`): a regular file or - for standard input, read once, of at
// most 16 MiB (kMaxSourceSize).
SourceFile LoadSourceFile(const std::string& path);

// `calendar expand SOURCE.toml`: prints the source with every set, rule and join
// expanded to plain dates per calendar. Errors and warnings go to `err` as
// "tallycal: file:line:column: ..."; the result is 0, 2 for an unreadable or
// malformed source, 1 when the output could not be written.
int RunCalendarExpand(const std::string& source, std::ostream& out, std::ostream& err,
                      const SourceLoader& load = LoadSourceFile);

// `calendar import FILE.ics --set NAME [--years A,B]`: prints a source holding the
// holiday set NAME. `years` is empty or "A,B". Results as RunCalendarExpand's.
int RunCalendarImport(const std::string& file, const std::string& set_name,
                      const std::string& years, std::ostream& out, std::ostream& err,
                      const SourceLoader& load = LoadSourceFile);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CALENDAR_RULES_CMD_H
