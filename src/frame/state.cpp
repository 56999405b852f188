/*
 * Defines the frame's two process-wide variables, constant-initialised before any dynamic
 * initialiser runs.
 */
#include "frame/state.h"

namespace tallycal::frame {

int32_t CallGuard = 0;
const uint8_t* CurrentCalendar = nullptr;

}  // namespace tallycal::frame
