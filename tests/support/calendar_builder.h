// Builds calendar file bytes from a readable description, so tests never carry
// opaque binaries. The library's encoder (calendar/file_writer.h) lays the file
// out; on top of it a layout can override the fields that malformed fixtures need
// (counts and runs that disagree with the rest, runs outside the image, a
// Reserved byte).
#ifndef TALLYCAL_TESTS_SUPPORT_CALENDAR_BUILDER_H
#define TALLYCAL_TESTS_SUPPORT_CALENDAR_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallycal::testing {

struct CalendarLayout {
  std::string code{};               // up to 8 bytes, blank-padded in the file
  std::string week = "-MTWTF-";     // Sunday..Saturday; '-' is not a working day
  std::vector<int32_t> holidays{};  // DayUnits, written in the order given
  // Overrides for malformed files; by default derived from the fields above.
  std::optional<uint16_t> work_days_per_week{};
  std::optional<int16_t> holiday_count{};
  std::optional<uint16_t> first_holiday{};
  uint8_t reserved = 0;
};

// Up to eight calendars; unused entries are zero with a blank code (so a single
// calendar leaves entry 1's code beginning with a blank).
std::vector<uint8_t> BuildCalendarFile(const std::vector<CalendarLayout>& calendars);

// Writes bytes to a fresh file in a temporary directory and returns its path.
std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& name = "cal.bin");

}  // namespace tallycal::testing

#endif  // TALLYCAL_TESTS_SUPPORT_CALENDAR_BUILDER_H
