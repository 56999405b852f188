#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tool_status.h"

namespace tallycal::tool {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ > STDIN_FILENO) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<InputFile> TryReadInputFile(const std::string& path, size_t limit, std::string& why) {
  const bool standard_input = path == "-";
  auto fail = [&](std::string reason) -> std::optional<InputFile> {
    why = std::move(reason);
    return std::nullopt;
  };
  // O_NONBLOCK: opening a FIFO or a device must not wait; it is refused below.
  const Descriptor fd(standard_input ? STDIN_FILENO
                                     : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail(std::strerror(errno));
  InputFile file;
  if (!standard_input) {
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
      return fail(S_ISDIR(st.st_mode) ? "a folder, not a regular file" : "not a regular file");
    }
    file.has_write_bit = (st.st_mode & 0222) != 0;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    if (static_cast<uintmax_t>(st.st_size) > limit) {
      return fail("longer than " + std::to_string(limit) + " bytes");
    }
  }
  // Grows in steps, so a short file costs little and a long stream stops at the bound.
  size_t done = 0;
  while (true) {
    if (done == file.bytes.size()) {
      if (file.bytes.size() > limit) break;
      file.bytes.resize(std::min(limit + 1, std::max<size_t>(4096, 2 * file.bytes.size())));
    }
    const ssize_t n = read(fd.get(), file.bytes.data() + done, file.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > limit) return fail("longer than " + std::to_string(limit) + " bytes");
  file.bytes.resize(done);
  return file;
}

InputFile ReadInputFile(const std::string& path, size_t limit, const char* what) {
  std::string why;
  std::optional<InputFile> file = TryReadInputFile(path, limit, why);
  if (!file) {
    const std::string name = path == "-" ? "standard input" : path;
    throw InputError{std::string("cannot read ") + what + " " + name + ": " + why};
  }
  return std::move(*file);
}

}  // namespace tallycal::tool
