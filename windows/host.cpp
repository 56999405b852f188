// The Windows test host. Loads TALLYCAL.DLL (next to this program, or the path given
// with --dll) with LoadLibraryA, takes each of the ten exports by ordinal and by
// name, and runs through them the case tables that the Linux suite runs
// (tests/cases), then the checks that only Windows has: the DLL's resources, the
// file layer and the FATALD report window. Prints every failure and
// "N passed, M failed"; the exit code is 0 only when nothing failed. With
// --verbose it prints every check, a passed one as "ok: " and what it saw, so that
// the runs of two builds can be compared line for line.
//
//   tallycal-host [--dll PATH] [--verbose]   the tests
//   tallycal-host [--dll PATH] --screenshot
//       shows one report and keeps it open from writing "fatald.ready" (its window
//       rectangle) until "fatald.done" exists, both in the current folder
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cases/art_date_cases.h"
#include "cases/sql_date_cases.h"
#include "cases/working_day_cases.h"
#include "dialog_watch.h"
#include "resources/resources.h"
#include "support/calendar_builder.h"
#include "tallycal.h"

namespace {

using tallycal::testing::BuildCalendarFile;
using tallycal::windows_host::CloseBy;
namespace cases = tallycal::cases;
namespace host = tallycal::windows_host;
namespace resources = tallycal::resources;

constexpr char kInvalidCode[] = "Kestrune-Network data contains invalid calendar codes";
constexpr char kNotLoaded[] = "Kestrune-Calendar could not be loaded";
constexpr char kAdvice[] =
    "An error has occurred that was unexpected and the application cannot continue. The "
    "message above shows the cause. Please copy down the message and report it to Halvorix.";

int passed = 0;
int failed = 0;
bool verbose = false;

bool Check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
    if (verbose) std::printf("ok: %s\n", what.c_str());
  } else {
    ++failed;
    std::printf("FAIL: %s\n", what.c_str());
  }
  return ok;
}

std::string Quoted(const std::string& text) {
  return '"' + text + '"';
}

// The ten exports, each taken by ordinal.
struct Exports {
  decltype(&LOADCALENDAR) load = nullptr;
  decltype(&DCALDIF) dif = nullptr;
  decltype(&DCALADD) add = nullptr;
  decltype(&DCALSUB) sub = nullptr;
  decltype(&DESTROYCALENDAR) destroy = nullptr;
  decltype(&DSQLTOUNITS) sql_to_units = nullptr;
  decltype(&DUNITSTOSQL) units_to_sql = nullptr;
  decltype(&DARTTOUNITS) art_to_units = nullptr;
  decltype(&DUNITSTOART) units_to_art = nullptr;
  decltype(&WEP) wep = nullptr;
};

template <typename Function>
void Take(FARPROC address, Function& into) {
  static_assert(sizeof into == sizeof address);
  std::memcpy(&into, &address, sizeof into);
}

// The interface's names and ordinals; the export table itself is checked against
// tallycal.def by check_dll.sh.
bool TakeExports(HMODULE dll, Exports& e) {
  struct Entry {
    WORD ordinal;
    const char* name;
  };
  static constexpr Entry kTable[] = {
      {1, "LOADCALENDAR"},    {2, "DCALDIF"},     {3, "DCALADD"},     {4, "DCALSUB"},
      {5, "DESTROYCALENDAR"}, {6, "DSQLTOUNITS"}, {7, "DUNITSTOSQL"}, {8, "DARTTOUNITS"},
      {9, "DUNITSTOART"},     {10, "WEP"},
  };
  FARPROC by_ordinal[11] = {};
  bool all = true;
  for (const Entry& entry : kTable) {
    by_ordinal[entry.ordinal] = GetProcAddress(dll, MAKEINTRESOURCEA(entry.ordinal));
    const FARPROC by_name = GetProcAddress(dll, entry.name);
    all = Check(by_ordinal[entry.ordinal] != nullptr && by_ordinal[entry.ordinal] == by_name,
                std::string("ordinal ") + std::to_string(entry.ordinal) + " is " + entry.name) &&
          all;
  }
  Check(GetProcAddress(dll, MAKEINTRESOURCEA(11)) == nullptr, "no ordinal 11");
  Take(by_ordinal[1], e.load);
  Take(by_ordinal[2], e.dif);
  Take(by_ordinal[3], e.add);
  Take(by_ordinal[4], e.sub);
  Take(by_ordinal[5], e.destroy);
  Take(by_ordinal[6], e.sql_to_units);
  Take(by_ordinal[7], e.units_to_sql);
  Take(by_ordinal[8], e.art_to_units);
  Take(by_ordinal[9], e.units_to_art);
  Take(by_ordinal[10], e.wep);
  return all;
}

void RunDateTables(const Exports& e) {
  for (const cases::SqlReadCase& c : cases::kSqlReadCases) {
    int32_t units = cases::kSqlSentinel;
    const int32_t result = e.sql_to_units(c.text.c_str(), &units);
    Check(result == c.result && units == c.units, "DSQLTOUNITS " + Quoted(c.text) + " gave " +
                                                      std::to_string(result) + ", " +
                                                      std::to_string(units));
  }
  for (const cases::SqlWriteCase& c : cases::kSqlWriteCases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t result = e.units_to_sql(buffer, &c.units);
    Check(result == 1 && std::strcmp(buffer, c.text) == 0,
          "DUNITSTOSQL " + std::to_string(c.units) + " gave " + Quoted(buffer));
  }
  for (const cases::ArtReadCase& c : cases::kArtReadCases) {
    int32_t units = cases::kArtSentinel;
    const int32_t result = e.art_to_units(c.text.c_str(), &units);
    Check(result == c.result && units == c.units, "DARTTOUNITS " + Quoted(c.text) + " gave " +
                                                      std::to_string(result) + ", " +
                                                      std::to_string(units));
  }
  for (const cases::ArtWriteCase& c : cases::kArtWriteCases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t result = e.units_to_art(buffer, &c.units);
    Check(result == 1 && std::strcmp(buffer, c.text) == 0,
          "DUNITSTOART " + std::to_string(c.units) + " gave " + Quoted(buffer));
  }
  for (int16_t exit_type : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}}) {
    Check(e.wep(exit_type) == 1, "WEP " + std::to_string(exit_type));
  }
}

// Calendar files are written to a folder of the current one, with short relative
// names (the library cuts a name at 79 bytes).
constexpr char kFolder[] = "host-calendars";

std::string WriteCalendarFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  CreateDirectoryA(kFolder, nullptr);
  const std::string path = std::string(kFolder) + "\\" + name;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok =
      file != INVALID_HANDLE_VALUE &&
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  Check(ok, "writing " + path);
  return path;
}

uint16_t Load(const Exports& e, const std::string& path) {
  uint16_t handle = 0;
  Check(e.load(&handle, path.c_str()) == 1 && handle != 0, "LOADCALENDAR " + path);
  return handle;
}

void RunWorkingDayTables(const Exports& e) {
  uint16_t handle =
      Load(e, WriteCalendarFile("std.cal",
                                BuildCalendarFile({cases::StdCalendar(), cases::SatCalendar()})));
  for (const cases::CountCase& c : cases::kCountCases) {
    std::string code = c.code;
    const std::string what = std::string("D ") + c.code + " " + c.from;
    int16_t count = 12345;
    const int32_t result = e.dif(&handle, code.data(), c.from, c.to, &count);
    Check(result == c.result && count == c.count,
          what + " gave " + std::to_string(result) + ", " + std::to_string(count));
  }
  for (const cases::MoveCase& c : cases::kMoveCases) {
    std::string code = c.code;
    const std::string what = std::string(1, c.op) + " " + c.code + " " + c.date;
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    buffer[15] = '\0';
    const int16_t count = c.count;
    const int32_t result =
        (c.op == 'A' ? e.add : e.sub)(&handle, code.data(), c.date, buffer, &count);
    Check(result == c.result && std::strcmp(buffer, c.out) == 0,
          what + " gave " + std::to_string(result) + ", " + Quoted(buffer));
  }
  Check(e.destroy(&handle) == 1 && handle == 0, "DESTROYCALENDAR");

  handle =
      Load(e, WriteCalendarFile("lengths.cal", BuildCalendarFile(cases::CodeLengthCalendars())));
  for (const cases::CodeLengthCase& c : cases::kCodeLengthCases) {
    std::string code = c.code;
    int16_t count = 0;
    Check(e.dif(&handle, code.data(), "2024-01-01", "2024-01-08", &count) == c.result,
          std::string("code length: ") + Quoted(c.code));
  }
  Check(e.destroy(&handle) == 1, "DESTROYCALENDAR");
}

// The file layer: which names load.
void RunFileCases(const Exports& e) {
  const std::vector<uint8_t> bytes = BuildCalendarFile({cases::StdCalendar()});
  const std::string path = WriteCalendarFile("files.cal", bytes);
  const std::string read_only = WriteCalendarFile("readonly.cal", bytes);
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string short_file =
      WriteCalendarFile("short.cal", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
  struct Case {
    std::string name;
    int32_t result;
  } const file_cases[] = {
      {path, 1},
      {" \t " + std::string(kFolder) + "\\FILES.CAL  ", 1},  // tidied; letter case ignored
      {std::string(kFolder) + "/files.cal", 1},
      {std::string(kFolder) + "\\missing.cal", 0},
      {kFolder, 0},  // a directory
      {read_only, 0},
      {short_file, 0},
      {"NUL", 0},
      {"", 0},
  };
  for (const Case& c : file_cases) {
    uint16_t handle = 7;
    const int32_t result = e.load(&handle, c.name.c_str());
    Check(result == c.result && (result == 1) == (handle != 0),
          "LOADCALENDAR " + Quoted(c.name) + " gave " + std::to_string(result));
    if (result == 1) e.destroy(&handle);
  }
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The resources in the DLL, against the tables that the Linux build serves them
// from (resources/resources.h).
std::string WideText(const WORD*& at) {
  std::string text;
  for (; *at != 0; ++at) text += static_cast<char>(*at);
  ++at;
  return text;
}

// A name or ordinal field of a dialog template; ordinals are given as "#n".
std::string NameOrOrdinal(const WORD*& at) {
  if (*at == 0xFFFF) {
    const std::string ordinal = "#" + std::to_string(at[1]);
    at += 2;
    return ordinal;
  }
  return WideText(at);
}

// A predefined control class is stored by name or as its atom.
bool SameClass(const std::string& stored, const char* name) {
  if (stored == "#128") return std::strcmp(name, "BUTTON") == 0;
  if (stored == "#130") return std::strcmp(name, "STATIC") == 0;
  return lstrcmpiA(stored.c_str(), name) == 0;
}

void CheckDialogTemplate(HMODULE dll) {
  const HRSRC found = FindResourceA(dll, "FATALD", MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!Check(found != nullptr, "dialog template FATALD")) return;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(dll, found)));
  const resources::DialogTemplate& want = resources::kFataldDialog;
  DLGTEMPLATE head;
  std::memcpy(&head, bytes, sizeof head);
  Check(head.style == want.style && head.dwExtendedStyle == 0 &&
            head.cdit == want.controls.size() && head.x == want.rect.x && head.y == want.rect.y &&
            head.cx == want.rect.width && head.cy == want.rect.height,
        "FATALD header: style, position, size, control count");
  const auto* at = reinterpret_cast<const WORD*>(bytes + 18);
  const std::string menu = NameOrOrdinal(at);
  const std::string class_name = NameOrOrdinal(at);
  const std::string caption = WideText(at);
  Check(menu.empty() && class_name == want.class_name && caption == want.caption,
        "FATALD menu, class, caption: " + Quoted(menu) + " " + Quoted(class_name) + " " +
            Quoted(caption));
  Check((head.style & DS_SETFONT) == 0, "FATALD has no font of its own");
  for (const resources::ControlTemplate& control : want.controls) {
    const auto offset = reinterpret_cast<const BYTE*>(at) - bytes;
    const BYTE* item = bytes + ((offset + 3) & ~3);
    DLGITEMTEMPLATE got;
    std::memcpy(&got, item, sizeof got);
    at = reinterpret_cast<const WORD*>(item + 18);
    const std::string control_class = NameOrOrdinal(at);
    const std::string text = NameOrOrdinal(at);
    const WORD extra = *at++;
    at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + extra);
    Check(got.id == control.id && got.style == control.style && got.dwExtendedStyle == 0 &&
              got.x == control.rect.x && got.y == control.rect.y && got.cx == control.rect.width &&
              got.cy == control.rect.height && SameClass(control_class, control.class_name) &&
              text == control.text,
          "FATALD control " + std::to_string(got.id) + ": style " + std::to_string(got.style) +
              ", " + std::to_string(got.x) + "," + std::to_string(got.y) + "," +
              std::to_string(got.cx) + "," + std::to_string(got.cy) + " " + control_class + " " +
              Quoted(text));
  }
}

void CheckIconAndStrings(HMODULE dll) {
  char buffer[256];
  Check(LoadStringA(dll, 120, buffer, sizeof buffer) > 0 && std::string(buffer) == kNotLoaded,
        "string 120");
  Check(LoadStringA(dll, 121, buffer, sizeof buffer) > 0 && std::string(buffer) == kInvalidCode,
        "string 121");
  Check(LoadStringA(dll, 122, buffer, sizeof buffer) == 0, "no string 122");

  // RT_GROUP_ICON FATALD: one 32 by 32 image in 16 colours; its RT_ICON holds the
  // pixels of resources/fatald_icon.h.
  const HRSRC group = FindResourceA(dll, "FATALD", MAKEINTRESOURCEA(14));
  if (!Check(group != nullptr, "icon group FATALD")) return;
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(dll, group)));
  const WORD count = static_cast<WORD>(dir[4] | dir[5] << 8);
  const BYTE* entry = dir + 6;  // width, height, colours, reserved, planes, bits, bytes, id
  const WORD bits = static_cast<WORD>(entry[6] | entry[7] << 8);
  const WORD id = static_cast<WORD>(entry[12] | entry[13] << 8);
  Check(count == 1 && entry[0] == 32 && entry[1] == 32 && entry[2] == 16 && bits == 4,
        "icon group: one 32x32 image in 16 colours");
  const HRSRC image = FindResourceA(dll, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
  if (!Check(image != nullptr, "icon image")) return;
  const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(dll, image)));
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib, sizeof header);
  bool palette_ok = header.biWidth == 32 && header.biHeight == 64 && header.biBitCount == 4;
  const BYTE* palette = dib + header.biSize;
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb =
        static_cast<uint32_t>(palette[4 * i + 2] << 16 | palette[4 * i + 1] << 8 | palette[4 * i]);
    palette_ok = palette_ok && rgb == resources::kIconPalette[i];
  }
  Check(palette_ok, "icon image header and palette");
  const BYTE* colours = palette + 64;
  const BYTE* mask = colours + 32 * 16;
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    const int row = 31 - y;  // bottom row first
    for (int x = 0; x < 32; ++x) {
      const int index = resources::IconPixelIndex(resources::kFataldIconRows[y][x]);
      const int colour = (colours[row * 16 + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
      const bool transparent = (mask[row * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
      if (index < 0 ? !(transparent && colour == 0) : (transparent || colour != index)) ++wrong;
    }
  }
  Check(wrong == 0, "icon pixels and mask (" + std::to_string(wrong) + " wrong)");
  const HICON icon = LoadIconA(dll, "FATALD");
  ICONINFO info{};
  BITMAP bitmap{};
  Check(icon != nullptr && GetIconInfo(icon, &info) &&
            GetObjectA(info.hbmMask, sizeof bitmap, &bitmap) && bitmap.bmWidth == 32,
        "LoadIcon FATALD: 32 pixels wide");
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
}

// A window of the host's own, which must keep getting its messages while a report
// is open.
int host_window_messages = 0;

LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) ++host_window_messages;
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND MakeHostWindow() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = HostWindowProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "TALLYCAL_TEST_HOST";
  RegisterClassA(&window_class);
  return CreateWindowA("TALLYCAL_TEST_HOST", "host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                       window_class.hInstance, nullptr);
}

// The report, four times closed in each of the ways, then once with a quit message
// that the host posts while the window is open.
void RunReportCases(const Exports& e, HMODULE dll) {
  uint16_t handle =
      Load(e, WriteCalendarFile("report.cal",
                                BuildCalendarFile({cases::StdCalendar(), cases::SatCalendar()})));
  const HWND host_window = MakeHostWindow();
  struct Case {
    const char* what;
    CloseBy close_by;
    int host_quit;  // the exit code of a quit the host posts while the window is open
  } const report_cases[] = {
      {"OK button", CloseBy::kOkButton, 0},
      {"Enter", CloseBy::kEnter, 0},
      {"Escape", CloseBy::kEscape, 0},
      {"Close", CloseBy::kSystemClose, 0},
      {"host quit kept", CloseBy::kOkButton, 77},
  };
  ATOM first_atom = 0;
  for (const Case& c : report_cases) {
    const std::string what = std::string("report closed by ") + c.what + ": ";
    const size_t shown_before = host::ShownWindows().size();
    const size_t closed_before = host::ClosedWindows().size();
    host::SetCloseBy(c.close_by);
    host::PostQuitOnNextShow(c.host_quit);
    PostMessageA(host_window, WM_APP, 0, 0);
    const int host_messages_before = host_window_messages;
    char code[] = "nope";
    int16_t count = 99;
    const int32_t result = e.dif(&handle, code, "2024-01-01", "2024-01-08", &count);
    for (int i = 0; i < 400 && host::ClosedWindows().size() == closed_before; ++i) Sleep(5);
    Check(result == 0 && count == 99 && std::strcmp(code, "NOPE") == 0,
          what + "DCALDIF returns 0, count untouched, code upper-cased: " + std::to_string(result) +
              ", " + std::to_string(count) + ", " + code);
    const std::vector<host::ShownWindow> shown = host::ShownWindows();
    const std::vector<host::ClosedWindow> closed = host::ClosedWindows();
    if (!Check(shown.size() == shown_before + 1 && closed.size() == closed_before + 1,
               what +
                   "one window shown and closed: " + std::to_string(shown.size() - shown_before) +
                   " shown, " + std::to_string(closed.size() - closed_before) + " closed")) {
      continue;
    }
    const host::ShownWindow& at_show = shown.back();
    Check(!at_show.was_visible && at_show.caption == "Terminating Error" &&
              at_show.message == kInvalidCode && at_show.owner == nullptr,
          what + "first shown with caption " + Quoted(at_show.caption) + ", message " +
              Quoted(at_show.message) + ", no owner");
    Check(closed.back().message == kInvalidCode && closed.back().advice == kAdvice,
          what + "controls 2 and 4 while open: " + Quoted(closed.back().message) + ", " +
              Quoted(closed.back().advice));
    if (first_atom == 0) first_atom = at_show.class_atom;
    Check(at_show.class_atom != 0 && at_show.class_atom == first_atom,
          what + "the registered class FATALD is reused");
    Check(!IsWindow(at_show.window), what + "the window is destroyed");
    Check(host_window_messages == host_messages_before + 1,
          what + "the host's window got its message during the report");
    MSG quit{};
    const bool quit_left = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    Check(c.host_quit == 0 ? !quit_left : quit_left && quit.wParam == WPARAM(c.host_quit),
          what + (c.host_quit == 0 ? "no quit message left behind"
                                   : "the host's quit message is posted again"));
  }
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  Check(GetClassInfoExA(dll, "FATALD", &info) && info.cbWndExtra == DLGWINDOWEXTRA &&
            info.hIcon != nullptr && info.style == (CS_HREDRAW | CS_VREDRAW) &&
            info.lpszMenuName == nullptr,
        "class FATALD: DLGWINDOWEXTRA, icon, redraw styles, no menu");
  DestroyWindow(host_window);
  e.destroy(&handle);
}

int Screenshot(const Exports& e) {
  uint16_t handle =
      Load(e, WriteCalendarFile("shot.cal",
                                BuildCalendarFile({cases::StdCalendar(), cases::SatCalendar()})));
  host::SetCloseBy(CloseBy::kAfterSnapshot);
  char code[] = "nope";
  int16_t count = 0;
  const int32_t result = e.dif(&handle, code, "2024-01-01", "2024-01-08", &count);
  e.destroy(&handle);
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dll_path = "TALLYCAL.DLL";
  bool screenshot = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dll" && i + 1 < argc) {
      dll_path = argv[++i];
    } else if (arg == "--screenshot") {
      screenshot = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else {
      std::fprintf(stderr, "usage: tallycal-host [--dll PATH] [--verbose] [--screenshot]\n");
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const HMODULE dll = LoadLibraryA(dll_path.c_str());
  if (dll == nullptr) {
    std::printf("FAIL: LoadLibrary %s: error %lu\n", dll_path.c_str(), GetLastError());
    return 1;
  }
  Exports e;
  if (!TakeExports(dll, e)) {
    std::printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  host::StartWatching();
  if (screenshot) {
    const int status = Screenshot(e);
    host::StopWatching();
    return status;
  }
  RunDateTables(e);
  RunWorkingDayTables(e);
  RunFileCases(e);
  CheckDialogTemplate(dll);
  CheckIconAndStrings(dll);
  RunReportCases(e, dll);
  host::StopWatching();
  FreeLibrary(dll);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
