// The report's application and window objects.
#ifndef TALLYCAL_REPORT_ERROR_WINDOW_H
#define TALLYCAL_REPORT_ERROR_WINDOW_H

#include <cstdint>

#include "window/ui.h"

namespace tallycal::report {

// Its main window is an ErrorDialogWindow made from the FatalDialogName template.
class ErrorApplication : public platform::Application {
 public:
  using Application::Application;

 protected:
  void InitMainWindow() override;
};

// The FATALD window, in a window class of its own that carries the FATALD icon.
class ErrorDialogWindow : public platform::DialogWindow {
 public:
  ErrorDialogWindow(platform::Ui& ui, platform::DialogWindow* parent, const char* template_name);
  ~ErrorDialogWindow() override;

  // FatalDialogName.
  const char* ClassName() const override;
  // The base set-up, then the icon named FatalDialogName.
  void GetWindowClass(platform::WindowClass& window_class) override;
  void SetupWindow() override;

  // Loads string `message_id` into the window's buffer, puts it into control
  // `control_id` and then shows the window, so the window is first seen with its
  // message. Sounds the standard alert if the window was already visible.
  void ShowMessageText(int16_t control_id, int16_t message_id);

 private:
  // LoadString's buffer size: 254 characters at most, and a zero byte.
  static constexpr int16_t kMessageLoadSize = 255;

  int16_t message_control_id_ = 0;
  const char* message_text_ = nullptr;  // message_buffer_ once a message is loaded
  char message_buffer_[256] = {};
};

}  // namespace tallycal::report

#endif  // TALLYCAL_REPORT_ERROR_WINDOW_H
