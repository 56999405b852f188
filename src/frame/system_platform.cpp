#include "frame/system_platform.h"

#include "window/ui.h"

namespace tallycal::frame {

platform::Platform& SystemPlatform() {
  static platform::Platform system{platform::SystemMemory(), platform::SystemFiles(),
                                   platform::SystemUi()};
  return system;
}

}  // namespace tallycal::frame
