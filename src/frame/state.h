// The frame's library-wide state. One instance for the whole process, shared by
// every host, starting zeroed; no lock guards it, so calls must not overlap.
#ifndef TALLYCAL_FRAME_STATE_H
#define TALLYCAL_FRAME_STATE_H

#include <cstdint>

#include "report/report.h"

namespace tallycal::frame {

// The value that DCALDIF, DCALADD and DCALSUB store in CallGuard as their first
// action; the fatal-error report is handed CallGuard and compares it (all 32 bits)
// with the same value before it returns to its caller.
inline constexpr int32_t kCallGuardMarker = report::kCallGuardMarker;

// 0 until the first working-day call, the marker from then on; never cleared.
extern int32_t CallGuard;

// The calendar image locked at the moment. Set by every lock that LOADCALENDAR and
// the working-day entry points take (null when the lock fails); keeps its last value
// afterwards and is meaningful only while the call that set it holds the lock.
// Nothing below the frame reads it: the lookup and the arithmetic are handed the
// image they work on, so it is only the record of the last locked image that the
// library-wide state has always held (tests look at it).
extern const uint8_t* CurrentCalendar;

}  // namespace tallycal::frame

#endif  // TALLYCAL_FRAME_STATE_H
