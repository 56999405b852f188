// The window layer under the fatal-error report: the handful of window-system
// operations that the report makes (Ui), and a small window framework on top of
// them: an application object that owns a main window and runs a message loop,
// and a modeless dialog window made from a named dialog template.
//
// A Ui serves the library's own resources (its dialog templates, icons and
// strings): loading a string or an icon always means loading it from this
// library. SystemUi() is the real layer for Linux; tests use a double.
#ifndef TALLYCAL_WINDOW_UI_H
#define TALLYCAL_WINDOW_UI_H

#include <cstdint>
#include <memory>
#include <new>

namespace tallycal::platform {

using WindowHandle = uint32_t;  // 0: no window
using IconHandle = uint32_t;    // 0: no icon

// Window style bits, as dialog templates spell them.
inline constexpr uint32_t kWsPopup = 0x80000000;
inline constexpr uint32_t kWsChild = 0x40000000;
inline constexpr uint32_t kWsVisible = 0x10000000;
inline constexpr uint32_t kWsCaption = 0x00C00000;
inline constexpr uint32_t kWsSysMenu = 0x00080000;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000;
inline constexpr uint32_t kWsTabStop = 0x00010000;
inline constexpr uint32_t kDsModalFrame = 0x00000080;
// The low bits of a control's style say what it is within its class.
inline constexpr uint32_t kControlTypeMask = 0x0000000F;
inline constexpr uint32_t kBsDefPushButton = 0x1;
inline constexpr uint32_t kSsLeft = 0x0;
inline constexpr uint32_t kSsCenter = 0x1;
inline constexpr uint32_t kSsIcon = 0x3;
inline constexpr uint32_t kSsGrayRect = 0x5;

// ShowWindow commands.
inline constexpr int16_t kSwHide = 0;
inline constexpr int16_t kSwShowNormal = 1;

// The command that the default push button (and Enter) sends; its control id.
inline constexpr int16_t kIdOk = 1;
// The command that cancelling a dialog sends.
inline constexpr int16_t kIdCancel = 2;

// The standard alert sound of MessageBeep.
inline constexpr uint16_t kBeepStandard = 0;

// Window class styles: redraw the whole window when its width or height changes.
inline constexpr uint16_t kCsVRedraw = 0x0001;
inline constexpr uint16_t kCsHRedraw = 0x0002;
// The per-window bytes that the dialog manager keeps for a dialog of a class of
// its own.
inline constexpr int16_t kDialogWindowExtra = 30;

enum class WindowProcedure : uint8_t { kNone, kDefaultDialog };
enum class Cursor : uint8_t { kNone, kArrow };
enum class Background : uint8_t { kNone, kWindowColour };

struct WindowClass {
  uint16_t style = 0;
  WindowProcedure procedure = WindowProcedure::kNone;
  int16_t class_extra = 0;
  int16_t window_extra = 0;
  IconHandle icon = 0;
  Cursor cursor = Cursor::kNone;
  Background background = Background::kNone;
  const char* menu_name = nullptr;  // null: no menu
  const char* class_name = nullptr;
};

enum class MessageKind : uint8_t {
  kCommand,  // `id` is the command: kIdOk from the OK button or Enter
  kClose,    // Close from the system menu, or the window's equivalent
  kQuit,     // `id` is the exit code given to PostQuitMessage
};

struct Message {
  WindowHandle window = 0;
  MessageKind kind = MessageKind::kQuit;
  int16_t id = 0;
};

// How the system's window layer presents the dialogs that it shows from now on,
// as the report's setting asks.
struct Presentation {
  enum class Mode : uint8_t {
    kWindow,         // the window (on Linux the box on a foreground terminal, else the line)
    kStandardError,  // never a window: the "<caption>: <message>" line on standard error
  };
  Mode mode = Mode::kWindow;
  // kWindow: the window is closed as Close this many seconds after it was first
  // shown, keys or not; 0: only its user closes it.
  int32_t close_after_seconds = 0;
  // A line (with its line feed) written to standard error before each dialog's
  // line there; null for none.
  const char* notice = nullptr;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // The presentation of the dialogs shown after this call. A layer with a single
  // way of showing (a test double) may ignore it.
  virtual void SetPresentation(const Presentation& presentation) { (void)presentation; }

  // Window classes, named without regard to ASCII case. RegisterClass fails for a
  // name that is already registered.
  virtual bool IsClassRegistered(const char* class_name) = 0;
  virtual bool RegisterClass(const WindowClass& window_class) = 0;

  // A modeless dialog from the library's template `template_name`, in the class
  // that the template names, owned by `owner` (0: none). It is visible only if
  // the template's style says so. 0 when the template is missing or its class is
  // not registered.
  virtual WindowHandle CreateDialog(const char* template_name, WindowHandle owner) = 0;
  // Destroys the window and its controls. False for a handle that is not a window.
  virtual bool DestroyWindow(WindowHandle window) = 0;

  // String `id` into `buffer`: at most buffer_size - 1 characters and a zero byte.
  // Returns the number of characters copied, 0 for a missing string.
  virtual int16_t LoadString(int16_t id, char* buffer, int16_t buffer_size) = 0;
  // 0 for a missing icon.
  virtual IconHandle LoadIcon(const char* name) = 0;
  // The handle of the dialog's control `control_id`, 0 when it has none.
  virtual WindowHandle GetDlgItem(WindowHandle dialog, int16_t control_id) = 0;
  // A dialog's caption, or a control's text.
  virtual void SetWindowText(WindowHandle window, const char* text) = 0;
  // kSwHide hides the window, any other command shows it. Returns whether the
  // window was visible before the call.
  virtual bool ShowWindow(WindowHandle window, int16_t show_command) = 0;
  virtual void MessageBeep(uint16_t alert_type) = 0;

  // Waits for the next message of the calling task. Returns false for the quit
  // message (it still fills in `message`), true for any other.
  virtual bool GetMessage(Message& message) = 0;
  virtual void PostQuitMessage(int16_t exit_code) = 0;

  // Ends the process with `exit_code` at once: no message, no clean-up, no
  // destructors, no atexit handlers. The system's never returns.
  virtual void ExitProcess(int32_t exit_code) = 0;
};

// The real window layer for Linux (posix/ui.cpp). A dialog is presented on the
// process's terminal when it has one and is in its foreground, as one line on
// standard error otherwise.
Ui& SystemUi();

class Application;

// A modeless dialog, made from a dialog template, that registers its own window
// class before it is created and can be an application's main window.
class DialogWindow {
 public:
  // `parent` may be null; the window is not yet created.
  DialogWindow(Ui& ui, DialogWindow* parent, const char* template_name);
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  // Destroys the window if it exists. A main window that is destroyed while its
  // application runs posts the quit message, which ends the application's loop.
  virtual ~DialogWindow();

  // The name of the window class registered for this window (the class that its
  // template names should be the same).
  virtual const char* ClassName() const;
  // Fills in the window class before it is registered: both redraw styles, the
  // default dialog procedure, the dialog's extra window bytes, the window
  // background colour, the arrow cursor, no menu, no icon, and ClassName().
  virtual void GetWindowClass(WindowClass& window_class);
  // Runs once the window exists, before it is first shown. Does nothing here.
  virtual void SetupWindow();

  // Registers the class unless a class of that name is already registered, then
  // creates the dialog from the template, owned by the parent's window, and runs
  // SetupWindow. False when the class or the window cannot be made.
  bool Create();
  // ShowWindow on the window: whether it was visible before.
  bool Show(int16_t show_command);

  WindowHandle Handle() const { return handle_; }
  const char* TemplateName() const { return template_name_; }
  DialogWindow* Parent() const { return parent_; }
  Ui& ui() const { return ui_; }

 private:
  friend class Application;

  Ui& ui_;
  DialogWindow* parent_;
  const char* template_name_;
  WindowHandle handle_ = 0;
  bool is_main_window_ = false;
};

// An application object: owns its main window and runs the message loop.
class Application {
 public:
  // Makes the object and nothing else; Construct also makes its main window.
  Application(Ui& ui, const char* name);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Releases the main window if it still exists, without posting a quit: no loop
  // is left for it to end.
  virtual ~Application();

  // Constructs an application of class App and sets up its instance: the
  // main-window factory InitMainWindow, then the main window's Create, then the
  // start-up show command kStartupShowCommand. (Two steps behind one call: a base
  // constructor cannot reach the overrides of a derived class.) Null when there
  // is no memory for the object; the main window is null, or has no handle, when
  // it could not be made.
  template <class App>
  static std::unique_ptr<App> Construct(Ui& ui, const char* name) {
    std::unique_ptr<App> app(new (std::nothrow) App(ui, name));
    if (app != nullptr) app->InitInstance();
    return app;
  }

  // The message loop: gets every message and dispatches it until the quit
  // message. Returns the quit message's exit code.
  int16_t Run();

  // Whether the application may close; asked before its main window is closed.
  virtual bool CanClose();

  DialogWindow* MainWindow() const { return main_window_.get(); }
  const char* Name() const { return name_; }
  Ui& ui() const { return ui_; }

  // The show command applied to a newly created main window: it stays hidden.
  static constexpr int16_t kStartupShowCommand = kSwHide;

 protected:
  // The main-window factory: makes the main window and stores it with
  // SetMainWindow.
  virtual void InitMainWindow() = 0;
  void SetMainWindow(std::unique_ptr<DialogWindow> window);

 private:
  void InitInstance();
  void Dispatch(const Message& message);

  Ui& ui_;
  const char* name_;
  std::unique_ptr<DialogWindow> main_window_;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_WINDOW_UI_H
