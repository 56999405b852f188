// Exit codes of the tallycal command and the two errors that end a command.
#ifndef TALLYCAL_TOOLS_TOOL_STATUS_H
#define TALLYCAL_TOOLS_TOOL_STATUS_H

#include <ostream>
#include <string>
#include <string_view>

namespace tallycal::tool {

// One rule for every subcommand; a batch run ends with the highest code of its
// lines.
inline constexpr int kExitOk = 0;
// A calendar file refused by the checks or not loaded, an unknown code, an export
// that returned 0, a result that is not a date, a count outside 16 bits, problems
// that `show` or `check` found, output that could not be written.
inline constexpr int kExitFailed = 1;
// Input rejected before any call: usage, a bad DATE, COUNT or UNITS, a missing,
// unreadable, non-regular or oversized file, a malformed source, no memory.
inline constexpr int kExitUsage = 2;

// An input error: the command ends with kExitUsage.
struct InputError {
  std::string message;
};

// A failed library call or a refused calendar file: the command ends with
// kExitFailed.
struct CallError {
  std::string message;
};

// Writes "tallycal: message" as one line, in one write.
inline void Warn(std::ostream& err, std::string_view message) {
  std::string line = "tallycal: ";
  line.append(message).append("\n");
  err << line;
}

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_TOOL_STATUS_H
