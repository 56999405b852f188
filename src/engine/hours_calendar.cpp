// The working hours of a calendar made from a source: each entry's schedule, whose
// working days are the entry's own (weekdays and holidays as the file keeps them).
#include "engine/calendar.h"

namespace tallycal::engine {

void AttachHours(Calendar& calendar, std::vector<source::SourceCalendar>& calendars) {
  for (source::SourceCalendar& c : calendars) {
    if (!c.hours) continue;
    Selection selected = calendar.Select(c.code);
    if (selected.outcome != SelectOutcome::kSelected) continue;
    const Entry* entry = &calendar.entries_[selected.index];
    if (!entry->usable()) continue;
    calendar.hours_[selected.index] = std::make_unique<const hours::Schedule>(
        std::move(c.hours->data), std::move(c.hours->zone),
        [entry](dates::DayUnits day) { return entry->IsWorkingDay(day); });
  }
}

}  // namespace tallycal::engine
