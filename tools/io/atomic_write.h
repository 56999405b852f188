// Replacing a file so that a reader, a crash or an interrupt never leaves a
// partial one behind.
#ifndef TALLYCAL_TOOLS_ATOMIC_WRITE_H
#define TALLYCAL_TOOLS_ATOMIC_WRITE_H

#include <cstdint>
#include <span>
#include <string>

namespace tallycal::tool {

// Writes `bytes` to `path`: into a temporary file in the folder of the file that
// `path` names (through any symbolic links, which stay as they are), fsync'd, then
// renamed over it, then the folder fsync'd. An existing file keeps its permission
// bits; a new one gets 0666 less the umask. SIGINT, SIGTERM and SIGHUP during the
// write remove the temporary file before the signal ends the process. Throws
// CallError when the file cannot be written; the old file is then untouched.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_ATOMIC_WRITE_H
