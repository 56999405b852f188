// The file layer: open an existing file by name for reading, query its size, read
// a byte count in one read, close. Each operation returns a status that the caller
// takes right after it; nothing throws.
#ifndef TALLYCAL_PLATFORM_FILE_H
#define TALLYCAL_PLATFORM_FILE_H

#include <cstdint>
#include <string_view>

namespace tallycal::platform {

enum class FileStatus : uint8_t {
  kOk = 0,
  kNotFound,      // no file of that name (also: a path component missing)
  kAccessDenied,  // the file exists but may not be opened
  kReadOnly,      // the file carries the read-only attribute (no write bit at all)
  kNotRegular,    // a directory, FIFO, device or socket
  kShortRead,     // fewer bytes arrived than were asked for
  kIoError,       // any other failure of the system call
};

using FileId = int;

class Files {
 public:
  virtual ~Files() = default;
  // `name` is the normalised file name, at most 79 bytes, in the letter case the
  // host gave. Where file names are case-sensitive the open tries, without
  // backtracking: the name as given; its upper-cased form; the upper-cased form
  // matched case-insensitively (ASCII letters) component by component, taking the
  // first match in byte order. Only regular files open.
  virtual FileStatus Open(std::string_view name, FileId& file) = 0;
  virtual FileStatus Size(FileId file, uint64_t& bytes) = 0;
  // Reads exactly `count` bytes; fewer is kShortRead.
  virtual FileStatus Read(FileId file, void* into, uint32_t count) = 0;
  virtual FileStatus Close(FileId file) = 0;
};

// The real file layer that the exports use.
Files& SystemFiles();

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_FILE_H
