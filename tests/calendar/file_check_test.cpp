// The calendar file checker: each broken constraint of the format, named.
#include "calendar/file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dates/sql_date.h"
#include "support/calendar_builder.h"

namespace tallycal::calendar {
namespace {

using testing::BuildCalendarFile;

// Gives the day number the expected texts are written in: 2024-01-01 is 12524 and 2024-02-01, 31
// days later, is 12555. A date that does not parse is recorded as a failure.
int32_t Day(const char* sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

// Keeps the checker's order. The test compares whole lists, so an additional problem or a changed
// order fails just as a missing one does.
std::vector<std::string> Problems(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  for (const Problem& p : CheckCalendarFile(bytes)) out.push_back(FormatProblem(p));
  return out;
}

TEST(CalendarFileCheck, NamesEachBrokenConstraint) {
  const int32_t a = Day("2024-01-01"), b = Day("2024-02-01");
  // One byte over the limit, with a valid header copied to the front so that the size is the only
  // problem reported. The zeros after the 176 header bytes make 16340 whole elements, so no
  // partial element is reported either.
  std::vector<uint8_t> big(65536, 0);
  std::copy_n(BuildCalendarFile({{.code = "A"}, {.code = "B"}}).begin(), 176, big.begin());
  std::vector<uint8_t> ragged = BuildCalendarFile({{.code = "A", .holidays = {a}}});
  // 176 header bytes and one holiday of 4 bytes make 180; this byte makes 181 and starts an
  // element that is never completed.
  ragged.push_back(0);
  // Each row holds a file and the full list of its problems. One defect can give two: a blank code
  // in entry 1 is reported there, and again at entry 2, which it makes unreachable. The code with
  // a zero byte is built with an explicit length, since a plain literal would end at that byte.
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> problems;
  } cases[] = {
      {std::vector<uint8_t>(175, ' '),
       {"file size = 175: shorter than the 176 bytes of the eight entries"}},
      {big, {"file size = 65536: longer than 65535 bytes"}},
      {ragged, {"file size = 181: the holiday list ends in a partial element"}},
      {BuildCalendarFile({{.code = "Ab"}, {.code = "B"}}),
       {"entry 0 Code = \"Ab      \": a lower-case letter: the upper-cased request can never "
        "match"}},
      {BuildCalendarFile({{.code = "A B"}, {.code = "B"}}),
       {"entry 0 Code = \"A B     \": a character after a blank: the code is not blank-padded"}},
      {BuildCalendarFile({{.code = std::string("A\0", 2)}, {.code = "B"}}),
       {"entry 0 Code = \"A\\x00      \": a byte outside printable ASCII"}},
      {BuildCalendarFile({{.code = "A"}, {.code = "A"}}),
       {"entry 1 Code = \"A       \": duplicate code: an earlier entry is always selected"}},
      {BuildCalendarFile({{.code = "A"}, {.code = ""}, {.code = "C"}}),
       {"entry 1 Code = \"        \": begins with a blank (a single-calendar file) but the entry "
        "is in use",
        "entry 2 Code = \"C       \": entry 1's code begins with a blank (a single-calendar "
        "file), so this entry can never be selected"}},
      {BuildCalendarFile({{.code = "A", .work_days_per_week = 7}}),
       {"entry 0 WorkDaysPerWeek = 7: the WorkDay flags -MTWTF- hold 5 working days"}},
      {BuildCalendarFile({{.code = "A", .holidays = {a}, .first_holiday = 0}}),
       {"entry 0 FirstHoliday = 0: must be at least 1 when HolidayCount is 1"}},
      {BuildCalendarFile({{.code = "A", .holidays = {a}, .holiday_count = 2}}),
       {"entry 0 HolidayCount = 2: the run from element 1 ends past the file's 1 elements"}},
      {BuildCalendarFile({{.code = "A", .holidays = {b, a}}}),
       {"entry 0 HolidayList[2] = 12524 (2024-01-01): is below the element before it, 12555: "
        "holidays must be ascending and unique"}},
      {BuildCalendarFile({{.code = "A", .holidays = {a, a}}}),
       {"entry 0 HolidayList[2] = 12524 (2024-01-01): repeats the element before it, 12524: "
        "holidays must be ascending and unique"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Problems(c.bytes), c.problems);
}

}  // namespace
}  // namespace tallycal::calendar
