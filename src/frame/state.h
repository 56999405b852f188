// The frame's library-wide state. One instance for the whole process, shared by
// every host, starting zeroed; no lock guards it, so calls must not overlap.
#ifndef TALLYCAL_FRAME_STATE_H
#define TALLYCAL_FRAME_STATE_H

#include <cstdint>

namespace tallycal::frame {

// The value that DCALDIF, DCALADD and DCALSUB store in CallGuard as their first
// action, and that the fatal-error report compares (all 32 bits) before it
// returns to its caller. ASCII "TALY".
inline constexpr int32_t kCallGuardMarker = 0x54414C59;

// 0 until the first working-day call, the marker from then on; never cleared.
extern int32_t CallGuard;

// The calendar image locked at the moment. Set by every lock that LOADCALENDAR and
// the working-day entry points take (null when the lock fails); keeps its last value
// afterwards and is meaningful only while the call that set it holds the lock.
extern const uint8_t* CurrentCalendar;

}  // namespace tallycal::frame

#endif  // TALLYCAL_FRAME_STATE_H
