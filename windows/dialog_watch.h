// The FATALD windows of the test host, watched from both sides:
//  - a hook on the calling thread records, when a FATALD window is first shown, its
//    caption and the text of control 2 as they are at that moment;
//  - a watcher thread finds each visible FATALD window of that thread, records the
//    texts of controls 2 and 4, and closes it the way it is told to.
#ifndef TALLYCAL_WINDOWS_DIALOG_WATCH_H
#define TALLYCAL_WINDOWS_DIALOG_WATCH_H

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace tallycal::windows_host {

enum class CloseBy {
  kOkButton,       // BM_CLICK on the OK button
  kEnter,          // the Enter key, taken by the dialog's keyboard handling
  kEscape,         // the Escape key: IDCANCEL
  kSystemClose,    // WM_SYSCOMMAND SC_CLOSE, Close on the system menu
  kAfterSnapshot,  // once "fatald.ready" is written and "fatald.done" exists, by OK
};

// What the hook saw when a FATALD window was first shown.
struct ShownWindow {
  HWND window;
  bool was_visible;  // before the show
  std::string caption;
  std::string message;  // control 2
  ATOM class_atom;
  HWND owner;
};

// What the watcher saw before closing a window.
struct ClosedWindow {
  std::string message;  // control 2
  std::string advice;   // control 4
  CloseBy close_by;
};

// Starts both for the calling thread.
void StartWatching();
void StopWatching();
void SetCloseBy(CloseBy close_by);
// The hook posts the quit message with this exit code (0: none) when it sees the
// next FATALD window shown, as a host would while the window is open.
void PostQuitOnNextShow(int exit_code);

std::vector<ShownWindow> ShownWindows();
std::vector<ClosedWindow> ClosedWindows();

}  // namespace tallycal::windows_host

#endif  // TALLYCAL_WINDOWS_DIALOG_WATCH_H
