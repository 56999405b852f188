// The frame's library-wide state: one instance per thread, starting zeroed, so
// that calls on any number of threads at once neither share nor race on it.
#ifndef TALLYCAL_ENTRY_STATE_H
#define TALLYCAL_ENTRY_STATE_H

#include <cstdint>

#include "report/report.h"

namespace tallycal::frame {

// The value that DCALDIF, DCALADD and DCALSUB store in CallGuard as their first
// action; the fatal-error report is handed CallGuard and compares it (all 32 bits)
// with the same value before it returns to its caller.
inline constexpr int32_t kCallGuardMarker = report::kCallGuardMarker;

// The calling thread's guard: 0 until that thread's first working-day call, the
// marker from then on; never cleared. The report is handed the guard of the thread
// that reports, which is always the thread of the working-day call that set it.
extern constinit thread_local int32_t CallGuard;

// The calendar image that the calling thread holds at the moment. Set by the lock
// that LOADCALENDAR takes and by the pin of every working-day call (null when it
// fails); keeps its last value afterwards and is meaningful only while the call
// that set it holds the block. Nothing below the frame reads it: the lookup and
// the arithmetic are handed the image they work on, so it is only the record of
// the last image held that the library-wide state has always kept (tests look at
// it).
extern constinit thread_local const uint8_t* CurrentCalendar;

}  // namespace tallycal::frame

#endif  // TALLYCAL_ENTRY_STATE_H
