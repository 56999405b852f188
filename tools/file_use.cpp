#include "file_use.h"

#include <algorithm>

#include "calendar/file_check.h"
#include "calendar/file_format.h"

namespace tallycal::tool {

std::vector<Problem> CheckBytesForUse(std::span<const uint8_t> bytes, const std::string& code,
                                      bool force) {
  if (force) return {};
  if (bytes.size() < calendar::kHeaderSize) return calendar::ProblemsForUse(bytes, 0);
  // The calendar that the library would select for the code: the exports'
  // upper-casing and padding, then the lookup. An unknown code is no use at all
  // (the caller reports it with the file's codes).
  std::string upper = code.substr(0, std::min<size_t>(code.size(), calendar::kCodeLength));
  calendar::UpperCodeInPlace(upper.data());
  calendar::CalendarCode padded;
  calendar::PadCalendarCode(upper.c_str(), padded);
  calendar::CalendarIndex index = 0;
  if (!calendar::LookupCalendar(bytes.data(), padded, index)) return {};
  return calendar::ProblemsForUse(bytes, index);
}

}  // namespace tallycal::tool
