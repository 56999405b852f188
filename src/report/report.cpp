#include "report/report.h"

#include <memory>
#include <mutex>

#include "report/error_window.h"
#include "report/setting.h"

namespace tallycal::report {

const char* FatalDialogName = nullptr;

namespace {

// One report at a time, from whichever thread: a report that another thread
// reaches meanwhile waits here until the window before it has closed. It also
// guards FatalDialogName and the window layer, which only reports use. Made at the
// first report and never destroyed, so that reports from a host's exit-time code
// still find it.
std::mutex& ReportMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

// Nothing displays or reads the application's name.
constexpr const char* kApplicationName = "QUORIN";

constexpr int16_t kMessageControl = FATALD_MESSAGE_ID;

// 999; the system keeps its low eight bits, 231.
constexpr int32_t kUnguardedExitCode = 999;

}  // namespace

void ReportFatalError(platform::Ui& ui, int16_t message_id, int32_t call_guard) {
  std::unique_lock<std::mutex> one_at_a_time(ReportMutex());
  FatalDialogName = FATALD_NAME;
  ui.SetPresentation(ProcessReportSetting().presentation);

  std::unique_ptr<ErrorApplication> application =
      platform::Application::Construct<ErrorApplication>(ui, kApplicationName);
  // The main window is the ErrorDialogWindow that ErrorApplication's factory made.
  auto* window =
      application != nullptr ? static_cast<ErrorDialogWindow*>(application->MainWindow()) : nullptr;
  // Without a window no quit message would ever come: skip to the guard.
  if (window != nullptr && window->Handle() != 0) {
    window->ShowMessageText(kMessageControl, message_id);
    application->Run();
  }
  application.reset();
  one_at_a_time.unlock();

  if (call_guard == kCallGuardMarker) return;
  ui.ExitProcess(kUnguardedExitCode);
  // The system's ExitProcess never comes back. A test double records the request
  // and returns, and so does the report.
}

}  // namespace tallycal::report
