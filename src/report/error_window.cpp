#include "report/error_window.h"

#include <memory>
#include <new>

#include "report/report.h"

namespace tallycal::report {

void ErrorApplication::InitMainWindow() {
  SetMainWindow(std::unique_ptr<platform::DialogWindow>(
      new (std::nothrow) ErrorDialogWindow(ui(), nullptr, FatalDialogName)));
}

ErrorDialogWindow::ErrorDialogWindow(platform::Ui& ui, platform::DialogWindow* parent,
                                     const char* template_name)
    : DialogWindow(ui, parent, template_name) {}

ErrorDialogWindow::~ErrorDialogWindow() = default;

const char* ErrorDialogWindow::ClassName() const {
  return FatalDialogName;
}

void ErrorDialogWindow::GetWindowClass(platform::WindowClass& window_class) {
  DialogWindow::GetWindowClass(window_class);
  window_class.icon = ui().LoadIcon(FatalDialogName);
}

void ErrorDialogWindow::SetupWindow() {
  DialogWindow::SetupWindow();
}

void ErrorDialogWindow::ShowMessageText(int16_t control_id, int16_t message_id) {
  message_text_ = message_buffer_;
  ui().LoadString(message_id, message_buffer_, kMessageLoadSize);
  message_control_id_ = control_id;
  ui().SetWindowText(ui().GetDlgItem(Handle(), message_control_id_), message_text_);
  if (ui().ShowWindow(Handle(), platform::kSwShowNormal)) ui().MessageBeep(platform::kBeepStandard);
}

}  // namespace tallycal::report
