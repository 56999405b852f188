// The services of the platform that the library runs on, handed to the code below
// the export table as one argument so that tests can put doubles in their place.
#ifndef TALLYCAL_PLATFORM_PLATFORM_H
#define TALLYCAL_PLATFORM_PLATFORM_H

#include "platform/file.h"
#include "platform/memory.h"

namespace tallycal::platform {

class Ui;  // window/ui.h: the window framework and USER operations of the report

struct Platform {
  Memory& memory;
  Files& files;
  Ui& ui;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_PLATFORM_H
