// Exit codes of the tallycal command and the two errors that end a command.
#ifndef TALLYCAL_TOOLS_TOOL_STATUS_H
#define TALLYCAL_TOOLS_TOOL_STATUS_H

#include <ostream>
#include <string>
#include <string_view>

namespace tallycal::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // an export returned 0, a load failed, problems found
inline constexpr int kExitUsage = 2;   // bad arguments or input, an unreadable file

// An input error: the command ends with kExitUsage.
struct InputError {
  std::string message;
};

// A failed library call (a calendar that does not load, a code it would refuse):
// the command ends with kExitFailed.
struct CallError {
  std::string message;
};

// Writes "tallycal: message" as one line, in one write.
inline void Warn(std::ostream& err, std::string_view message) {
  std::string line = "tallycal: ";
  line.append(message).append("\n");
  err << line;
}

// Built by appending: g++ 12 at -O3 warns (-Wrestrict, a false positive) on a
// literal prepended to a temporary string.
inline std::string Quoted(std::string_view s) {
  std::string out(1, '"');
  out.append(s);
  out += '"';
  return out;
}

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_TOOL_STATUS_H
