// The real file layer, on files in a fresh temporary directory that is also the
// current directory, so relative names reach only what the test made.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "support/child_process.h"

namespace tallycal::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own as the current directory. The current directory
// belongs to the whole process, so tests of this fixture cannot run side by side in threads.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tallycal-files-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the real name can be taken over only
    // after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before deleting it, so the process does not stay in a directory that no
    // longer exists. The error_code overload reports a failed removal there instead of throwing.
    fs::current_path(saved_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // O_EXCL makes a name that already exists fail instead of overwriting it. The mode is set by
  // fchmod because the mode given to open is cut down by the umask. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  static void MakeFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
  }

  // Opens `name` and reads it whole; the content, or the first failing status.
  static std::pair<FileStatus, std::string> Load(const std::string& name) {
    Files& files = SystemFiles();
    FileId file = -1;
    FileStatus status = files.Open(name, file);
    if (status != FileStatus::kOk) return {status, ""};
    uint64_t size = 0;
    std::string bytes;
    status = files.Size(file, size);
    if (status == FileStatus::kOk) {
      bytes.resize(size);
      status = files.Read(file, bytes.data(), static_cast<uint32_t>(size));
    }
    // Close runs even when Size or Read failed, so no descriptor stays open. The earlier failure
    // is the one reported; the status of Close counts only when everything before it succeeded.
    const FileStatus closed = files.Close(file);
    return {status != FileStatus::kOk ? status : closed, bytes};
  }

  // The count includes the entries "." and ".." and the descriptor opendir itself uses, so only
  // the difference between two calls means anything. It is -1 when the directory cannot be read.
  static int OpenDescriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
    return count;
  }

  fs::path dir_;
  fs::path saved_cwd_;
};

TEST_F(FilesTest, TriesTheGivenNameThenUpperCaseThenCaseInsensitiveResolution) {
  // Each file holds its own path, so the content tells which file opened.
  for (const char* name : {"std.cal", "STD.CAL", "only.cal"}) MakeFile(name, name);
  // The two directories differ only in case, so the test needs a case-sensitive file system. 'S'
  // sorts before 's' in byte order, which decides the cases below that match both.
  fs::create_directory("Sub");
  fs::create_directory("sub");
  for (const char* name : {"Sub/a.Cal", "Sub/A.cal", "sub/b.cal"}) MakeFile(name, name);

  const struct {
    const char* name;
    FileStatus status;
    const char* content;
  } cases[] = {
      {"std.cal", FileStatus::kOk, "std.cal"},  // as given, though STD.CAL exists
      {"STD.CAL", FileStatus::kOk, "STD.CAL"},
      {"Std.Cal", FileStatus::kOk, "STD.CAL"},    // upper-cased
      {"Only.Cal", FileStatus::kOk, "only.cal"},  // resolved ignoring case
      // Both entries of Sub match; the first in byte order wins.
      {"Sub/a.cal", FileStatus::kOk, "Sub/A.cal"},
      {"./sub/..//Only.CAL", FileStatus::kOk, "only.cal"},
      {"sub/b.cal", FileStatus::kOk, "sub/b.cal"},
      // SUB resolves to Sub (before sub in byte order); no going back to try sub.
      {"Sub/B.cal", FileStatus::kNotFound, ""},
      {"missing.cal", FileStatus::kNotFound, ""},
      {"only.cal/x", FileStatus::kNotFound, ""},
      {"", FileStatus::kNotFound, ""},
      {"sub", FileStatus::kNotRegular, ""},
      // An absolute name, resolved from the root: /dev/null is no regular file.
      {"/Dev/Null", FileStatus::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [status, content] = Load(c.name);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(content, c.content);
  }
}

TEST_F(FilesTest, PermissionBitsDecideTheOpen) {
  // The two columns differ only where the owner may not read. A read-only file is refused to root
  // as well, although root could open it for writing, so the expected answer follows the
  // permission bits.
  const struct {
    mode_t mode;
    FileStatus status;             // for an ordinary user
    FileStatus privileged_status;  // where permission checks do not apply (root)
  } cases[] = {
      {0644, FileStatus::kOk, FileStatus::kOk},
      {0604, FileStatus::kOk, FileStatus::kOk},
      {0444, FileStatus::kReadOnly, FileStatus::kReadOnly},
      {0404, FileStatus::kReadOnly, FileStatus::kReadOnly},
      {0200, FileStatus::kAccessDenied, FileStatus::kOk},
      {0000, FileStatus::kAccessDenied, FileStatus::kReadOnly},
  };
  // to_string writes the mode in decimal: 0644 gives "mode420" and 0000 gives "mode0", the name
  // the probe below opens.
  auto name_of = [](mode_t mode) { return "mode" + std::to_string(mode); };
  std::string expected, expected_privileged;
  for (const auto& c : cases) {
    MakeFile(name_of(c.mode), "calendar", c.mode);
    // Statuses become one character per file, in table order, so that a child process can hand
    // back the whole result as text on its standard output. This needs status values from 0 to 9.
    expected += static_cast<char>('0' + static_cast<int>(c.status));
    expected_privileged += static_cast<char>('0' + static_cast<int>(c.privileged_status));
  }
  // One digit per file: its status, or 'X' when it opened with the wrong content.
  auto open_all = [&] {
    std::string statuses;
    for (const auto& c : cases) {
      const auto [status, content] = Load(name_of(c.mode));
      const bool wrong = status == FileStatus::kOk && content != "calendar";
      statuses += wrong ? 'X' : static_cast<char>('0' + static_cast<int>(status));
    }
    return statuses;
  };

  // Nobody has read permission on a file of mode 0000, so opening it succeeds only for a process
  // that bypasses permission checks. That picks the expected column.
  const int probe = ::open("mode0", O_RDONLY);
  const bool privileged = probe >= 0;
  if (privileged) ::close(probe);

  // Counted after the probe is closed, as its descriptor would otherwise be part of the baseline
  // and hide one leaked later.
  const int descriptors = OpenDescriptors();
  EXPECT_EQ(open_all(), privileged ? expected_privileged : expected);
  fs::create_directory("dir");
  FileId file = -1;
  EXPECT_EQ(SystemFiles().Open("dir", file), FileStatus::kNotRegular);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a refused open leaked its descriptor";

  if (privileged) {
    // Also as an ordinary user, in a child that gives up its privileges.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    // mkdtemp creates the directory with mode 0700, so without the chmod above the child could not
    // reach the files once it has changed user.
    const testing::ChildResult child = testing::RunDetached([&] {
      constexpr uid_t kNobody = 65534;
      // The group has to change first: after setuid the process no longer has the right to call
      // setgid. If either fails, exit code 1 keeps the child from reporting results obtained with
      // privileges.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
      const std::string statuses = open_all();
      return ::write(STDOUT_FILENO, statuses.data(), statuses.size()) ==
                     static_cast<ssize_t>(statuses.size())
                 ? 0
                 : 1;
    });
    ASSERT_TRUE(child.exited && child.exit_code == 0) << child.err;
    EXPECT_EQ(child.out, expected) << "as an ordinary user";
  }
}

TEST_F(FilesTest, FifoIsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  // Opening a FIFO for reading normally waits until a writer appears. The open runs in a child so
  // that a hang ends that child and not the test run; the status comes back as its exit code.
  const testing::ChildResult child = testing::RunDetached([] {
    ::alarm(10);  // a blocking open ends the child by SIGALRM
    FileId file = -1;
    return static_cast<int>(SystemFiles().Open("pipe", file));
  });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, static_cast<int>(FileStatus::kNotRegular));
}

TEST_F(FilesTest, SizeIsSixtyFourBits) {
  // Cut to 32 bits this size would be 200, a believable size for a small file, so a truncation
  // anywhere on the way shows up in the comparison.
  constexpr uint64_t kSize = (uint64_t{1} << 32) + 200;
  const int fd = ::open("big.cal", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  const bool grown = ::ftruncate(fd, static_cast<off_t>(kSize)) == 0;  // sparse: no disk used
  ::close(fd);
  if (!grown) GTEST_SKIP() << "the file system takes no file of 4 GiB";

  Files& files = SystemFiles();
  FileId file = -1;
  ASSERT_EQ(files.Open("big.cal", file), FileStatus::kOk);
  uint64_t size = 0;
  EXPECT_EQ(files.Size(file, size), FileStatus::kOk);
  EXPECT_EQ(size, kSize);
  EXPECT_EQ(files.Close(file), FileStatus::kOk);
}

TEST_F(FilesTest, ReadsDeliverExactlyTheCountOrReportAShortRead) {
  MakeFile("ten", "0123456789");
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, FileStatus>> reads;
    const char* delivered;  // what the successful reads brought, in order
  } cases[] = {
      {"all at once", {{10, FileStatus::kOk}}, "0123456789"},
      {"in two parts", {{4, FileStatus::kOk}, {6, FileStatus::kOk}}, "0123456789"},
      {"nothing", {{0, FileStatus::kOk}}, ""},
      {"one byte too many", {{11, FileStatus::kShortRead}}, ""},
      {"past the end", {{6, FileStatus::kOk}, {6, FileStatus::kShortRead}}, "012345"},
      {"at the end", {{10, FileStatus::kOk}, {1, FileStatus::kShortRead}}, "0123456789"},
  };
  Files& files = SystemFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileId file = -1;
    // Each case opens the file anew and so starts at its first byte, while the reads within a case
    // share one id and continue from each other. In "past the end", 6 of 10 bytes are taken, so 4
    // remain for a request of 6.
    ASSERT_EQ(files.Open("ten", file), FileStatus::kOk);
    std::string delivered;
    for (const auto& [count, expected] : c.reads) {
      std::string buffer(count, '\0');
      const FileStatus status = files.Read(file, buffer.data(), count);
      EXPECT_EQ(status, expected) << "reading " << count;
      // After a short read the buffer is left out, so this test makes no demand on what it then
      // holds.
      if (status == FileStatus::kOk) delivered += buffer;
    }
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(files.Close(file), FileStatus::kOk);
  }
}

TEST_F(FilesTest, InvalidFileIdsGiveIoError) {
  MakeFile("closed", "x");
  Files& files = SystemFiles();
  FileId closed = -1;
  ASSERT_EQ(files.Open("closed", closed), FileStatus::kOk);
  ASSERT_EQ(files.Close(closed), FileStatus::kOk);

  // Nothing is opened between the close above and this loop, so the closed id cannot have been
  // handed out again for another file.
  for (const FileId file : {-1, closed, INT_MAX}) {
    SCOPED_TRACE(file);
    uint64_t size = 0;
    char byte = 0;
    EXPECT_EQ(files.Size(file, size), FileStatus::kIoError);
    EXPECT_EQ(files.Read(file, &byte, 1), FileStatus::kIoError);
    // A count of zero does not excuse a bad id, whereas the "nothing" case of the read test gets
    // kOk for it on an open file.
    EXPECT_EQ(files.Read(file, &byte, 0), FileStatus::kIoError);
    EXPECT_EQ(files.Close(file), FileStatus::kIoError);
  }
}

}  // namespace
}  // namespace tallycal::platform
