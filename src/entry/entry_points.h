// DCALDIF, DCALADD and DCALSUB over a platform: one sequence with three variants.
//
//  1. CallGuard receives its marker (first, on every call).
//  2. The host's block is pinned (Memory::Pin: held for this call, apart from the
//     lock count) and CurrentCalendar set; no address: result 0, nothing changed.
//  3. The code text is upper-cased in place (only changed bytes are written),
//     padded, and looked up; an unknown code shows message 121, result 0.
//  4. A calendar whose holiday run lies outside the image: result 0.
//  5. The date texts (31 bytes each) are read as SQL dates; a bad one: result 0.
//  6. The work, and the output written (a move that cannot end or leaves the
//     model's range writes nothing: result 0).
//  7. The pin is released; the result is 1 only when the block is then not locked
//     (a lock taken through GlobalLock outside these calls makes it 0), even
//     though step 6 wrote its output.
//
// Any number of threads may run these at once, on one block or many: the pin
// keeps the block from being freed under a call, the image is only read, and the
// frame's state that they set is per thread.
#ifndef TALLYCAL_ENTRY_ENTRY_POINTS_H
#define TALLYCAL_ENTRY_ENTRY_POINTS_H

#include <cstdint>

#include "calendar/file_format.h"
#include "platform/handle_table.h"
#include "platform/platform.h"

namespace tallycal::calendar {

// LookupCalendar, reporting through the fatal-error report when it fails:
// message 121 for a code that no entry holds; message 120 when there is no image
// (then it returns false with index 0 and reads nothing). The report checks the
// frame's CallGuard.
bool FindCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index,
                  platform::Ui& ui);

int32_t CalendarDif(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* from, const char* to, int16_t* count);
int32_t CalendarAdd(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count);
int32_t CalendarSub(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count);

// The same three on the process-wide handle table, as the exports call them: the
// memory layer's type is known here, so its pin and unpin are direct calls.
// `ui` gives the window layer, asked for only when a report is shown.
using UiSource = platform::Ui& (*)();
int32_t CalendarDifOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* from, const char* to, int16_t* count);
int32_t CalendarAddOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* date, char* result, const int16_t* count);
int32_t CalendarSubOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* date, char* result, const int16_t* count);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_ENTRY_ENTRY_POINTS_H
