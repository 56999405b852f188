// The calendar object behind the C interface's tce_calendar, and the guard that
// keeps exceptions out of C, for the files of the interface (c_api.cpp,
// c_api_hours.cpp).
#ifndef TALLYCAL_ENGINE_C_API_CALENDAR_H
#define TALLYCAL_ENGINE_C_API_CALENDAR_H

#include <memory>
#include <new>

#include "engine/calendar.h"
#include "tallycal_engine.h"

struct tce_calendar {
  std::unique_ptr<tallycal::engine::Calendar> calendar;
};

namespace tallycal::engine {

// Runs `body`, turning what it throws into a status.
template <typename Body>
tce_status Guarded(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return TCE_NO_MEMORY;
  } catch (...) {
    return TCE_FAILED;
  }
}

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_C_API_CALENDAR_H
