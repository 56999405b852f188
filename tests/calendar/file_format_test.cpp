// The calendar file's decoding: code padding, lookup, holiday runs.
#include "calendar/file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/calendar_builder.h"

namespace tallycal::calendar {
namespace {

using testing::BuildCalendarFile;

CalendarCode Code(const char* text) {
  CalendarCode c;
  PadCalendarCode(text, c);
  return c;
}

// A short code is filled with blanks to eight characters and a longer one is cut to eight. Letter
// case is kept.
TEST(CalendarFileFormat, PadCalendarCode) {
  struct Case {
    const char* source;
    const char* padded;
  } cases[] = {{"", "        "},
               {"STD", "STD     "},
               {"ABCDEFGH", "ABCDEFGH"},
               {"ABCDEFGHIJ", "ABCDEFGH"},
               {"std", "std     "}};
  // The length is given so that all eight bytes are compared, trailing blanks included.
  for (const Case& c : cases) EXPECT_EQ(std::string(Code(c.source).bytes, 8), c.padded);
}

TEST(CalendarFileFormat, LookupRules) {
  const auto two = BuildCalendarFile({{.code = "STD"}, {.code = "SAT"}, {.code = "STD"}});
  const auto one = BuildCalendarFile({{.code = "ONLY"}});
  struct Case {
    const std::vector<uint8_t>* image;
    const char* code;
    bool found;
    int index;
  } cases[] = {
      {&two, "STD", true, 0},  {&two, "SAT", true, 1},       {&two, "", true, 0},
      {&two, " SAT", true, 0},  // a code beginning with a blank means the first calendar
      {&two, "sat", false, 0},  // letter case matters here; the entry points upper-case first
      {&two, "XYZ", false, 0}, {&two, "SATURDAY", false, 0}, {&one, "ANYTHING", true, 0},
      {&one, "ONLY", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // No row expects 9, so a 0 after a failed lookup shows that the index was written.
    CalendarIndex index = 9;
    EXPECT_EQ(LookupCalendar(c.image->data(), Code(c.code), index), c.found);
    EXPECT_EQ(index, c.index);
  }
}

// Elements are numbered from 1, so a run ends at first + count - 1: three from element 2 end at 4
// and fit in four elements, three from element 3 end at 5 and do not. With a count of zero or less
// there is no run, and the first element is not checked.
TEST(CalendarFileFormat, HolidayRunMustLieInsideTheImage) {
  struct Case {
    int16_t count;
    uint16_t first;
    uint32_t elements;  // whole elements in the image
    bool inside;
  } cases[] = {
      {0, 0, 0, true},          {-5, 0, 0, true},        {1, 0, 1, false}, {1, 1, 1, true},
      {2, 1, 1, false},         {3, 2, 4, true},         {3, 3, 4, false}, {2, 65535, 16339, false},
      {32767, 1, 16339, false}, {16339, 1, 16339, true},
  };
  for (const Case& c : cases) {
    CalendarEntry e{};
    e.holiday_count = c.count;
    // The three extra bytes are one short of another element and must not be counted as one.
    e.first_holiday = c.first;
    EXPECT_EQ(HolidayRunInside(e, kHeaderSize + 4 * c.elements + 3), c.inside)
        << c.count << " from " << c.first;
  }
}

}  // namespace
}  // namespace tallycal::calendar
