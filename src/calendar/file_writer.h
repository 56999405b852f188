// The one encoder of the calendar file: calendars as a producer describes them in,
// the file's bytes out, laid out as file_format.h describes.
#ifndef TALLYCAL_CALENDAR_FILE_WRITER_H
#define TALLYCAL_CALENDAR_FILE_WRITER_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tallycal::calendar {

// One calendar to be written.
struct CalendarContent {
  std::string code;                 // its first 8 bytes are stored, blank-padded
  std::array<bool, 7> work_day{};   // Sunday..Saturday
  std::vector<int32_t> holidays{};  // DayUnits, stored in the order given
};

// The file of up to eight calendars (any more are left out): eight entries, then
// the holiday runs one after another in calendar order. Each entry's
// WorkDaysPerWeek is its number of working weekdays, its WorkDay flags are 0 or 1,
// HolidayCount is the number of holidays (as 16 bits) and FirstHoliday the run's
// first element, or 0 with no holidays; Reserved is 0. Unused entries are zero
// with a blank code. The encoder stores what it is given: a valid file needs
// codes, weekdays and holidays that keep the format's constraints (the checker in
// file_check.h lists what does not).
std::vector<uint8_t> EncodeCalendarFile(std::span<const CalendarContent> calendars);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_FILE_WRITER_H
