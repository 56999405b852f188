/*
 * Builds the file in a single growing byte vector: the header is laid down first with blank codes
 * and zeros, then each calendar fills its entry in place while its holidays are appended behind
 * the header.
 */
#include "calendar/file_writer.h"

#include <algorithm>

#include "calendar/file_format.h"

namespace tallycal::calendar {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> EncodeCalendarFile(std::span<const CalendarContent> calendars) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    std::fill_n(out.begin() + kEntrySize * i, kCodeLength, ' ');
  }
  uint32_t next = 1;
  for (size_t i = 0; i < calendars.size() && i < kEntryCount; ++i) {
    const CalendarContent& c = calendars[i];
    const size_t at = kEntrySize * i;
    // Copies over the blanks already there, so a shorter code needs no padding step.
    std::copy_n(c.code.begin(), std::min<size_t>(c.code.size(), kCodeLength), out.begin() + at);
    uint16_t working = 0;
    for (int d = 0; d < 7; ++d) {
      out[at + 14 + d] = c.work_day[d] ? 1 : 0;
      working = static_cast<uint16_t>(working + c.work_day[d]);
    }
    Put16(out, at + 8, working);
    Put16(out, at + 10, static_cast<uint16_t>(c.holidays.size()));
    Put16(out, at + 12, c.holidays.empty() ? 0 : static_cast<uint16_t>(next));
    // Moves on by the whole run: calendars with 3 and 2 holidays start at elements 1 and 4.
    next += static_cast<uint32_t>(c.holidays.size());
    for (int32_t h : c.holidays) {
      const auto u = static_cast<uint32_t>(h);
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
  }
  return out;
}

}  // namespace tallycal::calendar
