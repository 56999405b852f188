// The report on the real window layer for Linux, in child processes: as one line
// on standard error without a terminal, and as a box on a pseudo-terminal that is
// the child's controlling terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report/report.h"
#include "support/child_process.h"
#include "window/ui.h"

namespace tallycal::report {
namespace {

using tallycal::testing::ChildResult;
using tallycal::testing::RunDetached;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kMessage[] = "Kestrune-Network data contains invalid calendar codes";
constexpr char kLine[] =
    "Terminating Error: Kestrune-Network data contains invalid calendar codes\n";
constexpr char kAdvice[] =
    "An error has occurred that was unexpected and the application cannot continue. The message "
    "above shows the cause. Please copy down the message and report it to Halvorix.";

constexpr auto kPatience = std::chrono::seconds(10);

int ReportWithGuard(int32_t guard) {
  ReportFatalError(platform::SystemUi(), kMessageInvalidCalendarCode, guard);
  return 0;
}

TEST(SystemUiTest, WithoutATerminalWritesOneLineToStandardErrorAndReturns) {
  ChildResult child = RunDetached([] { return ReportWithGuard(kCallGuardMarker); });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.err, kLine);
  EXPECT_EQ(child.out, "");
}

TEST(SystemUiTest, UnguardedReportEndsTheProcessWith231AfterTheLine) {
  ChildResult child = RunDetached([] {
    ReportWithGuard(0);
    return 7;  // not reached
  });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, 231);
  EXPECT_EQ(child.err, kLine);
}

// Standard error is a pipe without a reader. The report's own SIGPIPE must not
// reach the process; one that the host had pending and blocked stays so.
TEST(SystemUiTest, ClosedPipeOnStandardErrorDoesNotEndTheProcess) {
  for (bool host_pipe_pending : {false, true}) {
    SCOPED_TRACE(host_pipe_pending);
    ChildResult child = RunDetached([host_pipe_pending] {
      signal(SIGPIPE, SIG_DFL);
      int ends[2];
      if (pipe(ends) != 0) return 10;
      close(ends[0]);
      dup2(ends[1], STDERR_FILENO);
      close(ends[1]);
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      if (host_pipe_pending) {
        pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
        raise(SIGPIPE);
      }
      ReportWithGuard(kCallGuardMarker);
      sigset_t pending, mask;
      sigpending(&pending);
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      bool pending_after = sigismember(&pending, SIGPIPE) == 1;
      bool blocked_after = sigismember(&mask, SIGPIPE) == 1;
      return pending_after == host_pipe_pending && blocked_after == host_pipe_pending ? 0 : 11;
    });
    ASSERT_TRUE(child.exited) << "signal " << child.signal;
    EXPECT_EQ(child.exit_code, 0);
  }
}

// A host's exit-time code may still call in: the window layer outlives the
// static destructors. The exit handler is registered before the window layer is
// first used, so that it runs after any destructor of the layer would have.
TEST(SystemUiTest, AReportFromAnExitHandlerAfterAnEarlierReportIsShown) {
  ChildResult child = RunDetached([] {
    std::atexit([] { ReportWithGuard(kCallGuardMarker); });
    ReportWithGuard(kCallGuardMarker);
    std::exit(0);
    return 1;  // not reached
  });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.err, std::string(kLine) + kLine);
}

TEST(SystemUiTest, LoadStringCopiesAtMostOneCharacterLessThanTheBuffer) {
  struct Case {
    int16_t id;
    int16_t size;
    const char* text;
  };
  for (const Case& c :
       {Case{121, 255, kMessage}, Case{120, 255, "Kestrune-Calendar could not be loaded"},
        Case{121, 10, "Kestrune-"}, Case{7, 255, ""}}) {
    SCOPED_TRACE(c.id);
    char buffer[256] = {};
    EXPECT_EQ(platform::SystemUi().LoadString(c.id, buffer, c.size),
              static_cast<int16_t>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
  }
}

// A child on a pseudo-terminal: forkpty makes it a session leader with the
// terminal as its controlling terminal, in the foreground.
class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body) {
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) _exit(body());
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild() {
    CloseMaster();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0 && master_ >= 0; }

  // Reads the screen until it holds `text`; false after kPatience without it.
  bool ReadUntil(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (screen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // Whatever arrives within `ms`.
  void ReadFor(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return;
    }
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  bool Running() {
    if (reaped_) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }

  // Waits for the child's end, at most kPatience; then kills it.
  ChildResult Wait() {
    ChildResult result;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      if (master_ >= 0)
        ReadSome(10);  // keep the terminal's output flowing
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ADD_FAILURE() << "the child did not end in time; screen:\n" << screen_;
    }
    reaped_ = true;
    // What the child wrote just before it ended may still wait in the terminal:
    // read it all (the read fails once the child's side is closed and drained).
    if (master_ >= 0) {
      while (ReadSome(100)) {
      }
    }
    tallycal::testing::SetEnding(result, status);
    return result;
  }

  const std::string& Screen() const { return screen_; }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd wait_for{master_, POLLIN, 0};
    if (poll(&wait_for, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string screen_;
};

// Exit codes of a terminal child.
constexpr int kSettingsRestored = 0;
constexpr int kSettingsChanged = 3;
constexpr int kNoTerminalAfter = 4;

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reports on its terminal and tells whether the terminal's settings afterwards are
// those from before.
int ReportOnTerminal() {
  signal(SIGHUP, SIG_IGN);  // survives the closing of the terminal's master side
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) return 9;
  ReportWithGuard(kCallGuardMarker);
  termios after{};
  if (tcgetattr(STDIN_FILENO, &after) != 0) return kNoTerminalAfter;
  return SameSettings(before, after) ? kSettingsRestored : kSettingsChanged;
}

// The box's rows: the lines from its first border to its last.
std::vector<std::string> BoxRows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inside && line.rfind("+-", 0) == 0) inside = true;
    if (inside) rows.push_back(line);
  }
  while (!rows.empty() && rows.back().rfind("+-", 0) != 0) rows.pop_back();
  return rows;
}

TEST(SystemUiTest, OnATerminalDrawsTheDialogAsABoxFiftyColumnsWide) {
  PtyChild child(ReportOnTerminal);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("[ OK ]")) << child.Screen();
  child.ReadFor(200);  // the rest of the box

  std::vector<std::string> rows = BoxRows(child.Screen());
  ASSERT_GE(rows.size(), 8u) << child.Screen();
  std::string text;  // the rows' contents, blanks collapsed
  for (const std::string& row : rows) {
    EXPECT_EQ(row.size(), 50u) << row;
    EXPECT_TRUE((row.front() == '+' && row.back() == '+') ||
                (row.front() == '|' && row.back() == '|'))
        << row;
    for (char c : row.substr(1, row.size() - 2)) {
      if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
      text += c;
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  EXPECT_EQ(rows[1], "| Terminating Error                              |");
  EXPECT_THAT(text, HasSubstr(kMessage));
  EXPECT_THAT(text, HasSubstr(std::string("---------- ") + kAdvice + " [ OK ]"));

  child.Type("\r");
  ChildResult end = child.Wait();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exit_code, kSettingsRestored);
}

TEST(SystemUiTest, OnATerminalClosingKeysEndTheReportAndRestoreTheTerminal) {
  struct Case {
    const char* name;
    const char* keys;
  };
  // Enter also ends an unfinished escape sequence (Alt+Enter, or an Enter after a
  // lone ESC within its wait).
  for (const Case& c : {Case{"Enter", "\r"}, Case{"line feed", "\n"}, Case{"Escape", "\x1b"},
                        Case{"Ctrl-C", "\x03"}, Case{"Ctrl-D", "\x04"}, Case{"Alt+Enter", "\x1b\r"},
                        Case{"ESC [ Enter", "\x1b[\r"}, Case{"ESC [ 1 ; line feed", "\x1b[1;\n"},
                        Case{"ESC O Enter", "\x1bO\r"}}) {
    SCOPED_TRACE(c.name);
    PtyChild child(ReportOnTerminal);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("[ OK ]")) << child.Screen();

    child.Type(c.keys);
    ChildResult end = child.Wait();
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.exit_code, kSettingsRestored);
  }
}

TEST(SystemUiTest, OnATerminalOtherKeysAndEscapeSequencesAreIgnoredWithoutEcho) {
  PtyChild child(ReportOnTerminal);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("[ OK ]")) << child.Screen();
  child.ReadFor(100);
  size_t drawn = child.Screen().size();

  child.Type("q");
  child.Type("\x1b[A");    // up arrow
  child.Type("\x1b[15~");  // F5
  child.Type("\x1bOP");    // F1
  child.ReadFor(300);
  EXPECT_TRUE(child.Running());
  EXPECT_THAT(child.Screen().substr(drawn), Not(HasSubstr("q")));

  child.Type("\r");
  ChildResult end = child.Wait();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exit_code, kSettingsRestored);
}

TEST(SystemUiTest, OnATerminalEndOfInputClosesTheReport) {
  PtyChild child(ReportOnTerminal);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("[ OK ]")) << child.Screen();

  child.CloseMaster();
  ChildResult end = child.Wait();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  // The hung-up terminal may no longer answer for its settings.
  EXPECT_THAT(end.exit_code, AnyOf(kSettingsRestored, kNoTerminalAfter));
}

// TALLYCAL_REPORT=stderr: the line even on a foreground terminal, never the box.
// The setting is read once, at the first report: changing the variable later
// changes nothing.
TEST(SystemUiTest, OnATerminalTheStderrSettingWritesTheLineInsteadOfTheBox) {
  PtyChild child([] {
    setenv("TALLYCAL_REPORT", "stderr", 1);
    ReportWithGuard(kCallGuardMarker);
    setenv("TALLYCAL_REPORT", "tty", 1);
    return ReportOnTerminal();
  });
  ASSERT_TRUE(child.Started());
  ChildResult end = child.Wait();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exit_code, kSettingsRestored);
  const std::string line = "Terminating Error: " + std::string(kMessage) + "\r\n";
  const size_t first = child.Screen().find(line);
  ASSERT_NE(first, std::string::npos) << child.Screen();
  EXPECT_NE(child.Screen().find(line, first + line.size()), std::string::npos) << child.Screen();
  EXPECT_THAT(child.Screen(), Not(HasSubstr("[ OK ]")));
}

// TALLYCAL_REPORT=tty:3: the box closes itself 3 seconds after it was first shown;
// keys that do not close it do not put that off.
TEST(SystemUiTest, OnATerminalATimedSettingClosesTheBoxInTime) {
  PtyChild child([] {
    setenv("TALLYCAL_REPORT", "tty:3", 1);
    return ReportOnTerminal();
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("[ OK ]")) << child.Screen();
  const auto shown = std::chrono::steady_clock::now();
  for (int i = 0; i < 9; ++i) {
    child.Type("q");
    child.ReadFor(250);
  }
  EXPECT_TRUE(child.Running());  // 2.25 s: still open
  ChildResult end = child.Wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exit_code, kSettingsRestored);
  EXPECT_GE(seconds, 2.5);
  EXPECT_LT(seconds, 5.0);  // had the keys restarted the count, at least 5.25
}

// A value that is not understood: the line, after one saying so.
TEST(SystemUiTest, AnUnknownSettingWritesANoticeBeforeTheLine) {
  ChildResult child = RunDetached([] {
    setenv("TALLYCAL_REPORT", "box", 1);
    return ReportWithGuard(kCallGuardMarker);
  });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.err, std::string("TALLYCAL_REPORT=\"box\" is not understood (tty, stderr or "
                                   "tty:SECONDS); reporting on standard error\n") +
                           kLine);
}

// A terminal that nobody will ever type on: `script` runs the host on a new
// pseudo-terminal with its own input at end of file. The box is shown and closes
// without a key (within the timeout that bounds the test).
TEST(SystemUiTest, UnderScriptWithNoInputTheBoxClosesByItself) {
  ChildResult child = RunDetached([] {
    unsetenv("TALLYCAL_REPORT");
    execl("/bin/sh", "sh", "-c", "exec timeout 30 script -qec \"$0\" /dev/null </dev/null",
          TALLYCAL_REPORT_HOST, static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_code, 0) << child.out << child.err;  // 124: it hung until the timeout
  EXPECT_THAT(child.out, HasSubstr("[ OK ]"));
}

// A process in the background of its terminal, with TOSTOP set, is not the
// terminal's to draw on: it writes its line to standard error, the terminal, and
// must not be stopped for that.
TEST(SystemUiTest, InTheBackgroundOfATerminalWritesTheLineWithoutBeingStopped) {
  PtyChild child([] {
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return 9;
    settings.c_lflag |= TOSTOP;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) return 9;
    pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      _exit(ReportWithGuard(kCallGuardMarker));
    }
    setpgid(background, background);
    int status = 0;
    waitpid(background, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      kill(background, SIGKILL);
      waitpid(background, &status, 0);
      return 5;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 6;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_TRUE(child.ReadUntil("Terminating Error: " + std::string(kMessage) + "\r\n"))
      << child.Screen();
  ChildResult end = child.Wait();
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_THAT(child.Screen(), Not(HasSubstr("[ OK ]")));
}

}  // namespace
}  // namespace tallycal::report
