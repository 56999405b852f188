// The window layer on Windows: each Ui operation is the USER call of that name, on
// the library's own resources (its instance handle, platform/win32/module.h).
//
//  - RegisterClass registers the class for the library's instance: the default
//    dialog procedure DefDlgProcA with DLGWINDOWEXTRA bytes, so that a dialog
//    template can name the class.
//  - CreateDialog makes a modeless dialog with CreateDialogParamA. Its dialog
//    procedure closes the dialog for IDOK (the OK button and Enter), IDCANCEL
//    (Escape) and WM_CLOSE (Close on the system menu) with DestroyWindow, and the
//    window posts the quit message when it is destroyed.
//  - GetMessage is one turn of the message loop of the calling thread: it takes
//    the next message of any of the thread's windows, lets a live dialog's keyboard
//    handling have what is its own (IsDialogMessageA) and translates and dispatches
//    the rest. All of that happens here, where the real dialog manager does the
//    work, so what it hands to the framework names no window (0): the framework's
//    dispatch is a pass-through. It returns false for the quit message that one of
//    this layer's windows posted.
//  - A quit message that the host posted while a dialog was open, which the
//    dialog did not cause, does not end the loop: it is kept and posted again once
//    the loop has ended.
//  - ExitProcess is the system's, with no clean-up.
//  - The presentation: with kStandardError a dialog is never shown; where it would
//    be, "<caption>: <message>" (after the presentation's notice) goes to standard
//    error when the process has one, and the dialog is closed as Close. With a time
//    limit, a timer started when the dialog is first shown closes it as Close.
//
// USER handles (windows, icons) have 32 significant bits on 64-bit Windows too, so
// they travel through the interface's 32-bit handles, sign-extended on the way
// back.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h maps these names onto their A or W forms; the Ui interface has methods
// of the plain names, and this file calls the A forms explicitly.
#undef CreateDialog
#undef GetMessage
#undef LoadIcon
#undef LoadString
#undef RegisterClass
#undef SetWindowText

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/no_destroy.h"
#include "platform/win32/module.h"
#include "window/ui.h"

namespace tallycal::platform {
namespace {

// The timer that closes a dialog at the presentation's time limit.
constexpr UINT_PTR kCloseTimer = 0x7A11;

// Writes `text` to standard error, when the process has one.
void WriteStandardError(const std::string& text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// "<caption>: <message>" and a line feed, the message being the text of the
// dialog's first static text control; CR, LF and TAB become blanks.
std::string StandardErrorLine(HWND dialog) {
  char buffer[1024];
  buffer[0] = '\0';
  GetWindowTextA(dialog, buffer, sizeof buffer);
  std::string line = buffer;
  line += ": ";
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char class_name[16] = {};
    GetClassNameA(child, class_name, sizeof class_name);
    const LONG_PTR type = GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK;
    if (lstrcmpiA(class_name, "Static") != 0 ||
        (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT))
      continue;
    buffer[0] = '\0';
    GetWindowTextA(child, buffer, sizeof buffer);
    line += buffer;
    break;
  }
  for (char& c : line) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  line += "\n";
  return line;
}

HINSTANCE Instance() {
  return static_cast<HINSTANCE>(win32::LibraryInstance());
}

template <typename UserHandle>
UserHandle ToNative(uint32_t handle) {
  return reinterpret_cast<UserHandle>(static_cast<intptr_t>(static_cast<int32_t>(handle)));
}

template <typename UserHandle>
uint32_t FromNative(UserHandle handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

class Win32Ui final : public Ui {
 public:
  Win32Ui() = default;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;
  ~Win32Ui() override = default;

  void SetPresentation(const Presentation& presentation) override { presentation_ = presentation; }

  bool IsClassRegistered(const char* class_name) override {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    return class_name != nullptr && GetClassInfoExA(Instance(), class_name, &info) != 0;
  }

  bool RegisterClass(const WindowClass& window_class) override {
    if (window_class.class_name == nullptr) return false;
    WNDCLASSA native{};
    native.style = window_class.style;  // the CS_ values
    native.lpfnWndProc =
        window_class.procedure == WindowProcedure::kDefaultDialog ? DefDlgProcA : DefWindowProcA;
    native.cbClsExtra = window_class.class_extra;
    // The dialog manager's own count of bytes on this system.
    native.cbWndExtra = window_class.window_extra == kDialogWindowExtra ? DLGWINDOWEXTRA
                                                                        : window_class.window_extra;
    native.hInstance = Instance();
    native.hIcon = ToNative<HICON>(window_class.icon);
    native.hCursor = window_class.cursor == Cursor::kArrow
                         ? LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW))
                         : nullptr;
    native.hbrBackground = window_class.background == Background::kWindowColour
                               ? reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1))
                               : nullptr;
    native.lpszMenuName = window_class.menu_name;
    native.lpszClassName = window_class.class_name;
    return RegisterClassA(&native) != 0;
  }

  WindowHandle CreateDialog(const char* template_name, WindowHandle owner) override {
    if (template_name == nullptr) return 0;
    const HWND dialog = CreateDialogParamA(Instance(), template_name, ToNative<HWND>(owner),
                                           DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (dialog == nullptr) return 0;
    dialogs_.push_back(dialog);
    return FromNative(dialog);
  }

  // Only this layer's own dialogs are destroyed here; for anything else, and for a
  // dialog that is already gone, the result is false. The framework posts the quit
  // message itself where one is due, so this destruction posts none.
  bool DestroyWindow(WindowHandle handle) override {
    const HWND window = ToNative<HWND>(handle);
    if (std::find(dialogs_.begin(), dialogs_.end(), window) == dialogs_.end()) return false;
    destroying_ = true;
    const bool destroyed = ::DestroyWindow(window) != 0;
    destroying_ = false;
    return destroyed;
  }

  int16_t LoadString(int16_t id, char* buffer, int16_t buffer_size) override {
    if (buffer_size < 1) return 0;
    return static_cast<int16_t>(
        LoadStringA(Instance(), static_cast<uint16_t>(id), buffer, buffer_size));
  }

  IconHandle LoadIcon(const char* name) override {
    return name != nullptr ? FromNative(LoadIconA(Instance(), name)) : 0;
  }

  WindowHandle GetDlgItem(WindowHandle dialog, int16_t control_id) override {
    return FromNative(::GetDlgItem(ToNative<HWND>(dialog), control_id));
  }

  void SetWindowText(WindowHandle window, const char* text) override {
    SetWindowTextA(ToNative<HWND>(window), text != nullptr ? text : "");
  }

  bool ShowWindow(WindowHandle window, int16_t show_command) override {
    const HWND native = ToNative<HWND>(window);
    const bool ours = std::find(dialogs_.begin(), dialogs_.end(), native) != dialogs_.end();
    if (ours && show_command != kSwHide && IsWindowVisible(native) == 0) {
      if (presentation_.mode == Presentation::Mode::kStandardError) {
        std::string text = presentation_.notice != nullptr ? presentation_.notice : "";
        text += StandardErrorLine(native);
        WriteStandardError(text);
        PostMessageA(native, WM_CLOSE, 0, 0);
        return false;
      }
      if (presentation_.close_after_seconds > 0) {
        SetTimer(native, kCloseTimer, static_cast<UINT>(presentation_.close_after_seconds) * 1000,
                 nullptr);
      }
    }
    return ::ShowWindow(native, show_command == kSwHide ? SW_HIDE : show_command) != 0;
  }

  void MessageBeep(uint16_t alert_type) override { ::MessageBeep(alert_type); }

  bool GetMessage(Message& message) override {
    for (;;) {
      if (dialogs_.empty() && !own_quit_pending_) {
        // No window of this layer is left to end the loop: end it as the quit would.
        return EndLoop(message, 0);
      }
      MSG native{};
      const BOOL got = GetMessageA(&native, nullptr, 0, 0);
      if (got == -1) return EndLoop(message, 0);
      if (got == 0) {
        if (own_quit_pending_) {
          own_quit_pending_ = false;
          return EndLoop(message, static_cast<int16_t>(native.wParam));
        }
        KeepHostQuit(native);
        continue;
      }
      if (!IsDialogMessageOfOne(native)) {
        TranslateMessage(&native);
        DispatchMessageA(&native);
      }
      message = Message{0, MessageKind::kCommand, 0};
      return true;
    }
  }

  void PostQuitMessage(int16_t exit_code) override { PostOwnQuit(exit_code); }

  void ExitProcess(int32_t exit_code) override { ::ExitProcess(static_cast<UINT>(exit_code)); }

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wparam) != IDOK && LOWORD(wparam) != IDCANCEL) return FALSE;
        ::DestroyWindow(dialog);
        return TRUE;
      case WM_CLOSE:
        ::DestroyWindow(dialog);
        return TRUE;
      case WM_TIMER:
        if (wparam != kCloseTimer) return FALSE;
        KillTimer(dialog, kCloseTimer);
        ::DestroyWindow(dialog);  // as Close
        return TRUE;
      case WM_DESTROY:
        if (auto* ui = reinterpret_cast<Win32Ui*>(GetWindowLongPtrA(dialog, DWLP_USER))) {
          ui->Destroyed(dialog);
        }
        return TRUE;
      default:
        return FALSE;
    }
  }

  void Destroyed(HWND dialog) {
    std::erase(dialogs_, dialog);
    if (!destroying_) PostOwnQuit(0);
  }

  // The system keeps one quit request per thread: a host's request still waiting
  // is taken out first, so that it is not merged into this layer's own.
  void PostOwnQuit(int exit_code) {
    if (!own_quit_pending_) {
      MSG native{};
      if (PeekMessageA(&native, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) KeepHostQuit(native);
    }
    own_quit_pending_ = true;
    ::PostQuitMessage(exit_code);
  }

  void KeepHostQuit(const MSG& quit) {
    host_quit_ = true;
    host_quit_code_ = static_cast<int>(quit.wParam);
  }

  bool EndLoop(Message& message, int16_t exit_code) {
    message = Message{0, MessageKind::kQuit, exit_code};
    if (host_quit_) {
      host_quit_ = false;
      ::PostQuitMessage(host_quit_code_);
    }
    return false;
  }

  // IsDialogMessageA may close the dialog and so change the list: it runs on a copy.
  bool IsDialogMessageOfOne(MSG& native) {
    const std::vector<HWND> dialogs = dialogs_;
    for (HWND dialog : dialogs) {
      if (IsDialogMessageA(dialog, &native)) return true;
    }
    return false;
  }

  std::vector<HWND> dialogs_;  // the live dialogs made by CreateDialog
  bool destroying_ = false;    // DestroyWindow of the framework is under way
  bool own_quit_pending_ = false;
  bool host_quit_ = false;
  int host_quit_code_ = 0;
  Presentation presentation_{};
};

}  // namespace

// Never destroyed, like the handle table and the file layer: a host's exit-time
// code may still reach a report.
Ui& SystemUi() {
  static constinit NoDestroy<Win32Ui> ui;
  return ui.value;
}

}  // namespace tallycal::platform
