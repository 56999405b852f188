// The real platform services that the exports run on.
#ifndef TALLYCAL_FRAME_SYSTEM_PLATFORM_H
#define TALLYCAL_FRAME_SYSTEM_PLATFORM_H

#include "platform/platform.h"

namespace tallycal::frame {

platform::Platform& SystemPlatform();

}  // namespace tallycal::frame

#endif  // TALLYCAL_FRAME_SYSTEM_PLATFORM_H
