// The calendars shipped with the tool: their sources, one a code (CODE.toml), in
// share/tallycal/calendars beside the tool's bin folder, or in the folder that
// TALLYCAL_CALENDARS names.
#ifndef TALLYCAL_TOOLS_SHIPPED_CALENDARS_H
#define TALLYCAL_TOOLS_SHIPPED_CALENDARS_H

#include <string>
#include <vector>

#include "source_names.h"

namespace tallycal::tool {

using source::ShippedFile;
using source::ShippedLoader;

// The folder of the shipped calendars: TALLYCAL_CALENDARS (an empty value counts
// as none), else share/tallycal/calendars beside the executable's bin folder, else
// calendars/ next to the executable (the build tree), as a path without "..".
// Empty, with why in `why`, when there is none.
std::string ShippedFolder(std::string& why);

// The codes of the shipped calendars of `folder`, sorted: the names of its CODE.toml
// files (not the CODE.peers.toml files beside them). Empty, with why in `why`, when
// the folder cannot be read.
std::vector<std::string> ShippedCodes(const std::string& folder, std::string& why);

// The shipped calendar of `code` (upper-cased), for a source's `shipped = [...]`.
ShippedFile LoadShippedCalendar(const std::string& code);

// The path of the source of the shipped calendar `code` (any case), for -s CODE.
// Throws InputError when there is no such calendar, naming the nearest code and
// every code shipped.
std::string ShippedSourcePath(const std::string& code);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_SHIPPED_CALENDARS_H
