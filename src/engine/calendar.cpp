#include "engine/calendar.h"

#include <algorithm>
#include <new>

#include "calendar/fast_move.h"
#include "dates/day_units.h"
#include "engine/calendar_file.h"
#include "engine/gregorian.h"

namespace tallycal::engine {

namespace cal = tallycal::calendar;

namespace {

// The moves' tables of an entry without an index: unbuilt, so the moves step.
const cal::MoveLevels kNoMoves{};

}  // namespace

void Entry::BuildCountTables() {
  for (int wd = 0; wd < 7; ++wd) {
    for (int rest = 1; rest < 7; ++rest) {
      partial_[wd][rest] = partial_[wd][rest - 1] + (work_.work_day[(wd + rest - 1) % 7] != 0);
    }
  }
  if (!work_.ascending) return;
  const int32_t total = work_.holiday_count;
  below_.assign(1, 0);
  if (total > 0) {
    below_first_ = work_.Holiday(0);
    const int64_t span = int64_t{work_.Holiday(total - 1)} - below_first_ + 1;
    constexpr int64_t kMaxTable = int64_t{1} << 22;  // 16 MB
    if (span > kMaxTable) return;
    below_.assign(static_cast<size_t>(span) + 1, 0);  // the last entry: all holidays
    int32_t k = 0;
    for (int64_t i = 0; i <= span; ++i) {
      while (k < total && work_.Holiday(k) < below_first_ + i) ++k;
      below_[static_cast<size_t>(i)] = k;
    }
  }
  tabled_ = true;
}

int32_t Entry::Below(int32_t day) const {
  const int64_t i =
      std::clamp<int64_t>(int64_t{day} - below_first_, 0, static_cast<int64_t>(below_.size()) - 1);
  return below_[static_cast<size_t>(i)];
}

int64_t Entry::MakeUpDaysIn(int32_t lo, int32_t hi) const {
  return std::lower_bound(make_up_.begin(), make_up_.end(), hi) -
         std::lower_bound(make_up_.begin(), make_up_.end(), lo);
}

int64_t Entry::Count(int32_t from, int32_t to) const {
  // The count of the file's calendar, and each make-up day once.
  if (!make_up_.empty()) {
    return FileCount(from, to) + (from <= to ? MakeUpDaysIn(from, to) : -MakeUpDaysIn(to, from));
  }
  return FileCount(from, to);
}

int64_t Entry::FileCount(int32_t from, int32_t to) const {
  if (!tabled_) return cal::CountWorkDaysExact(work_, from, to);
  // Without branches on the order of the two days (random inputs mispredict them).
  const bool negate = from > to;
  const int32_t lo = std::min(from, to), hi = std::max(from, to);
  const int64_t span = int64_t{hi} - lo;
  const int64_t total = partial_[dates::WeekdayOf(lo)][span % 7] +
                        int64_t{work_.work_days_per_week} * (span / 7) - (Below(hi) - Below(lo));
  return (1 - 2 * int64_t{negate}) * total;
}

bool Entry::IsWorkingDay(int32_t day) const {
  return cal::IsWorkingDay(work_, day) ||
         (!make_up_.empty() && std::binary_search(make_up_.begin(), make_up_.end(), day));
}

bool Entry::MoveWithMakeUpDays(int32_t day, int count, bool forward, int32_t& result) const {
  if (count < 0) {
    count = -count;
    forward = !forward;
  }
  if (!has_working_weekday_ || day < dates::kFirstDay || day > dates::kLastDay) return false;
  // A source's calendar holds no holiday on a rest day (the rest-day policy, and
  // make-up days refuse "keep"), so the count rises by one on each working day
  // and by nothing on any other: the searches below find the day where it
  // reaches the number asked for.
  if (forward) {
    // The first x from `day` on with count + 1 working days in [day, x].
    const int64_t need = int64_t{count} + 1;
    const auto reached = [&](int64_t x) { return Count(day, static_cast<int32_t>(x + 1)) >= need; };
    int64_t lo = day, step = 8 * need, hi = std::min<int64_t>(day + step, dates::kLastDay);
    while (!reached(hi)) {
      if (hi == dates::kLastDay) return false;
      lo = hi + 1;
      step *= 2;
      hi = std::min<int64_t>(hi + step, dates::kLastDay);
    }
    while (lo < hi) {  // reached(hi), and not reached below lo
      const int64_t mid = lo + (hi - lo) / 2;
      if (reached(mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    result = static_cast<int32_t>(hi);
    return true;
  }
  // Back: the last x with `need` working days in [x, end), `day` itself counted
  // only for count 0 (the roll back onto a working day).
  const int64_t end = count == 0 ? int64_t{day} + 1 : day;
  const int64_t need = std::max(count, 1);
  const auto reached = [&](int64_t x) {
    return Count(static_cast<int32_t>(x), static_cast<int32_t>(end)) >= need;
  };
  int64_t hi = end - 1, step = 8 * need, lo = std::max<int64_t>(end - step, dates::kFirstDay);
  while (!reached(lo)) {
    if (lo == dates::kFirstDay) return false;
    hi = lo - 1;
    step *= 2;
    lo = std::max<int64_t>(lo - step, dates::kFirstDay);
  }
  while (lo < hi) {  // reached(lo), and not reached above hi
    const int64_t mid = hi - (hi - lo) / 2;
    if (reached(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  result = static_cast<int32_t>(lo);
  return true;
}

bool Entry::Move(int32_t day, int count, bool forward, int32_t& result) const {
  if (count < -32767 || count > 32767) return false;
  if (!make_up_.empty()) return MoveWithMakeUpDays(day, count, forward, result);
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

std::unique_ptr<Calendar> Calendar::FromBytes(
    std::vector<uint8_t> bytes,
    const std::array<std::vector<int32_t>, cal::kEntryCount>& make_up_days) {
  std::unique_ptr<Calendar> made = FromBytes(std::move(bytes));
  if (made == nullptr) return made;
  for (size_t i = 0; i < cal::kEntryCount; ++i) {
    Entry& entry = made->entries_[i];
    if (!entry.usable_) continue;
    for (const int32_t day : make_up_days[i]) {
      if (entry.work_.IsWorkingWeekday(day) || entry.Count(day, day + 1) != 0) continue;
      if (!entry.make_up_.empty() && entry.make_up_.back() >= day) continue;
      entry.make_up_.push_back(day);
    }
  }
  return made;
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
    const EntryInfo info = ReadEntryInfo(bytes_, which);
    entry.code_ = info.code;
    entry.moves_ = index_ != nullptr ? &index_->moves[i] : &kNoMoves;
    if (!entry.usable_) continue;
    entry.work_ = index_ != nullptr ? cal::MakeWorkCalendar(image, e, *index_, which)
                                    : cal::MakeWorkCalendar(image, e);
    entry.BuildCountTables();
    if (info.holidays) {
      // A forced file's holidays may lie outside the library's days.
      const auto year_of = [](int32_t u) {
        return DateOf(std::clamp(u, kFirstUnits, kLastUnits)).year;
      };
      entry.has_holidays_ = true;
      entry.first_holiday_ = info.holidays->first;
      entry.last_holiday_ = info.holidays->last;
      entry.horizon_first_ = UnitsOf(year_of(info.holidays->first), 1, 1);
      entry.horizon_last_ = UnitsOf(year_of(info.holidays->last), 12, 31);
    }
  }
}

SourceCalendar Calendar::FromSource(std::string_view text, std::string_view file_name,
                                    const source::SourceLoader& load,
                                    const source::ShippedLoader& shipped) {
  SourceCalendar out;
  source::CompiledSource compiled = source::CompileCalendarSource(text, file_name, load, shipped);
  for (const source::SourceError& e : compiled.errors) out.errors.push_back(FormatError(e));
  for (const source::SourceError& w : compiled.warnings) out.warnings.push_back(FormatError(w));
  for (const source::LeftOutHolidays& l : compiled.left_out) {
    out.warnings.push_back(std::string(file_name) + ": " + source::FormatLeftOut(l));
  }
  if (!out.errors.empty()) return out;
  if (compiled.file.size() < cal::kHeaderSize || compiled.file.size() > cal::kMaxFileSize) {
    out.errors.push_back(std::string(file_name) + ": the calendars make no calendar file (" +
                         std::to_string(compiled.file.size()) + " bytes)");
    return out;
  }
  out.calendar = FromBytes(std::move(compiled.file));
  if (out.calendar == nullptr) throw std::bad_alloc();
  // The file holds the calendars in the source's order, one entry each.
  for (size_t i = 0; i < compiled.calendars.size() && i < cal::kEntryCount; ++i) {
    source::SourceCalendar& c = compiled.calendars[i];
    Entry& entry = out.calendar->entries_[i];
    entry.make_up_ = std::move(c.make_up_days);
    entry.make_up_names_ = std::move(c.make_up_names);
    entry.holiday_names_ = c.holiday_names;
    entry.name_ = std::move(c.name);
    out.make_up_days = out.make_up_days || !entry.make_up_.empty();
    out.holiday_names[c.code] = std::move(c.holiday_names);
  }
  out.calendar->as_of_ = std::move(compiled.about.as_of);
  AttachHours(*out.calendar, compiled.calendars);
  return out;
}

std::vector<std::string> RefusingProblems(std::span<const uint8_t> bytes) {
  std::vector<std::string> out;
  for (FileProblem& p : CheckFile(bytes)) {
    if (p.refusing) out.push_back(std::move(p.text));
  }
  return out;
}

std::vector<cal::Problem> Calendar::Problems(const cal::CheckOptions& options) const {
  return cal::CheckCalendarFile(bytes_, options);
}

std::vector<cal::Problem> Calendar::ProblemsForUse(cal::CalendarIndex index) const {
  return cal::ProblemsForUse(bytes_, index);
}

}  // namespace tallycal::engine
