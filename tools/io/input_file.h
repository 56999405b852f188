// Reading the files that the tallycal command is given: a regular file or "-"
// for standard input, read once, up to a bound.
#ifndef TALLYCAL_TOOLS_INPUT_FILE_H
#define TALLYCAL_TOOLS_INPUT_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tallycal::tool {

// The largest calendar source that `calendar build` reads.
inline constexpr size_t kMaxSourceSize = size_t{16} << 20;  // 16 MiB

struct InputFile {
  std::string bytes;
  bool has_write_bit = true;  // some write permission bit is set (always, for "-")
  dev_t device = 0;           // of the opened file; 0 for "-"
  ino_t inode = 0;
};

// Reads `path` ("-": standard input) to its end, taking at most `limit` bytes: the
// read asks for one byte more, so a longer file (or one that grows while it is
// read) is seen as such. Throws InputError, naming `what` and the path, for a
// missing or unreadable file, anything but a regular file or standard input, and
// more than `limit` bytes.
InputFile ReadInputFile(const std::string& path, size_t limit, const char* what);

// The same, giving back the reason alone ("not a regular file", "No such file or
// directory", ...) in `why` instead of throwing; none when the file is refused.
std::optional<InputFile> TryReadInputFile(const std::string& path, size_t limit, std::string& why);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_INPUT_FILE_H
