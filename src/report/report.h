// The fatal-error report: shows a message of the library's string table in the
// FATALD window, waits until the user closes it, then returns to the caller or
// ends the process, by the call guard that the caller hands over.
#ifndef TALLYCAL_REPORT_REPORT_H
#define TALLYCAL_REPORT_REPORT_H

#include <cstdint>

#include "resources/fatald.h"
#include "window/ui.h"

namespace tallycal::report {

// Library-wide: null at load, "FATALD" from the first report on. Names the dialog
// template, the window class and the icon of the report's window. Written and read
// only while a report holds the report's lock.
extern const char* FatalDialogName;

// The value that a caller's guard must hold for the report to return: the frame
// stores it in its CallGuard at the start of every working-day call. ASCII "TALY".
inline constexpr int32_t kCallGuardMarker = 0x54414C59;

// "Kestrune-Calendar could not be loaded"
inline constexpr int16_t kMessageCalendarNotLoaded = IDS_CALENDAR_NOT_LOADED;
// "Kestrune-Network data contains invalid calendar codes"
inline constexpr int16_t kMessageInvalidCalendarCode = IDS_INVALID_CALENDAR_CODE;

// Shows string `message_id` in the FATALD window and waits until it is closed (by
// OK, Enter or Close). Then, when `call_guard` (all 32 bits) equals
// kCallGuardMarker, returns; otherwise ends the process with exit code 999 (231 as
// the system sees it) through ui.ExitProcess, which does not return for the real
// layer. When the window cannot be made, nothing is shown or awaited and the guard
// check follows at once. Reports from several threads show one window at a time:
// each waits until the one before it has closed.
void ReportFatalError(platform::Ui& ui, int16_t message_id, int32_t call_guard);

}  // namespace tallycal::report

#endif  // TALLYCAL_REPORT_REPORT_H
