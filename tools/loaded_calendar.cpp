#include "loaded_calendar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calendar/file_format.h"
#include "calendar_tool.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace cal = tallycal::calendar;

namespace {

// The longest name the library opens as given, after tidying.
constexpr size_t kLongestOpenName = 79;

// True when the library's tidying of a file name (TABs to blanks, blanks trimmed
// and collapsed, cut to 79 bytes) leaves `path` as it is.
bool KeptByNameTidying(const std::string& path) {
  return !path.empty() && path.size() <= kLongestOpenName && path.find('\t') == std::string::npos &&
         path.find("  ") == std::string::npos && path.front() != ' ' && path.back() != ' ';
}

// The library's reading of a failed open.
std::string RefusedOpenText(int error) {
  if (error == ENOENT || error == ENOTDIR) return "no such file";
  if (error == EACCES || error == EPERM) return "permission denied";
  return "cannot be loaded";
}

// Why LOADCALENDAR refused `name` (the name it was given), from the refusals a
// load makes in order: the open (the name, then a regular file with a write
// permission bit), then the size.
std::string ExplainRefusedLoad(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return RefusedOpenText(errno);
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  if (!known) return "cannot be loaded";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if ((st.st_mode & 0222) == 0) {
    return "read-only (no write permission bit); the library refuses read-only files";
  }
  if (st.st_size < static_cast<off_t>(cal::kHeaderSize)) {
    return "too short for a calendar file (less than 176 bytes)";
  }
  if (st.st_size > static_cast<off_t>(cal::kMaxFileSize)) {
    return "too long for a calendar file (more than 65535 bytes)";
  }
  return "cannot be loaded";
}

// The file's bytes, up to the most a calendar file may hold.
std::vector<uint8_t> ReadCalendarBytes(int fd) {
  std::vector<uint8_t> bytes(cal::kMaxFileSize);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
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
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  throw InputError{"no --file given and no sample calendar at " + dir +
                   "/../share/tallycal/sample.cal"};
}

LoadedCalendar::LoadedCalendar(const std::string& path) : path_(path) {
  auto load_error = [&](const std::string& why) {
    return CallError{"cannot load calendar " + path_ + ": " + why};
  };
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw load_error(errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno));
  }
  const std::string fd_name = "/proc/self/fd/" + std::to_string(fd);
  struct stat st {};
  const bool proc = stat(fd_name.c_str(), &st) == 0;
  // Without /proc the path itself is given, when the tidying leaves it as it is.
  const std::string given = proc ? fd_name : path;
  if (!proc && !KeptByNameTidying(path)) {
    close(fd);
    throw load_error("the name cannot be handed to the library (no /proc/self/fd)");
  }
  std::string why;
  if (LOADCALENDAR(&handle_, given.c_str()) != 1) {
    why = ExplainRefusedLoad(given);
  } else {
    bytes_ = ReadCalendarBytes(fd);
  }
  close(fd);
  if (!why.empty() || bytes_.size() < cal::kHeaderSize) {
    if (handle_ != 0) DESTROYCALENDAR(&handle_);
    throw load_error(why.empty() ? "changed while loading" : why);
  }
}

LoadedCalendar::~LoadedCalendar() {
  if (handle_ != 0) DESTROYCALENDAR(&handle_);
}

void LoadedCalendar::RequireCode(const std::string& code) const {
  // The library's upper-casing: a-z only.
  std::string upper = code;
  cal::UpperCodeInPlace(upper.data());
  cal::CalendarCode padded;
  cal::PadCalendarCode(upper.c_str(), padded);
  cal::CalendarIndex index = 0;
  if (cal::LookupCalendar(bytes_.data(), padded, index)) {
    // The file checks for this use: a file whose problems change the selected
    // calendar's results is refused. (Meant to move into the one check of the
    // bytes handed to the library, where --force skips it.)
    const std::string refusal = RefusalForUse(bytes_, code, path_);
    if (!refusal.empty()) throw CallError{refusal};
    return;
  }
  std::string codes;
  for (uint32_t i = 0; i < cal::kEntryCount; ++i) {
    const cal::CalendarEntry e = cal::ReadEntry(bytes_.data(), static_cast<uint8_t>(i));
    std::string c(e.code.bytes, cal::kCodeLength);
    c.erase(c.find_last_not_of(' ') + 1);
    if (!c.empty()) codes += (codes.empty() ? "" : ", ") + c;
  }
  throw CallError{"no calendar " + Quoted(code) + " in " + path_ + "; its codes are " + codes};
}

}  // namespace tallycal::tool
