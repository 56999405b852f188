// Reading a calendar's working hours from its [[calendar]] table: `timezone`,
// `hours`, `hours_on` and `special_hours`. For read.cpp, which includes toml++
// (through source/toml.h) before this header.
#ifndef TALLYCAL_SOURCE_READ_HOURS_H
#define TALLYCAL_SOURCE_READ_HOURS_H

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "source/source.h"

namespace tallycal::source {

// True for the keys ReadCalendarHours reads.
bool IsHoursKey(std::string_view key);
// Those keys, joined by ", ", for the message of an unknown key.
std::string HoursKeyList();

using HoursErrorAt = std::function<void(const toml::source_region&, std::string)>;

// Reads the hours keys of `table` into `cal.hours` (left empty when the table has
// none); each error is reported at its place. `cal.work_day` holds the calendar's
// workdays; `joins` is set for a joined calendar, which cannot have hours.
void ReadCalendarHours(const toml::table& table, bool joins, SourceCalendar& cal,
                       const HoursErrorAt& error);

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_READ_HOURS_H
