#include "date_warnings.h"

#include <algorithm>

#include "day_bounds.h"
#include "engine/gregorian.h"
#include "engine/select.h"
#include "quoting.h"
#include "tool_status.h"

namespace tallycal::tool {

std::optional<SelectedCalendar> SelectCalendar(std::span<const uint8_t> bytes,
                                               const std::string& code) {
  const engine::Selection chosen = engine::Select(bytes, code);
  if (chosen.outcome != engine::SelectOutcome::kSelected) return std::nullopt;
  SelectedCalendar selected;
  engine::EntryInfo entry = engine::ReadEntryInfo(bytes, chosen.index);
  selected.code = std::move(entry.code);
  selected.holidays = entry.holidays;
  return selected;
}

DateWarnings::DateWarnings(std::ostream& err, bool quiet, std::optional<SelectedCalendar> calendar)
    : err_(err), quiet_(quiet), calendar_(std::move(calendar)) {
  FindSilentDays();
}

void DateWarnings::SeeOnRunsCalendar(std::span<const int32_t> days) {
  See(days, calendar_);
  FindSilentDays();
}

void DateWarnings::FindSilentDays() {
  silent_first_ = INT32_MIN;
  silent_last_ = INT32_MAX;
  if (quiet_) return;
  if (!warned_gregorian_) silent_last_ = LastGregorianDay();
  // A day between the first and the last holiday lies inside their years.
  if (calendar_ && calendar_->holidays && !warned_horizon_.contains(calendar_->code)) {
    silent_first_ = calendar_->holidays->first;
    silent_last_ = std::min(silent_last_, calendar_->holidays->last);
  }
}

void DateWarnings::See(std::span<const int32_t> days,
                       const std::optional<SelectedCalendar>& calendar) {
  if (quiet_) return;
  for (const int32_t day : days) {
    if (!warned_gregorian_ && day > LastGregorianDay()) {
      warned_gregorian_ = true;
      Warn(err_,
           "warning: a date after 2100-02-28: the library's calendar has 2100-02-29, so from "
           "2100-03-01 on its dates and weekdays differ from the Gregorian ones");
    }
    // A day between the first and the last holiday lies inside their years.
    if (calendar && calendar->holidays &&
        (day < calendar->holidays->first || day > calendar->holidays->last) &&
        !warned_horizon_.contains(calendar->code)) {
      const int first_year = engine::DateOf(calendar->holidays->first).year;
      const int last_year = engine::DateOf(calendar->holidays->last).year;
      const int year = engine::DateOf(day).year;
      if (year < first_year || year > last_year) {
        warned_horizon_.insert(calendar->code);
        const std::string years = first_year == last_year ? "in " + std::to_string(first_year)
                                                          : "from " + std::to_string(first_year) +
                                                                " to " + std::to_string(last_year);
        Warn(err_, "warning: calendar " + Quoted(calendar->code) + " lists holidays " + years +
                       " only; outside those years every working weekday counts");
      }
    }
  }
}

}  // namespace tallycal::tool
