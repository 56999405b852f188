// The calendar file encoder, byte by byte against the layout of the format.
#include "calendar/file_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/file_format.h"

namespace tallycal::calendar {
namespace {

// An entry as its 22 bytes read: code, WorkDaysPerWeek, HolidayCount,
// FirstHoliday, the seven WorkDay flags, Reserved.
struct EntryBytes {
  std::string code;
  uint16_t work_days_per_week;
  uint16_t holiday_count;
  uint16_t first_holiday;
  std::string flags;  // '1' or '0' per weekday, Sunday first
};

constexpr std::array<bool, 7> kMondayToFriday = {false, true, true, true, true, true, false};

// Reads entry `i` at fixed offsets and joins each two-byte number low byte first, so a field that
// moves or changes byte order in the encoder fails here. Nothing checks `i` against the size of
// the file, so assert the size before calling.
void ExpectEntry(const std::vector<uint8_t>& file, int i, const EntryBytes& want) {
  SCOPED_TRACE(i);
  const uint8_t* p = file.data() + kEntrySize * i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), kCodeLength), want.code);
  EXPECT_EQ(p[8] | p[9] << 8, want.work_days_per_week);
  EXPECT_EQ(p[10] | p[11] << 8, want.holiday_count);
  EXPECT_EQ(p[12] | p[13] << 8, want.first_holiday);
  std::string flags;
  // A flag byte other than 0 or 1 turns into some other character and fails the comparison below.
  for (int d = 0; d < 7; ++d) flags += static_cast<char>('0' + p[14 + d]);
  EXPECT_EQ(flags, want.flags);
  EXPECT_EQ(p[21], 0) << "Reserved";
}

// FirstHoliday counts from 1 over the one shared list: STD fills elements 1 to 3, so LONGERTHAN8
// starts at 4, while NONE has no run and gets 0. WorkDaysPerWeek comes out as the number of true
// flags, and codes are padded with blanks or cut to eight characters.
TEST(CalendarFileWriter, LaysOutEntriesThenTheRunsInCalendarOrder) {
  const CalendarContent contents[] = {
      {.code = "STD", .work_day = kMondayToFriday, .holidays = {12524, -1, 0x01020304}},
      {.code = "NONE", .work_day = {true, false, false, false, false, false, true}, .holidays = {}},
      {.code = "LONGERTHAN8",
       .work_day = {true, true, true, true, true, true, true},
       .holidays = {40342}},
  };
  const std::vector<uint8_t> file = EncodeCalendarFile(contents);
  ASSERT_EQ(file.size(), kHeaderSize + 4 * 4);
  ExpectEntry(file, 0, {"STD     ", 5, 3, 1, "0111110"});
  ExpectEntry(file, 1, {"NONE    ", 2, 0, 0, "1000001"});
  ExpectEntry(file, 2, {"LONGERTH", 7, 1, 4, "1111111"});
  for (int i = 3; i < 8; ++i) ExpectEntry(file, i, {"        ", 0, 0, 0, "0000000"});
  // The holidays as given, little-endian, one run after another.
  const std::vector<uint8_t> list(file.begin() + kHeaderSize, file.end());
  // 12524 is 0x30EC, hence EC 30 00 00; -1 is four FF bytes; 40342 is 0x9D96.
  EXPECT_EQ(list, (std::vector<uint8_t>{0xEC, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0x96,
                                        0x9D, 0, 0}));
}

TEST(CalendarFileWriter, WritesAtMostEightCalendarsAndAllEightEntriesAlways) {
  // Without calendars the header is still complete: zeros throughout, except for the eight blanks
  // of each code.
  EXPECT_EQ(EncodeCalendarFile({}), [] {
    std::vector<uint8_t> empty(kHeaderSize, 0);
    for (uint32_t i = 0; i < kEntryCount; ++i) std::fill_n(empty.begin() + kEntrySize * i, 8, ' ');
    return empty;
  }());
  std::vector<CalendarContent> nine;
  for (int i = 0; i < 9; ++i) {
    nine.push_back({.code = std::string(1, static_cast<char>('A' + i)),
                    .work_day = kMondayToFriday,
                    .holidays = {i}});
  }
  const std::vector<uint8_t> file = EncodeCalendarFile(nine);
  // The ninth calendar, I, loses its holiday as well as its entry, so the list holds eight
  // elements and not nine.
  ASSERT_EQ(file.size(), kHeaderSize + 4 * 8);
  ExpectEntry(file, 7, {"H       ", 5, 1, 8, "0111110"});
  // Element numbers start at 1 like FirstHoliday, so element 8 is the single holiday of H, whose
  // value is 7.
  EXPECT_EQ(HolidayElement(file.data(), 8), 7);
}

}  // namespace
}  // namespace tallycal::calendar
