// The calendar object behind the C interface's tce_calendar, the lookup of an
// entry and the guard that keeps exceptions out of C, for the files of the
// interface (c_api.cpp, c_api_hours.cpp).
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

// The entry `entry` of `c` for a call: TCE_OK, or why there is none.
inline tce_status EntryOf(const tce_calendar* c, int entry, const Entry*& out) {
  if (c == nullptr || entry < 0 || entry >= static_cast<int>(calendar::kEntryCount)) {
    return TCE_BAD_ARGUMENT;
  }
  out = &c->calendar->entry(static_cast<calendar::CalendarIndex>(entry));
  return out->usable() ? TCE_OK : TCE_HOLIDAYS_OUTSIDE;
}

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
