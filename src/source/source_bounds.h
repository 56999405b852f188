// Bounds on a calendar source before it reaches the TOML parser, whose recursion
// over dotted keys, table headers and nested values is bounded only by the stack.
#ifndef TALLYCAL_SOURCE_SOURCE_BOUNDS_H
#define TALLYCAL_SOURCE_SOURCE_BOUNDS_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "source/source.h"

namespace tallycal::source {

// The most dotted parts in one key or table header ("a.b.c" has 3).
inline constexpr size_t kMaxKeyParts = 16;
// The deepest nesting of arrays, inline tables and header brackets.
inline constexpr size_t kMaxNesting = 16;
// The longest line in bytes: room for the most holidays a file holds (16,339)
// written as quoted dates on one line.
inline constexpr size_t kMaxSourceLineLength = 256 * 1024;

// The most values in a source and the files it includes, together: what the TOML
// parser keeps costs some hundred bytes a value, so this bounds its memory. Each
// "=", ",", ".", "[" and "{" outside strings and comments counts as one (a little
// more than the values, keys and tables they make). A file holds at most 16,339
// holidays; a source that lists them all as dates counts about as many.
inline constexpr size_t kMaxSourceValues = 500'000;
// The deepest chain of includes below the source (the source including a file
// that includes another is 2 deep).
inline constexpr size_t kMaxIncludeDepth = 16;
// The most days that the rules of a source may make before observance, counting a
// rule once for each year of its set it applies in: this bounds the expansion's
// time and memory, far above any real use (a set of 20 rules over 1900..2099 makes
// 4,000).
inline constexpr size_t kMaxRuleDays = 1'000'000;

// The first bound that `text` breaks, as an error at its place (line and column
// counted in bytes), or none. Strings and comments are skipped as TOML reads them.
// `values` holds the values counted in the files read before (see
// kMaxSourceValues) and gets this file's added.
std::optional<SourceError> CheckSourceBounds(std::string_view text, std::string_view file_name,
                                             size_t& values);

// The same for a source read alone.
std::optional<SourceError> CheckSourceBounds(std::string_view text, std::string_view file_name);

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_SOURCE_BOUNDS_H
