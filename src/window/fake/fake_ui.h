// A window layer for tests: keeps its windows in memory, logs every operation in
// order, never waits, and records an exit request instead of exiting.
//
// GetMessage answers from the posted messages first; otherwise, for the first
// visible window, the closing that SetCloseBy chose; with no visible window it
// logs "GetMessage idle" and returns false, where the real layer would wait.
//
// Templates, strings and icons are the library's own resources.
#ifndef TALLYCAL_WINDOW_FAKE_FAKE_UI_H
#define TALLYCAL_WINDOW_FAKE_FAKE_UI_H

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/ui.h"

namespace tallycal::platform {

class FakeUi final : public Ui {
 public:
  enum class CloseBy : uint8_t {
    kOkButton,     // a command kIdOk, as the OK button and Enter send
    kSystemClose,  // Close from the system menu
  };

  struct Window {
    WindowHandle handle = 0;
    std::string template_name;
    std::string caption;
    std::map<int16_t, std::string> texts;  // by control id
    bool visible = false;
    bool destroyed = false;
    int times_shown = 0;  // changes from hidden to visible
  };

  // Set-up.
  void SetCreateDialogFails(bool fails) { create_fails_ = fails; }
  void SetCloseBy(CloseBy close_by) { close_by_ = close_by; }

  // Every operation in order, one entry each:
  //   "IsClassRegistered <name>", "RegisterClass <name>", "LoadIcon <name>",
  //   "CreateDialog <template>" (or "... failed"), "DestroyWindow",
  //   "LoadString <id>", "GetDlgItem <id>", "SetWindowText <id> <text>" (id
  //   "caption" for the dialog itself), "ShowWindow <command>", "MessageBeep <type>",
  //   "GetMessage OK" / "Close" / "Quit" / "idle", "PostQuitMessage <code>",
  //   "ExitProcess <code>".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // Every dialog made, destroyed ones included, oldest first.
  const std::vector<Window>& Windows() const { return windows_; }
  // The text of the message control (FATALD control 2) each time a dialog became
  // visible, oldest first.
  const std::vector<std::string>& ShownMessages() const { return shown_messages_; }
  // Registered classes by name, as registered.
  const std::vector<WindowClass>& Classes() const { return classes_; }
  // The exit code of the last ExitProcess, if any was asked for.
  std::optional<int32_t> ExitCode() const { return exit_code_; }

  bool IsClassRegistered(const char* class_name) override;
  bool RegisterClass(const WindowClass& window_class) override;
  WindowHandle CreateDialog(const char* template_name, WindowHandle owner) override;
  bool DestroyWindow(WindowHandle window) override;
  int16_t LoadString(int16_t id, char* buffer, int16_t buffer_size) override;
  IconHandle LoadIcon(const char* name) override;
  WindowHandle GetDlgItem(WindowHandle dialog, int16_t control_id) override;
  void SetWindowText(WindowHandle window, const char* text) override;
  bool ShowWindow(WindowHandle window, int16_t show_command) override;
  void MessageBeep(uint16_t alert_type) override;
  bool GetMessage(Message& message) override;
  void PostQuitMessage(int16_t exit_code) override;
  // Records the request and returns.
  void ExitProcess(int32_t exit_code) override;

 private:
  static constexpr WindowHandle kControlBits = 0xFF;

  Window* FindLive(WindowHandle handle);

  bool create_fails_ = false;
  CloseBy close_by_ = CloseBy::kOkButton;
  std::vector<std::string> calls_;
  std::vector<Window> windows_;
  std::vector<std::string> shown_messages_;
  std::vector<WindowClass> classes_;
  std::deque<std::string> class_names_;  // the names that classes_ point at
  std::deque<Message> queue_;
  std::optional<int32_t> exit_code_;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_WINDOW_FAKE_FAKE_UI_H
