// The window layer on Linux. There is no window system to ask, so a dialog is
// presented in one of two ways, chosen when it is first shown:
//
//  - on the controlling terminal, when the process has one and is in its
//    foreground: the dialog is drawn as a text box and the terminal is put into
//    non-canonical mode without echo or signal keys until the box is closed. Enter
//    (CR or LF, also where it ends an unfinished escape sequence: Alt+Enter, or a
//    keyboard's Enter after a lone ESC) is the OK button; a lone Escape, Ctrl-C,
//    Ctrl-D, end of input, a hang-up or a read error close the box as Close does,
//    and so does the time limit of the presentation, counted from when the box was
//    first shown; every other key is ignored.
//  - otherwise, or always when the presentation says so, as one line on standard
//    error, "<caption>: <message>" (after the presentation's notice, if any), after
//    which the dialog counts as closed at once.
//
// Both take what they show from the dialog template and the texts of its controls.
// Terminal and standard-error operations run with SIGTTOU and SIGTTIN blocked, so a
// process that has left the foreground is never stopped by them, and writes to
// standard error with SIGPIPE blocked, so a closed pipe cannot end the process.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/no_destroy.h"
#include "resources/resources.h"
#include "window/posix/ui_layout.h"
#include "window/ui.h"

namespace tallycal::platform {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogTemplate;

// How long the bytes of an escape sequence may lag behind its ESC.
constexpr int kEscapeSequenceWaitMs = 50;

constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kEscape = 0x1B;

// Dialog handles are multiples of 256; a control's handle is its dialog's plus one
// plus the control's index in the template.
constexpr WindowHandle kControlBits = 0xFF;

// Blocks `signals` in the calling thread for the object's life.
class SignalBlock {
 public:
  explicit SignalBlock(std::initializer_list<int> signals) {
    sigemptyset(&blocked_);
    for (int signal : signals) sigaddset(&blocked_, signal);
    pthread_sigmask(SIG_BLOCK, &blocked_, &previous_);
  }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t blocked_;
  sigset_t previous_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes `line` to standard error. A SIGPIPE that the write raises is taken off
// again before the signal is unblocked, unless one was already pending before:
// that one is the host's and stays.
void WriteStandardError(std::string_view line) {
  SignalBlock block({SIGPIPE, SIGTTOU});
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  bool pipe_was_pending = sigismember(&pending, SIGPIPE) == 1;
  WriteAll(STDERR_FILENO, line);
  if (pipe_was_pending) return;
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  timespec no_wait{0, 0};
  while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
  }
}

// The controlling terminal, opened for reading and writing, when the process is in
// its foreground; -1 otherwise.
int OpenForegroundTerminal() {
  SignalBlock block({SIGTTOU, SIGTTIN});
  // Opened without waiting (for a line's carrier, say), then made blocking.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (tcgetpgrp(fd) != getpgrp() || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

constexpr int kTimedOut = -2;
constexpr int kReadFailed = -1;

// One byte from `fd`; waits at most `timeout_ms` (-1: without limit). kReadFailed
// at end of input or on an error, kTimedOut when nothing came in time.
int ReadByte(int fd, int timeout_ms) {
  if (timeout_ms >= 0) {
    pollfd wait_for{fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&wait_for, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return kTimedOut;
    if (ready < 0) return kReadFailed;
  }
  unsigned char byte = 0;
  ssize_t count;
  do {
    count = read(fd, &byte, 1);
  } while (count < 0 && errno == EINTR);
  return count == 1 ? byte : kReadFailed;
}

bool IsEnter(int byte) {
  return byte == '\r' || byte == '\n';
}

enum class EscapeKind : uint8_t { kLone, kSequence, kEnter, kFailed };

// Tells a lone Escape from the start of a key's escape sequence (an arrow key, say:
// its bytes follow the ESC at once) and consumes the rest of such a sequence. A CR
// or LF is never part of one: it ends the sequence as Enter.
EscapeKind ReadAfterEscape(int fd) {
  int next = ReadByte(fd, kEscapeSequenceWaitMs);
  if (next == kTimedOut) return EscapeKind::kLone;
  if (next == kReadFailed) return EscapeKind::kFailed;
  if (IsEnter(next)) return EscapeKind::kEnter;
  if (next == '[') {
    // Parameters and intermediates up to the final byte, 0x40 to 0x7E.
    for (;;) {
      int byte = ReadByte(fd, kEscapeSequenceWaitMs);
      if (byte == kReadFailed) return EscapeKind::kFailed;
      if (IsEnter(byte)) return EscapeKind::kEnter;
      if (byte == kTimedOut || (byte >= 0x40 && byte <= 0x7E)) break;
    }
  } else if (next == 'O') {
    int byte = ReadByte(fd, kEscapeSequenceWaitMs);
    if (byte == kReadFailed) return EscapeKind::kFailed;
    if (IsEnter(byte)) return EscapeKind::kEnter;
  }
  return EscapeKind::kSequence;
}

// Milliseconds of the monotonic clock.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

struct Window {
  WindowHandle handle = 0;
  const DialogTemplate* dialog = nullptr;
  std::string caption;
  std::vector<std::string> texts;  // one per control, in template order
  bool visible = false;
  int terminal = -1;  // the terminal it is drawn on, -1: none
  bool raw = false;   // the terminal's settings are changed and `saved` holds them
  termios saved{};
  int64_t closes_at_ms = -1;  // NowMs() when the box closes itself, -1: never
  // What the input already held when the box was drawn: a message that closes it
  // at once, if `closed` (see TakeWaitingInput).
  bool closed = false;
  Message closed_by{};
};

// The input that waits on a terminal still in canonical mode, taken before the
// box makes it raw: an end of input there (Ctrl-D, or one that a program such as
// `script` passes on when its own input ends) reads as an empty read in canonical
// mode only, and would be lost in the switch. True, with `message`, when that
// input closes the box: an end of input or Ctrl-C as Close, a line's end as OK.
bool TakeWaitingInput(int fd, WindowHandle window, Message& message) {
  for (;;) {
    pollfd wait_for{fd, POLLIN, 0};
    if (poll(&wait_for, 1, 0) <= 0) return false;
    char bytes[256];
    ssize_t count = read(fd, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      message = Message{window, MessageKind::kClose, 0};
      return true;
    }
    for (ssize_t i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == '\r' || byte == '\n') {
        message = Message{window, MessageKind::kCommand, kIdOk};
        return true;
      }
      if (byte == kCtrlC || byte == kCtrlD) {
        message = Message{window, MessageKind::kClose, 0};
        return true;
      }
    }
  }
}

class PosixUi final : public Ui {
 public:
  PosixUi() = default;
  PosixUi(const PosixUi&) = delete;
  PosixUi& operator=(const PosixUi&) = delete;
  ~PosixUi() override {
    for (Window& window : windows_) Hide(window);
  }

  void SetPresentation(const Presentation& presentation) override { presentation_ = presentation; }

  bool IsClassRegistered(const char* class_name) override {
    return class_name != nullptr && FindClass(class_name) != classes_.end();
  }

  bool RegisterClass(const WindowClass& window_class) override {
    if (window_class.class_name == nullptr || IsClassRegistered(window_class.class_name)) {
      return false;
    }
    classes_.emplace_back(window_class.class_name);
    return true;
  }

  WindowHandle CreateDialog(const char* template_name, WindowHandle /*owner*/) override {
    const DialogTemplate* dialog =
        template_name != nullptr ? resources::FindDialog(template_name) : nullptr;
    if (dialog == nullptr || !IsClassRegistered(dialog->class_name)) return 0;
    Window window;
    window.handle = next_handle_;
    next_handle_ += kControlBits + 1;
    if (next_handle_ == 0) next_handle_ = kControlBits + 1;
    window.dialog = dialog;
    window.caption = dialog->caption;
    for (const ControlTemplate& control : dialog->controls) window.texts.emplace_back(control.text);
    windows_.push_back(std::move(window));
    if ((dialog->style & kWsVisible) != 0) ShowWindow(windows_.back().handle, kSwShowNormal);
    return windows_.back().handle;
  }

  bool DestroyWindow(WindowHandle handle) override {
    auto window = FindWindow(handle);
    if (window == windows_.end()) return false;
    Hide(*window);
    windows_.erase(window);
    std::erase_if(queue_, [handle](const Message& message) { return message.window == handle; });
    return true;
  }

  int16_t LoadString(int16_t id, char* buffer, int16_t buffer_size) override {
    return resources::CopyString(id, buffer, buffer_size);
  }

  IconHandle LoadIcon(const char* name) override {
    // The library holds one icon.
    return name != nullptr && resources::FindIcon(name) != nullptr ? 1 : 0;
  }

  WindowHandle GetDlgItem(WindowHandle dialog, int16_t control_id) override {
    auto window = FindWindow(dialog);
    if (window == windows_.end()) return 0;
    for (size_t i = 0; i < window->dialog->controls.size(); ++i) {
      if (window->dialog->controls[i].id == control_id) {
        return dialog + 1 + static_cast<WindowHandle>(i);
      }
    }
    return 0;
  }

  void SetWindowText(WindowHandle handle, const char* text) override {
    auto window = FindWindow(handle & ~kControlBits);
    if (window == windows_.end()) return;
    WindowHandle control = handle & kControlBits;
    if (control == 0) {
      window->caption = text != nullptr ? text : "";
    } else if (control <= window->texts.size()) {
      window->texts[control - 1] = text != nullptr ? text : "";
    } else {
      return;
    }
    if (window->visible && window->terminal >= 0) Draw(*window);
  }

  bool ShowWindow(WindowHandle handle, int16_t show_command) override {
    auto window = FindWindow(handle);
    if (window == windows_.end()) return false;
    bool was_visible = window->visible;
    if (show_command == kSwHide) {
      Hide(*window);
    } else if (!was_visible) {
      window->visible = true;
      Present(*window);
    }
    return was_visible;
  }

  void MessageBeep(uint16_t /*alert_type*/) override {
    int fd = OpenForegroundTerminal();
    if (fd < 0) return;
    {
      SignalBlock block({SIGTTOU});
      WriteAll(fd, "\a");
    }
    close(fd);
  }

  bool GetMessage(Message& message) override {
    if (!queue_.empty()) {
      message = queue_.front();
      queue_.erase(queue_.begin());
      return message.kind != MessageKind::kQuit;
    }
    for (Window& window : windows_) {
      if (window.visible && window.terminal >= 0) {
        message = WaitForKey(window);
        return true;
      }
    }
    // No window could ever send a message: end the loop as the quit would.
    message = Message{0, MessageKind::kQuit, 0};
    return false;
  }

  void PostQuitMessage(int16_t exit_code) override {
    queue_.push_back(Message{0, MessageKind::kQuit, exit_code});
  }

  void ExitProcess(int32_t exit_code) override { _exit(exit_code); }

 private:
  std::vector<std::string>::iterator FindClass(std::string_view name) {
    return std::find_if(classes_.begin(), classes_.end(), [name](const std::string& known) {
      return resources::SameName(known, name);
    });
  }

  std::vector<Window>::iterator FindWindow(WindowHandle handle) {
    return std::find_if(windows_.begin(), windows_.end(),
                        [handle](const Window& window) { return window.handle == handle; });
  }

  // Draws the window on the foreground terminal with its input made raw, or writes
  // its line to standard error and counts it as closed.
  void Present(Window& window) {
    int fd = presentation_.mode == Presentation::Mode::kWindow ? OpenForegroundTerminal() : -1;
    if (fd >= 0) {
      window.terminal = fd;
      {
        SignalBlock block({SIGTTOU, SIGTTIN});
        window.closed = TakeWaitingInput(fd, window.handle, window.closed_by);
      }
      if (MakeRaw(window)) {
        if (presentation_.close_after_seconds > 0)
          window.closes_at_ms = NowMs() + int64_t{presentation_.close_after_seconds} * 1000;
        Draw(window);
        return;
      }
      window.terminal = -1;
      close(fd);
    }
    std::string line = presentation_.notice != nullptr ? presentation_.notice : "";
    line += StandardErrorLine(*window.dialog, window.caption, window.texts);
    WriteStandardError(line);
    queue_.push_back(Message{window.handle, MessageKind::kClose, 0});
  }

  // Non-canonical input, one byte at a time, without echo and without the keys
  // that raise signals (so Ctrl-C reaches the box instead of killing the host).
  static bool MakeRaw(Window& window) {
    SignalBlock block({SIGTTOU, SIGTTIN});
    if (tcgetattr(window.terminal, &window.saved) != 0) return false;
    termios raw = window.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(window.terminal, TCSANOW, &raw) != 0) return false;
    window.raw = true;
    return true;
  }

  static void RestoreTerminal(Window& window) {
    if (!window.raw) return;
    SignalBlock block({SIGTTOU, SIGTTIN});
    tcsetattr(window.terminal, TCSANOW, &window.saved);
    window.raw = false;
  }

  // A terminal that turns LF into CR LF itself gets LF alone.
  static void Draw(const Window& window) {
    const tcflag_t adds_cr = OPOST | ONLCR;
    SignalBlock block({SIGTTOU});
    const std::string_view line_end = (window.saved.c_oflag & adds_cr) == adds_cr ? "\n" : "\r\n";
    WriteAll(window.terminal, DrawBox(*window.dialog, window.caption, window.texts, line_end));
  }

  static void Hide(Window& window) {
    RestoreTerminal(window);
    if (window.terminal >= 0) close(window.terminal);
    window.terminal = -1;
    window.visible = false;
  }

  // Reads keys until one closes the box; the terminal's settings are given back
  // before the message is.
  static Message WaitForKey(Window& window) {
    Message message{window.handle, MessageKind::kClose, 0};
    if (window.closed) {
      RestoreTerminal(window);
      return window.closed_by;
    }
    if (!window.raw && !MakeRaw(window)) return message;
    {
      SignalBlock block({SIGTTOU, SIGTTIN});
      const Message ok{window.handle, MessageKind::kCommand, kIdOk};
      for (;;) {
        int wait_ms = -1;
        if (window.closes_at_ms >= 0) {
          const int64_t left = window.closes_at_ms - NowMs();
          if (left <= 0) break;
          wait_ms = static_cast<int>(left);
        }
        int key = ReadByte(window.terminal, wait_ms);
        if (key == kTimedOut) continue;  // the time limit, checked above
        if (key == kReadFailed || key == kCtrlC || key == kCtrlD) break;
        if (IsEnter(key)) {
          message = ok;
          break;
        }
        if (key != kEscape) continue;
        const EscapeKind kind = ReadAfterEscape(window.terminal);
        if (kind == EscapeKind::kEnter) message = ok;
        if (kind != EscapeKind::kSequence) break;
      }
    }
    RestoreTerminal(window);
    return message;
  }

  std::vector<std::string> classes_;
  std::vector<Window> windows_;
  std::vector<Message> queue_;  // a handful at most
  WindowHandle next_handle_ = kControlBits + 1;
  Presentation presentation_{};
};

}  // namespace

// Never destroyed, like the handle table and the file layer: a host's exit-time
// code may still reach a report.
Ui& SystemUi() {
  static constinit NoDestroy<PosixUi> ui;
  return ui.value;
}

}  // namespace tallycal::platform
