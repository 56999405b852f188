#include "engine/calendar.h"

#include <algorithm>
#include <new>

#include "calendar/fast_move.h"
#include "engine/gregorian.h"

namespace tallycal::engine {

namespace cal = tallycal::calendar;

namespace {

// The moves' tables of an entry without an index: unbuilt, so the moves step.
const cal::MoveLevels kNoMoves{};

}  // namespace

int64_t Entry::Count(int32_t from, int32_t to) const {
  return cal::CountWorkDaysExact(work_, from, to);
}

bool Entry::IsWorkingDay(int32_t day) const {
  return cal::IsWorkingDay(work_, day);
}

bool Entry::Move(int32_t day, int count, bool forward, int32_t& result) const {
  if (count < -32767 || count > 32767) return false;
  const auto n = static_cast<int16_t>(count);
  return forward ? cal::AddWorkDaysFast(work_, *moves_, day, n, result)
                 : cal::SubtractWorkDaysFast(work_, *moves_, day, n, result);
}

std::optional<int32_t> EntryMoves::Move(int32_t day, int count, bool forward, std::string& error) {
  int32_t result = 0;
  if (!entry_.usable() || !entry_.Move(day, count, forward, result)) {
    error = "no working day " + std::to_string(count) + (forward ? " after" : " before") +
            " the day given";
    return std::nullopt;
  }
  if (result > kLastSqlUnits) {
    error = "the day found lies after 9999-12-31";
    return std::nullopt;
  }
  return result;
}

std::optional<int64_t> EntryMoves::Count(int32_t from, int32_t to, std::string& error) {
  if (!entry_.usable()) {
    error = "the calendar's holidays lie outside its file";
    return std::nullopt;
  }
  return entry_.Count(from, to);
}

std::unique_ptr<Calendar> Calendar::FromBytes(std::vector<uint8_t> bytes) {
  if (bytes.size() < cal::kHeaderSize || bytes.size() > cal::kMaxFileSize) return nullptr;
  try {
    return std::unique_ptr<Calendar>(new Calendar(std::move(bytes)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Calendar::Calendar(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  const uint8_t* image = bytes_.data();
  const auto size = static_cast<uint32_t>(bytes_.size());
  // The runs' searches are built once and kept with the image; without them every
  // run is walked in list order, with the same results.
  index_ = cal::BuildImageIndex(image, size);
  for (uint32_t i = 0; i < cal::kEntryCount; ++i) {
    const auto which = static_cast<cal::CalendarIndex>(i);
    const cal::CalendarEntry e = cal::ReadEntry(image, which);
    Entry& entry = entries_[i];
    int flags = 0;
    for (uint8_t f : e.work_day) flags += f != 0;
    entry.has_working_weekday_ = flags > 0;
    entry.consistent_ = e.work_days_per_week == flags;
    entry.usable_ = cal::HolidayRunInside(e, size);
    entry.code_ = StoredCode(bytes_, which);
    entry.moves_ = index_ != nullptr ? &index_->moves[i] : &kNoMoves;
    if (!entry.usable_) continue;
    entry.work_ = index_ != nullptr ? cal::MakeWorkCalendar(image, e, *index_, which)
                                    : cal::MakeWorkCalendar(image, e);
    if (e.holiday_count > 0) {
      int32_t first = INT32_MAX, last = INT32_MIN;
      for (int k = 0; k < e.holiday_count; ++k) {
        const int32_t h = cal::HolidayElement(image, e.first_holiday + static_cast<uint32_t>(k));
        first = std::min(first, h);
        last = std::max(last, h);
      }
      // A forced file's holidays may lie outside the library's days.
      const auto year_of = [](int32_t u) {
        return DateOf(std::clamp(u, kFirstUnits, kLastUnits)).year;
      };
      entry.has_holidays_ = true;
      entry.first_holiday_ = first;
      entry.last_holiday_ = last;
      entry.horizon_first_ = UnitsOf(year_of(first), 1, 1);
      entry.horizon_last_ = UnitsOf(year_of(last), 12, 31);
    }
  }
}

std::vector<cal::Problem> Calendar::Problems(const cal::CheckOptions& options) const {
  return cal::CheckCalendarFile(bytes_, options);
}

std::vector<cal::Problem> Calendar::ProblemsForUse(cal::CalendarIndex index) const {
  return cal::ProblemsForUse(bytes_, index);
}

}  // namespace tallycal::engine
