// The calendar object behind the C interface's tce_calendar, for the files of the
// interface (c_api.cpp, c_api_hours.cpp).
#ifndef TALLYCAL_ENGINE_C_API_CALENDAR_H
#define TALLYCAL_ENGINE_C_API_CALENDAR_H

#include <memory>

#include "engine/calendar.h"

struct tce_calendar {
  std::unique_ptr<tallycal::engine::Calendar> calendar;
};

#endif  // TALLYCAL_ENGINE_C_API_CALENDAR_H
