/*
 * Builds the image in one buffer: the entry table comes first at full size, then each calendar
 * fills its entry and appends its holidays behind the table.
 */
#include "calendar/file_writer.h"

#include <algorithm>

#include "calendar/file_format.h"

namespace tallycal::calendar {

std::vector<uint8_t> EncodeCalendarFile(std::span<const CalendarContent> calendars) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    std::fill_n(out.begin() + kEntrySize * i, kCodeLength, ' ');
  }
  uint32_t next = 1;
  for (size_t i = 0; i < calendars.size() && i < kEntryCount; ++i) {
    const CalendarContent& c = calendars[i];
    uint8_t* entry = out.data() + kEntrySize * i;
    std::copy_n(c.code.begin(), std::min<size_t>(c.code.size(), kCodeLength), entry + kCodeOffset);
    uint16_t working = 0;
    for (int d = 0; d < 7; ++d) {
      entry[kWorkDayOffset + d] = c.work_day[d] ? 1 : 0;
      working = static_cast<uint16_t>(working + c.work_day[d]);
    }
    WriteU16(entry + kWorkDaysPerWeekOffset, working);
    WriteU16(entry + kHolidayCountOffset, static_cast<uint16_t>(c.holidays.size()));
    // With runs of 3, 0 and 2 holidays, the entries get 1, 0 and 4.
    WriteU16(entry + kFirstHolidayOffset, c.holidays.empty() ? 0 : static_cast<uint16_t>(next));
    next += static_cast<uint32_t>(c.holidays.size());
    // Appending may reallocate the buffer and leave entry dangling, so the entry's fields are all
    // written before this loop.
    for (int32_t h : c.holidays) {
      // Low byte first; -32766 becomes 02 80 FF FF.
      const auto u = static_cast<uint32_t>(h);
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
  }
  return out;
}

}  // namespace tallycal::calendar
