#include "engine/calendar_file.h"

#include <algorithm>

#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "engine/select.h"

namespace tallycal::engine {

namespace cal = tallycal::calendar;

static_assert(kEntryCount == cal::kEntryCount && kMinFileSize == cal::kHeaderSize &&
              kMaxFileSize == cal::kMaxFileSize);

namespace {

std::vector<FileProblem> Worded(const std::vector<cal::Problem>& problems) {
  std::vector<FileProblem> out;
  out.reserve(problems.size());
  for (const cal::Problem& p : problems) {
    out.push_back({cal::FormatProblem(p), cal::IsRefusing(p), cal::FormatProblemWithSeverity(p)});
  }
  return out;
}

}  // namespace

EntryInfo ReadEntryInfo(std::span<const uint8_t> bytes, uint8_t index) {
  EntryInfo info;
  const cal::CalendarEntry e = cal::ReadEntry(bytes.data(), index);
  info.in_use = !cal::IsUnusedEntry(bytes.data() + cal::kEntrySize * index);
  info.code = StoredCode(bytes, index);
  info.holiday_count = e.holiday_count;
  const auto size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), cal::kMaxFileSize));
  if (e.holiday_count <= 0 || !cal::HolidayRunInside(e, size)) return info;
  HolidayRange range{INT32_MAX, INT32_MIN};
  for (int k = 0; k < e.holiday_count; ++k) {
    const int32_t h = cal::HolidayElement(bytes.data(), e.first_holiday + static_cast<uint32_t>(k));
    range.first = std::min(range.first, h);
    range.last = std::max(range.last, h);
  }
  info.holidays = range;
  return info;
}

std::vector<FileProblem> CheckFile(std::span<const uint8_t> bytes,
                                   bool rest_day_holidays_are_notes) {
  cal::CheckOptions options;
  options.rest_day_holidays_are_notes = rest_day_holidays_are_notes;
  return Worded(cal::CheckCalendarFile(bytes, options));
}

std::vector<FileProblem> ProblemsForCode(std::span<const uint8_t> bytes, std::string_view code) {
  if (bytes.size() < cal::kHeaderSize) return Worded(cal::ProblemsForUse(bytes, 0));
  const Selection selected = Select(bytes, code);
  if (selected.outcome != SelectOutcome::kSelected) return {};
  return Worded(cal::ProblemsForUse(bytes, selected.index));
}

}  // namespace tallycal::engine
