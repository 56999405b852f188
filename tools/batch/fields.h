// The fields of a batch line: split at TABs or at runs of blanks.
#ifndef TALLYCAL_TOOLS_FIELDS_H
#define TALLYCAL_TOOLS_FIELDS_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::tool {

// Fields of one batch line (without its line end): split at TABs when the line has
// one, keeping each field exactly (a final TAB ends the last field); else at runs of
// blanks, ignoring leading and trailing blanks. At most `keep` fields are kept;
// `count` receives the number of fields that the line holds.
std::vector<std::string> SplitFields(std::string_view line, size_t keep, size_t& count);
std::vector<std::string> SplitFields(std::string_view line);

// The fields of `line` as views into it, as SplitFields splits them: at most
// `keep` (the size of `fields`) are stored; returns the number that the line holds.
size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields);

// The same, also telling whether the line holds a NUL byte (found in the same pass
// over it).
size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields, bool& holds_nul);

// "expected 2 fields, got 1".
std::string FieldCountError(size_t expected, size_t got);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_FIELDS_H
