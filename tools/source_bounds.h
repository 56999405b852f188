// Bounds on a calendar source before it reaches the TOML parser, whose recursion
// over dotted keys, table headers and nested values is bounded only by the stack.
#ifndef TALLYCAL_TOOLS_SOURCE_BOUNDS_H
#define TALLYCAL_TOOLS_SOURCE_BOUNDS_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "calendar_tool.h"

namespace tallycal::tool {

// The most dotted parts in one key or table header ("a.b.c" has 3).
inline constexpr size_t kMaxKeyParts = 16;
// The deepest nesting of arrays, inline tables and header brackets.
inline constexpr size_t kMaxNesting = 16;
// The longest line in bytes: room for the most holidays a file holds (16,339)
// written as quoted dates on one line.
inline constexpr size_t kMaxSourceLineLength = 256 * 1024;

// The first bound that `text` breaks, as an error at its place (line and column
// counted in bytes), or none. Strings and comments are skipped as TOML reads them.
std::optional<SourceError> CheckSourceBounds(std::string_view text, std::string_view file_name);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_SOURCE_BOUNDS_H
