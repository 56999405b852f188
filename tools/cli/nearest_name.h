// The nearest subcommand to a mistyped one.
#ifndef TALLYCAL_TOOLS_NEAREST_NAME_H
#define TALLYCAL_TOOLS_NEAREST_NAME_H

#include <string>
#include <string_view>
#include <vector>

namespace tallycal::tool {

// The name in `names` nearest to `given` (at most two edits, or `given` a prefix of
// exactly one), or "" when none is near.
std::string NearestName(std::string_view given, const std::vector<std::string>& names);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_NEAREST_NAME_H
