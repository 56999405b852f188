#include "file_use.h"

#include <algorithm>

#include "calendar/file_check.h"
#include "calendar/file_format.h"

namespace tallycal::tool {

bool SelectRequested(std::span<const uint8_t> bytes, std::string_view code,
                     calendar::CalendarIndex& index) {
  index = 0;
  if (bytes.size() < calendar::kHeaderSize || code.size() > calendar::kCodeLength) return false;
  char upper[calendar::kCodeLength + 1] = {};
  std::copy(code.begin(), code.end(), upper);
  calendar::UpperCodeInPlace(upper);
  calendar::CalendarCode padded;
  calendar::PadCalendarCode(upper, padded);
  if (!calendar::LookupCalendar(bytes.data(), padded, index)) return false;
  // In a file of one calendar the lookup took entry 0 for any code; elsewhere the
  // entry's code equals the request's.
  const char* stored = reinterpret_cast<const char*>(bytes.data() + calendar::kEntrySize * index);
  const auto blank = [](const char* c) {
    return std::all_of(c, c + calendar::kCodeLength, [](char b) { return b == ' '; });
  };
  return padded.bytes[0] == ' ' || blank(stored) ||
         std::equal(padded.bytes, padded.bytes + calendar::kCodeLength, stored);
}

std::vector<Problem> CheckBytesForUse(std::span<const uint8_t> bytes, const std::string& code,
                                      bool force) {
  if (force) return {};
  if (bytes.size() < calendar::kHeaderSize) return calendar::ProblemsForUse(bytes, 0);
  // The calendar that the request uses. An unknown code is no use at all (the
  // caller reports it with the file's codes).
  calendar::CalendarIndex index = 0;
  if (!SelectRequested(bytes, code, index)) return {};
  return calendar::ProblemsForUse(bytes, index);
}

}  // namespace tallycal::tool
