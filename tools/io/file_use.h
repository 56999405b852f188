// The one gate between a calendar file's bytes and a working-day call: every
// command that hands a file to LOADCALENDAR passes exactly those bytes through
// CheckBytesForUse first.
#ifndef TALLYCAL_TOOLS_FILE_USE_H
#define TALLYCAL_TOOLS_FILE_USE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calendar_file.h"

namespace tallycal::tool {

// The problems of `bytes` that make working-day results on the calendar that
// `code` selects (engine::ProblemsForCode) untrustworthy, so that the tool refuses
// to use the file; none when `force` is set (the file is then used as the library would use it).
std::vector<engine::FileProblem> CheckBytesForUse(std::span<const uint8_t> bytes,
                                                  const std::string& code, bool force);

// Why the calendar file `bytes` (named `file`) must not be used for working-day
// calls with `code` (as a request gives it: upper-cased and padded as the exports
// do): the message listing the refusing problems that the selected entry meets
// (engine::ProblemsForCode), or empty when it may be used. A code that selects
// no entry gives empty; the caller names the file's codes for it.
std::string RefusalForUse(std::span<const uint8_t> bytes, std::string_view code,
                          std::string_view file);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_FILE_USE_H
