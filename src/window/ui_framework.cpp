// The application and dialog-window objects of the window layer.
#include <utility>

#include "window/ui.h"

namespace tallycal::platform {

// Only the pointers are kept, so the parent and the template name must still be valid when Create
// reads them.
DialogWindow::DialogWindow(Ui& ui, DialogWindow* parent, const char* template_name)
    : ui_(ui), parent_(parent), template_name_(template_name) {}

// A window that was never created has handle 0 and leaves without posting a quit, even as the main
// window.
DialogWindow::~DialogWindow() {
  if (handle_ == 0) return;
  ui_.DestroyWindow(handle_);
  handle_ = 0;
  if (is_main_window_) ui_.PostQuitMessage(0);
}

const char* DialogWindow::ClassName() const {
  return "DialogWindow";
}

void DialogWindow::GetWindowClass(WindowClass& window_class) {
  window_class.style = kCsHRedraw | kCsVRedraw;
  window_class.procedure = WindowProcedure::kDefaultDialog;
  window_class.class_extra = 0;
  window_class.window_extra = kDialogWindowExtra;
  window_class.icon = 0;
  window_class.cursor = Cursor::kArrow;
  window_class.background = Background::kWindowColour;
  window_class.menu_name = nullptr;
  window_class.class_name = ClassName();
}

void DialogWindow::SetupWindow() {}

bool DialogWindow::Create() {
  // A second call succeeds without running SetupWindow again.
  if (handle_ != 0) return true;
  if (!ui_.IsClassRegistered(ClassName())) {
    WindowClass window_class;
    GetWindowClass(window_class);
    if (!ui_.RegisterClass(window_class)) return false;
  }
  // The handle is stored before SetupWindow runs, so an override can already use Handle(). A
  // parent not yet created gives owner 0.
  handle_ = ui_.CreateDialog(template_name_, parent_ != nullptr ? parent_->Handle() : 0);
  if (handle_ == 0) return false;
  SetupWindow();
  return true;
}

bool DialogWindow::Show(int16_t show_command) {
  return ui_.ShowWindow(handle_, show_command);
}

Application::Application(Ui& ui, const char* name) : ui_(ui), name_(name) {}

Application::~Application() {
  // The flag must be cleared before the reset, because the window's destructor reads it to decide
  // whether to post a quit.
  if (main_window_ != nullptr) main_window_->is_main_window_ = false;
  main_window_.reset();
}

void Application::InitInstance() {
  InitMainWindow();
  if (main_window_ != nullptr && main_window_->Create()) main_window_->Show(kStartupShowCommand);
}

void Application::SetMainWindow(std::unique_ptr<DialogWindow> window) {
  // The assignment below destroys the old window; with its flag still set, that would post a quit
  // and end the loop meant for the new one.
  if (main_window_ != nullptr) main_window_->is_main_window_ = false;
  main_window_ = std::move(window);
  if (main_window_ != nullptr) main_window_->is_main_window_ = true;
}

bool Application::CanClose() {
  return true;
}

int16_t Application::Run() {
  Message message;
  while (ui_.GetMessage(message)) Dispatch(message);
  return message.id;
}

// The dialog's own handling: OK (the button or Enter), Cancel and Close all close
// it the same way. The application is asked first; releasing the window object
// destroys the window, which posts the quit message.
void Application::Dispatch(const Message& message) {
  // Messages that arrive after the main window was released, but before the quit, are dropped
  // here.
  if (main_window_ == nullptr || message.window != main_window_->Handle()) return;
  bool closes =
      message.kind == MessageKind::kClose ||
      (message.kind == MessageKind::kCommand && (message.id == kIdOk || message.id == kIdCancel));
  // CanClose is asked only for a closing message; if it refuses, the window stays and the loop
  // goes on.
  if (closes && CanClose()) main_window_.reset();
}

}  // namespace tallycal::platform
