#include "dialog_watch.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace tallycal::windows_host {
namespace {

constexpr char kClassName[] = "FATALD";

std::mutex mutex;
std::vector<ShownWindow> shown;
std::vector<ClosedWindow> closed;
std::atomic<CloseBy> close_by{CloseBy::kOkButton};
std::atomic<int> quit_on_show{0};
std::atomic<bool> stopping{false};
std::thread watcher;
HHOOK hook = nullptr;
DWORD watched_thread = 0;

bool IsFatald(HWND window) {
  char name[16] = {};
  return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpiA(name, kClassName) == 0;
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

LRESULT CALLBACK OnCallWindowProcedure(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam && IsFatald(call->hwnd)) {
    std::lock_guard<std::mutex> lock(mutex);
    bool first = true;
    for (const ShownWindow& seen : shown) first = first && seen.window != call->hwnd;
    if (first) {
      shown.push_back({call->hwnd, IsWindowVisible(call->hwnd) != 0, TextOf(call->hwnd),
                       TextOf(GetDlgItem(call->hwnd, 2)),
                       static_cast<ATOM>(GetClassLongPtrA(call->hwnd, GCW_ATOM)),
                       GetWindow(call->hwnd, GW_OWNER)});
      if (const int exit_code = quit_on_show.exchange(0)) PostQuitMessage(exit_code);
    }
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

BOOL CALLBACK FindVisibleFatald(HWND window, LPARAM found) {
  if (IsFatald(window) && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

bool FileExists(const char* name) {
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

void Close(HWND window, CloseBy how) {
  const HWND ok = GetDlgItem(window, IDOK);
  switch (how) {
    case CloseBy::kAfterSnapshot: {
      Sleep(500);  // let it paint
      RECT rect{};
      GetWindowRect(window, &rect);
      const HANDLE ready = CreateFileA("fatald.ready", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
      char line[64];
      const int length = wsprintfA(line, "%ld %ld %ld %ld\n", rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top);
      DWORD written = 0;
      WriteFile(ready, line, static_cast<DWORD>(length), &written, nullptr);
      CloseHandle(ready);
      for (int i = 0; i < 600 && !FileExists("fatald.done"); ++i) Sleep(100);
      PostMessageA(ok, BM_CLICK, 0, 0);
      break;
    }
    case CloseBy::kOkButton:
      PostMessageA(ok, BM_CLICK, 0, 0);
      break;
    case CloseBy::kEnter:
      PostMessageA(ok, WM_KEYDOWN, VK_RETURN, 1);
      break;
    case CloseBy::kEscape:
      PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 1);
      break;
    case CloseBy::kSystemClose:
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
}

void Watch() {
  while (!stopping) {
    HWND window = nullptr;
    EnumThreadWindows(watched_thread, FindVisibleFatald, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) {
      Sleep(5);
      continue;
    }
    const CloseBy how = close_by;
    ClosedWindow record{TextOf(GetDlgItem(window, 2)), TextOf(GetDlgItem(window, 4)), how};
    Close(window, how);
    // Closed in a moment; a window that does not close is left, and the run times out.
    for (int i = 0; i < 1000 && IsWindow(window); ++i) Sleep(5);
    std::lock_guard<std::mutex> lock(mutex);
    closed.push_back(record);
  }
}

}  // namespace

void StartWatching() {
  watched_thread = GetCurrentThreadId();
  hook = SetWindowsHookExA(WH_CALLWNDPROC, OnCallWindowProcedure, nullptr, watched_thread);
  watcher = std::thread(Watch);
}

void StopWatching() {
  stopping = true;
  if (watcher.joinable()) watcher.join();
  if (hook != nullptr) UnhookWindowsHookEx(hook);
}

void SetCloseBy(CloseBy how) {
  close_by = how;
}

void PostQuitOnNextShow(int exit_code) {
  quit_on_show = exit_code;
}

std::vector<ShownWindow> ShownWindows() {
  std::lock_guard<std::mutex> lock(mutex);
  return shown;
}

std::vector<ClosedWindow> ClosedWindows() {
  std::lock_guard<std::mutex> lock(mutex);
  return closed;
}

}  // namespace tallycal::windows_host
