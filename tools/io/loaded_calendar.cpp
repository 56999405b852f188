#include "loaded_calendar.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/calendar_file.h"
#include "engine/select.h"
#include "file_use.h"
#include "quoting.h"
#include "source_names.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

// An anonymous memory file holding `bytes`, or -1 with errno set.
int MemoryFileOf(std::span<const uint8_t> bytes) {
  const int fd = memfd_create("tallycal-calendar", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = n < 0 ? errno : EIO;
      close(fd);
      errno = saved;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return fd;
}

}  // namespace

std::string SampleCalendarPath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) throw InputError{"no --file given and the executable's folder is unknown"};
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/'));
  for (const std::string& candidate :
       {dir + "/../share/tallycal/sample.cal", dir + "/sample.cal"}) {
    // The folder is the executable's real one, so its ".." is its parent.
    if (access(candidate.c_str(), R_OK) == 0) {
      return std::filesystem::path(candidate).lexically_normal().string();
    }
  }
  throw InputError{
      "no --file given, no TALLYCAL_FILE set and no sample calendar at " +
      std::filesystem::path(dir + "/../share/tallycal/sample.cal").lexically_normal().string()};
}

LoadedCalendar::LoadedCalendar(std::vector<uint8_t> bytes, std::string name)
    : name_(std::move(name)), bytes_(std::move(bytes)) {
  auto load_error = [&](const std::string& why) {
    return CallError{"cannot load calendar " + name_ + ": " + why};
  };
  if (bytes_.size() < engine::kMinFileSize) {
    throw load_error("too short for a calendar file (less than 176 bytes)");
  }
  if (bytes_.size() > engine::kMaxFileSize) {
    throw load_error("too long for a calendar file (more than 65535 bytes)");
  }
  const int fd = MemoryFileOf(bytes_);
  if (fd < 0) throw load_error(std::string("no memory file: ") + std::strerror(errno));
  const std::string fd_name = "/proc/self/fd/" + std::to_string(fd);
  struct stat st {};
  if (stat(fd_name.c_str(), &st) != 0) {
    close(fd);
    throw load_error("the bytes cannot be handed to the library (no /proc/self/fd)");
  }
  const bool loaded = LOADCALENDAR(&handle_, fd_name.c_str()) == 1;
  close(fd);
  if (!loaded) {
    if (handle_ != 0) DESTROYCALENDAR(&handle_);
    throw load_error("LOADCALENDAR returned 0");
  }
}

LoadedCalendar::~LoadedCalendar() {
  if (handle_ != 0) DESTROYCALENDAR(&handle_);
}

void LoadedCalendar::RequireCode(const std::string& code) const {
  if (engine::Select(bytes_, code).outcome == engine::SelectOutcome::kSelected) return;
  std::string codes;
  for (const std::string& c : engine::StoredCodes(bytes_)) {
    codes += (codes.empty() ? "" : ", ") + c;
  }
  throw CallError{"no calendar " + Quoted(code) + " in " + name_ + "; its codes are " +
                  (codes.empty() ? "none" : codes)};
}

}  // namespace tallycal::tool
