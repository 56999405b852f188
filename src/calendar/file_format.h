// The calendar file, which is also the calendar image in memory: the file is
// loaded byte for byte and read in place. Multi-byte fields are little-endian.
//
//   offset 0    8 CalendarEntry records of 22 bytes; entry i at 22 * i
//   offset 176  HolidayList: signed 32-bit DayUnits; element k (1-based) at 172 + 4k
//
// CalendarEntry:
//   0  Code[8]           upper case, blank-padded, no terminator
//   8  WorkDaysPerWeek   uint16: working days in a whole week
//   10 HolidayCount      int16: this calendar's holidays; 0 or less means none
//   12 FirstHoliday      uint16: 1-based HolidayList index of its first holiday
//   14 WorkDay[7]        Sunday..Saturday; 0 = not a working weekday
//   21 Reserved          never read
//
// The producer of a file is trusted for its content, but nothing here reads
// outside the image: a holiday run is checked against the image size before use.
//
// Pure decoding: no platform, no report, no library-wide state.
#ifndef TALLYCAL_CALENDAR_FILE_FORMAT_H
#define TALLYCAL_CALENDAR_FILE_FORMAT_H

#include <cstdint>
#include <cstring>

namespace tallycal::calendar {

inline constexpr uint32_t kEntrySize = 22;
inline constexpr uint32_t kEntryCount = 8;
inline constexpr uint32_t kHeaderSize = kEntrySize * kEntryCount;           // 176
inline constexpr uint32_t kMaxFileSize = 65535;                             // one 16-bit read
inline constexpr uint32_t kMaxHolidays = (kMaxFileSize - kHeaderSize) / 4;  // 16339
inline constexpr int kCodeLength = 8;

// The fields' offsets inside a CalendarEntry, as in the table above.
inline constexpr uint32_t kCodeOffset = 0;
inline constexpr uint32_t kWorkDaysPerWeekOffset = 8;
inline constexpr uint32_t kHolidayCountOffset = 10;
inline constexpr uint32_t kFirstHolidayOffset = 12;
inline constexpr uint32_t kWorkDayOffset = 14;
inline constexpr uint32_t kReservedOffset = 21;
static_assert(kCodeOffset + kCodeLength == kWorkDaysPerWeekOffset);
static_assert(kWorkDayOffset + 7 == kReservedOffset && kReservedOffset + 1 == kEntrySize);

// A calendar's code: 8 bytes, blank-padded, no length and no terminator.
struct CalendarCode {
  char bytes[kCodeLength];
  friend bool operator==(const CalendarCode& a, const CalendarCode& b) {
    return std::memcmp(a.bytes, b.bytes, kCodeLength) == 0;
  }
};

using CalendarIndex = uint8_t;  // [0, 7]

inline uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// One entry's fields, decoded from the image.
struct CalendarEntry {
  CalendarCode code;
  uint16_t work_days_per_week;
  int16_t holiday_count;
  uint16_t first_holiday;
  uint8_t work_day[7];
  uint8_t reserved;
};

// Decodes entry `index` of an image of at least kHeaderSize bytes.
inline CalendarEntry ReadEntry(const uint8_t* image, CalendarIndex index) {
  const uint8_t* p = image + kEntrySize * index;
  CalendarEntry e;
  std::memcpy(e.code.bytes, p + kCodeOffset, kCodeLength);
  e.work_days_per_week = ReadU16(p + kWorkDaysPerWeekOffset);
  e.holiday_count = static_cast<int16_t>(ReadU16(p + kHolidayCountOffset));
  e.first_holiday = ReadU16(p + kFirstHolidayOffset);
  std::memcpy(e.work_day, p + kWorkDayOffset, 7);
  e.reserved = p[kReservedOffset];
  return e;
}

// HolidayList element k (1-based) of the image.
inline int32_t HolidayElement(const uint8_t* image, uint32_t k) {
  return ReadI32(image + kHeaderSize + 4 * (k - 1));
}

// Number of whole 4-byte HolidayList elements in an image of `size` bytes.
constexpr uint32_t HolidayElementCount(uint32_t size) {
  return size < kHeaderSize ? 0 : (size - kHeaderSize) / 4;
}

// True when the entry's holidays (if any) all lie inside an image of `size`
// bytes. The end is computed in 32 bits: FirstHoliday 65535 with HolidayCount 2
// does not wrap to a small index.
inline bool HolidayRunInside(const CalendarEntry& entry, uint32_t size) {
  if (entry.holiday_count <= 0) return true;
  if (entry.first_holiday < 1) return false;
  const uint32_t last = uint32_t{entry.first_holiday} + uint32_t(entry.holiday_count) - 1;
  return last <= HolidayElementCount(size);
}

// The first 8 bytes of `source` up to its zero byte, blank-padded. No case change.
inline void PadCalendarCode(const char* source, CalendarCode& code) {
  std::memset(code.bytes, ' ', kCodeLength);
  for (int i = 0; i < kCodeLength && source[i] != '\0'; ++i) code.bytes[i] = source[i];
}

// Selects the calendar for `code` without reporting anything: entry 0 when the
// code or entry 1's code begins with a blank (a single-calendar file); otherwise
// the first entry whose code equals it in all 8 bytes. False, index 0, when none.
inline bool LookupCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index) {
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

// The working-day entry points' in-place upper-casing of a zero-terminated code:
// each byte from a to z becomes its capital (0x20 subtracted); only the bytes that
// change are written, so an upper-case code in read-only memory is safe.
inline void UpperCodeInPlace(char* code) {
  for (char* p = code; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 0x20);
  }
}

// True for an entry that no calendar uses: a blank code and every other byte 0.
// `entry` points at its kEntrySize bytes.
bool IsUnusedEntry(const uint8_t* entry);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_FILE_FORMAT_H
