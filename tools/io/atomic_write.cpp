#include "atomic_write.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool_status.h"

namespace tallycal::tool {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that a signal handler removes; set and cleared only while the
// signals are blocked.
char g_temp_path[PATH_MAX + 32];
volatile sig_atomic_t g_temp_set = 0;
struct sigaction g_previous[sizeof kCleanupSignals / sizeof kCleanupSignals[0]];

extern "C" void RemoveTempAndRaise(int signal_number) {
  if (g_temp_set) unlink(g_temp_path);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // delivered when the handler returns, as the signal is blocked in it
}

// Blocks the cleanup signals for its lifetime.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t old_;
};

// Creates the temporary file from `temp` (a mkstemp template, rewritten) and
// puts the cleanup handlers in place; a signal that was ignored stays ignored.
int CreateTemp(std::string& temp) {
  const BlockedSignals blocked;
  if (temp.size() >= sizeof g_temp_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
  g_temp_set = 1;
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = RemoveTempAndRaise;
    sigemptyset(&handler.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&handler.sa_mask, s);
    sigaction(kCleanupSignals[i], &handler, nullptr);
  }
  return fd;
}

// Forgets the temporary file (renamed or removed) and puts the old handlers back.
void ForgetTemp() {
  const BlockedSignals blocked;
  g_temp_set = 0;
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
  }
}

// The file that `path` names once every symbolic link on its last component is
// followed (it need not exist); the folders on the way are left to the system.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    path =
        link.front() == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  return path;  // a loop: the open below reports it
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string target = FollowLinks(path);
  auto fail = [&](const std::string& why) {
    return CallError{"cannot write " + path + ": " + why};
  };

  mode_t mode = 0;
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw fail("not a regular file");
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string temp = (slash == std::string::npos ? "" : dir) + ".tallycal-XXXXXX";
  const int fd = CreateTemp(temp);
  if (fd < 0) throw fail("cannot create a temporary file in " + dir + ": " + std::strerror(errno));
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) unlink(temp.c_str());
  ForgetTemp();
  if (!ok) throw fail(std::strerror(saved));

  // The rename is durable once the folder is: without this a crash may bring back
  // the old file, or none.
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    const bool synced = fsync(dir_fd) == 0 || errno == EINVAL;  // EINVAL: cannot be synced
    saved = errno;
    close(dir_fd);
    if (!synced) throw fail(std::string("the folder was not synced: ") + std::strerror(saved));
  }
}

}  // namespace tallycal::tool
