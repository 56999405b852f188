// The working-hours calls of the C interface over each entry's schedule.
#include <algorithm>
#include <new>
#include <optional>

#include "engine/c_api_calendar.h"
#include "hours/hours.h"
#include "tallycal_engine.h"

namespace {

namespace cal = tallycal::calendar;
namespace hours = tallycal::hours;
using tallycal::engine::EntryOf;
using tallycal::engine::Guarded;

tce_status ScheduleOf(const tce_calendar* c, int entry, const hours::Schedule*& out) {
  const tallycal::engine::Entry* e = nullptr;
  if (const tce_status status = EntryOf(c, entry, e); status != TCE_OK) return status;
  out = c->calendar->hours(static_cast<cal::CalendarIndex>(entry));
  return out != nullptr ? TCE_OK : TCE_NO_HOURS;
}

// An instant's answer: TCE_BAD_ARGUMENT outside the hours, TCE_NO_RESULT when
// the hours hold none.
template <typename T, typename Ask>
tce_status Answer(const tce_calendar* c, int entry, int64_t t, T* out, Ask&& ask) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(c, entry, s); status != TCE_OK) return status;
  if (t < s->first() || t > s->last()) return TCE_BAD_ARGUMENT;
  return Guarded([&] {
    std::optional<T> result = ask(*s);
    if (!result) return TCE_NO_RESULT;
    *out = *result;
    return TCE_OK;
  });
}

}  // namespace

extern "C" {

int tce_has_hours(const tce_calendar* calendar, int entry) {
  const hours::Schedule* s = nullptr;
  return ScheduleOf(calendar, entry, s) == TCE_OK ? 1 : 0;
}

tce_status tce_hours_range(const tce_calendar* calendar, int entry, int64_t* first, int64_t* last) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(calendar, entry, s); status != TCE_OK) return status;
  *first = s->first();
  *last = s->last();
  return TCE_OK;
}

tce_status tce_working_time(const tce_calendar* calendar, int entry, int64_t start, int64_t end,
                            int64_t* seconds) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(calendar, entry, s); status != TCE_OK) return status;
  if (start < s->first() || start > s->last() || end < s->first() || end > s->last())
    return TCE_BAD_ARGUMENT;
  return Guarded([&] {
    *seconds = s->WorkingTimeWithin(start, end);
    return TCE_OK;
  });
}

tce_status tce_add_working_time(const tce_calendar* calendar, int entry, int64_t t, int64_t seconds,
                                int64_t* result) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(calendar, entry, s); status != TCE_OK) return status;
  if (t < s->first() || t > s->last()) return TCE_BAD_ARGUMENT;
  return Guarded([&] { return s->AddWithin(t, seconds, *result) ? TCE_OK : TCE_NO_RESULT; });
}

tce_status tce_is_open(const tce_calendar* calendar, int entry, int64_t t, int* yes) {
  return Answer(calendar, entry, t, yes, [&](const hours::Schedule& h) -> std::optional<int> {
    std::optional<bool> open = h.IsOpen(t);
    if (!open) return std::nullopt;
    return *open ? 1 : 0;
  });
}

tce_status tce_next_open(const tce_calendar* calendar, int entry, int64_t t, int64_t* result) {
  return Answer(calendar, entry, t, result,
                [&](const hours::Schedule& h) { return h.NextOpen(t); });
}

tce_status tce_next_close(const tce_calendar* calendar, int entry, int64_t t, int64_t* result) {
  return Answer(calendar, entry, t, result,
                [&](const hours::Schedule& h) { return h.NextClose(t); });
}

tce_status tce_previous_open(const tce_calendar* calendar, int entry, int64_t t, int64_t* result) {
  return Answer(calendar, entry, t, result,
                [&](const hours::Schedule& h) { return h.PreviousOpen(t); });
}

tce_status tce_previous_close(const tce_calendar* calendar, int entry, int64_t t, int64_t* result) {
  return Answer(calendar, entry, t, result,
                [&](const hours::Schedule& h) { return h.PreviousClose(t); });
}

tce_status tce_sessions(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                        int64_t* instants, size_t capacity, size_t* count) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(calendar, entry, s); status != TCE_OK) return status;
  return Guarded([&] {
    std::optional<std::vector<hours::Session>> sessions = s->Sessions(from, to);
    if (!sessions) return TCE_BAD_ARGUMENT;
    const size_t n = std::min(capacity, sessions->size());
    for (size_t i = 0; i < n; ++i) {
      instants[2 * i] = (*sessions)[i].open;
      instants[2 * i + 1] = (*sessions)[i].close;
    }
    *count = sessions->size();
    return TCE_OK;
  });
}

tce_status tce_utc_offset(const tce_calendar* calendar, int entry, int64_t t, int32_t* offset) {
  return Answer(
      calendar, entry, t, offset,
      [&](const hours::Schedule& h) -> std::optional<int32_t> { return h.zone().OffsetAt(t); });
}

tce_status tce_local_to_instant(const tce_calendar* calendar, int entry, int64_t local,
                                int64_t* t) {
  const hours::Schedule* s = nullptr;
  if (const tce_status status = ScheduleOf(calendar, entry, s); status != TCE_OK) return status;
  // Local times far outside the hours days are refused before they are resolved.
  if (local < hours::LocalMidnight(hours::kFirstHoursDay) - hours::kDaySeconds ||
      local > hours::LocalMidnight(hours::kLastHoursDay + 2)) {
    return TCE_BAD_ARGUMENT;
  }
  const int64_t instant = hours::ResolveLocal(s->zone(), local);
  if (instant < s->first() || instant > s->last()) return TCE_BAD_ARGUMENT;
  *t = instant;
  return TCE_OK;
}

}  // extern "C"
