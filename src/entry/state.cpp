#include "entry/state.h"

namespace tallycal::frame {

// Constant-initialised and trivially destructible: usable on every thread from its
// start to its end, also from a host's exit-time code.
constinit thread_local int32_t CallGuard = 0;
constinit thread_local const uint8_t* CurrentCalendar = nullptr;

}  // namespace tallycal::frame
