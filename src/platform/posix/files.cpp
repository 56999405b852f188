// The file layer on Linux. Names are used byte for byte. Because the file system
// is case-sensitive and hosts may name a file in any letter case, the open tries
// three spellings, each only when the one before found nothing: the name as given,
// its upper-cased form, and the upper-cased form matched component by component
// against directory listings ignoring ASCII case (first match in byte order, no
// backtracking).
//
// Files open read-only: the library never writes, and a calendar installed 0644
// by another user must load for everyone. A file without any write permission bit
// is refused as read-only, like a file that carries the read-only attribute where
// the open asks for read-and-write access.
//
// Open works in fixed buffers and allocates nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/file.h"
#include "platform/no_destroy.h"

namespace tallycal::platform {

namespace {

constexpr std::size_t kMaxPath = 4096;  // PATH_MAX on Linux, with its terminator
constexpr std::size_t kMaxComponent = 255;

FileStatus StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileStatus::kNotFound;
    case EACCES:
    case EPERM:
      return FileStatus::kAccessDenied;
    default:
      return FileStatus::kIoError;
  }
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Opens exactly `path`. O_NONBLOCK keeps the open of a FIFO from waiting for a
// writer; for a regular file it changes nothing.
FileStatus OpenExact(const char* path, FileId& file) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return StatusOfErrno(errno);
  struct stat st {};
  FileStatus status = FileStatus::kOk;
  if (::fstat(fd, &st) != 0) {
    status = FileStatus::kIoError;
  } else if (!S_ISREG(st.st_mode)) {
    status = FileStatus::kNotRegular;
  } else if ((st.st_mode & 0222) == 0) {
    status = FileStatus::kReadOnly;
  }
  if (status != FileStatus::kOk) {
    ::close(fd);
    return status;
  }
  file = fd;
  return FileStatus::kOk;
}

// Finds in `directory` the entry whose name equals `component` ignoring ASCII case,
// the first in byte order when several do, and writes it over `component` (it has
// the same length).
FileStatus MatchInDirectory(const char* directory, char* component, std::size_t length) {
  if (length > kMaxComponent) return FileStatus::kNotFound;
  DIR* dir = ::opendir(directory);
  if (dir == nullptr) return StatusOfErrno(errno);
  const std::string_view wanted(component, length);
  char best[kMaxComponent + 1];
  bool found = false;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name(entry->d_name);
    // char_traits<char> compares as unsigned bytes, the order of strcmp.
    if (EqualIgnoringCase(name, wanted) && (!found || name < std::string_view(best, length))) {
      std::memcpy(best, name.data(), length);
      found = true;
    }
  }
  ::closedir(dir);
  if (error != 0) return FileStatus::kIoError;
  if (!found) return FileStatus::kNotFound;
  std::memcpy(component, best, length);
  return FileStatus::kOk;
}

// Rewrites `path` in place, component by component, into the names found on disk.
// Empty components, "." and ".." stay as they are.
FileStatus ResolveIgnoringCase(char* path, std::size_t length) {
  char directory[kMaxPath];
  std::size_t start = path[0] == '/' ? 1 : 0;
  for (;;) {
    std::size_t end = start;
    while (end < length && path[end] != '/') ++end;
    const std::string_view component(path + start, end - start);
    if (!component.empty() && component != "." && component != "..") {
      // The directory is everything before the component ("/" for the first one of
      // an absolute path), or the current directory for the first of a relative one.
      if (start == 0) {
        std::memcpy(directory, ".", 2);
      } else {
        std::memcpy(directory, path, start);
        directory[start] = '\0';
      }
      const FileStatus status = MatchInDirectory(directory, path + start, end - start);
      if (status != FileStatus::kOk) return status;
    }
    if (end >= length) return FileStatus::kOk;
    start = end + 1;
  }
}

class PosixFiles final : public Files {
 public:
  FileStatus Open(std::string_view name, FileId& file) override {
    if (name.empty() || name.size() >= kMaxPath || name.find('\0') != std::string_view::npos) {
      return FileStatus::kNotFound;
    }
    char path[kMaxPath];
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';
    FileStatus status = OpenExact(path, file);
    if (status != FileStatus::kNotFound) return status;

    bool changed = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char upper = UpperAscii(path[i]);
      changed = changed || upper != path[i];
      path[i] = upper;
    }
    if (changed) {
      status = OpenExact(path, file);
      if (status != FileStatus::kNotFound) return status;
    }

    status = ResolveIgnoringCase(path, name.size());
    if (status != FileStatus::kOk) return status;
    return OpenExact(path, file);
  }

  FileStatus Size(FileId file, uint64_t& bytes) override {
    struct stat st {};
    if (file < 0 || ::fstat(file, &st) != 0) return FileStatus::kIoError;
    bytes = static_cast<uint64_t>(st.st_size);
    return FileStatus::kOk;
  }

  FileStatus Read(FileId file, void* into, uint32_t count) override {
    if (file < 0) return FileStatus::kIoError;
    // A read of nothing still tells a valid file from an invalid one.
    if (count == 0) return ::fcntl(file, F_GETFD) < 0 ? FileStatus::kIoError : FileStatus::kOk;
    auto* const bytes = static_cast<unsigned char*>(into);
    uint32_t done = 0;
    while (done < count) {
      const ssize_t got = ::read(file, bytes + done, count - done);
      if (got > 0) {
        done += static_cast<uint32_t>(got);
      } else if (got == 0) {
        return FileStatus::kShortRead;
      } else if (errno != EINTR) {
        return FileStatus::kIoError;
      }
    }
    return FileStatus::kOk;
  }

  // On Linux the descriptor is released even when close reports an error, so
  // there is nothing to retry.
  FileStatus Close(FileId file) override {
    if (file < 0 || ::close(file) != 0) return FileStatus::kIoError;
    return FileStatus::kOk;
  }
};

}  // namespace

Files& SystemFiles() {
  static constinit NoDestroy<PosixFiles> files;
  return files.value;
}

}  // namespace tallycal::platform
