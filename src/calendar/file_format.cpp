#include "calendar/file_format.h"

namespace tallycal::calendar {

CalendarEntry ReadEntry(const uint8_t* image, CalendarIndex index) {
  const uint8_t* p = image + kEntrySize * index;
  CalendarEntry e;
  std::memcpy(e.code.bytes, p, kCodeLength);
  e.work_days_per_week = ReadU16(p + 8);
  e.holiday_count = static_cast<int16_t>(ReadU16(p + 10));
  e.first_holiday = ReadU16(p + 12);
  std::memcpy(e.work_day, p + 14, 7);
  e.reserved = p[21];
  return e;
}

bool HolidayRunInside(const CalendarEntry& entry, uint32_t size) {
  if (entry.holiday_count <= 0) return true;
  if (entry.first_holiday < 1) return false;
  const uint32_t last = uint32_t{entry.first_holiday} + uint32_t(entry.holiday_count) - 1;
  return last <= HolidayElementCount(size);
}

void PadCalendarCode(const char* source, CalendarCode& code) {
  std::memset(code.bytes, ' ', kCodeLength);
  for (int i = 0; i < kCodeLength && source[i] != '\0'; ++i) code.bytes[i] = source[i];
}

bool LookupCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index) {
  index = 0;
  // A file with one calendar keeps it in entry 0 and starts entry 1's code with a
  // blank; an empty (all-blank) request also means "the first calendar".
  if (code.bytes[0] == ' ' || image[kEntrySize] == ' ') return true;
  for (CalendarIndex i = 0; i < kEntryCount; ++i) {
    if (std::memcmp(image + kEntrySize * i, code.bytes, kCodeLength) == 0) {
      index = i;
      return true;
    }
  }
  return false;
}

void UpperCodeInPlace(char* code) {
  for (char* p = code; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 0x20);
  }
}

bool IsUnusedEntry(const uint8_t* entry) {
  for (int b = 0; b < kCodeLength; ++b) {
    if (entry[b] != ' ') return false;
  }
  for (uint32_t b = kCodeLength; b < kEntrySize; ++b) {
    if (entry[b] != 0) return false;
  }
  return true;
}

}  // namespace tallycal::calendar
