// Warnings about dates whose results are right by the library's rules but may not
// be what a user expects: days after 2100-02-28, where the library's calendar
// (which has 2100-02-29) and the Gregorian one part, and days outside the years a
// calendar lists holidays for.
#ifndef TALLYCAL_TOOLS_DATE_WARNINGS_H
#define TALLYCAL_TOOLS_DATE_WARNINGS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>

#include "engine/calendar_file.h"

namespace tallycal::tool {

// The earliest and the latest holiday of one calendar of a file.
using HolidayRange = engine::HolidayRange;

// The calendar that `code` selects in the file `bytes` (engine::Select), its
// code as stored, and its holiday range; no range when it lists no holiday or its
// run is not inside the file.
struct SelectedCalendar {
  std::string code;
  std::optional<HolidayRange> holidays;
};
std::optional<SelectedCalendar> SelectCalendar(std::span<const uint8_t> bytes,
                                               const std::string& code);

// Writes each warning at most once per run (a whole batch included) to `err`, or
// none at all when quiet.
class DateWarnings {
 public:
  DateWarnings(std::ostream& err, bool quiet, std::optional<SelectedCalendar> calendar = {});

  // Looks at the inputs and the result of one request on the run's calendar.
  void See(std::span<const int32_t> days) {
    for (const int32_t day : days) {
      if (day < silent_first_ || day > silent_last_) return SeeOnRunsCalendar(days);
    }
  }

  // The same for a request on `calendar` (a batch whose lines name their
  // calendars); each calendar gets at most one horizon warning.
  void See(std::span<const int32_t> days, const std::optional<SelectedCalendar>& calendar);

 private:
  std::ostream& err_;
  bool quiet_;
  std::optional<SelectedCalendar> calendar_;
  bool warned_gregorian_ = false;
  std::set<std::string> warned_horizon_;  // the calendars warned about
  // Days of the run's calendar that can bring no warning that is still due: none
  // after 2100-02-28 until that warning is out, none outside the holidays until
  // the calendar's is.
  int32_t silent_first_ = INT32_MIN;
  int32_t silent_last_ = INT32_MAX;

  void SeeOnRunsCalendar(std::span<const int32_t> days);
  void FindSilentDays();
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_DATE_WARNINGS_H
