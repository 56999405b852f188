// Choosing a calendar of a file by its code: the one rule every host follows.
//
// The code is upper-cased (a-z) and blank-padded to 8 bytes as the working-day
// exports do, and looked up as they look it up: a code that begins with a blank
// (the empty one too) selects entry 0. Two things the exports accept are refused
// here, as every host refuses them: a code of more than 8 characters (the exports
// would read its first 8), and, in a file of one calendar (where the exports give
// entry 0 for any code), a code other than that calendar's own, unless its stored
// code is blank.
#ifndef TALLYCAL_ENGINE_SELECT_H
#define TALLYCAL_ENGINE_SELECT_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/file_format.h"

namespace tallycal::engine {

enum class SelectOutcome : uint8_t {
  kSelected,
  kNotAnImage,   // fewer than 176 bytes (the eight entries)
  kUnknownCode,  // no entry answers for the code
};

struct Selection {
  SelectOutcome outcome = SelectOutcome::kUnknownCode;
  calendar::CalendarIndex index = 0;  // valid when selected
};

// The entry of `bytes` that a request for `code` uses. `code` may hold any
// bytes; a zero byte is a byte like any other (the C interface passes lengths).
Selection Select(std::span<const uint8_t> bytes, std::string_view code);

// The stored code of entry `index`, its blank padding dropped.
std::string StoredCode(std::span<const uint8_t> bytes, calendar::CalendarIndex index);

// The non-blank stored codes in entry order (repeats and unselectable ones
// too): what an error names as the file's codes.
std::vector<std::string> StoredCodes(std::span<const uint8_t> bytes);

// The codes a request can select, in entry order, each once: printable ASCII
// without lower-case letters, not beginning with a blank, and selecting its own
// entry.
std::vector<std::string> SelectableCodes(std::span<const uint8_t> bytes);

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_SELECT_H
