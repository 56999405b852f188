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

// Parses with the same SQL date reader the library offers, so expected unit numbers in the tables
// follow from readable dates: "2024-01-01" gives 12524. A bad literal fails a non-fatal EXPECT
// that names the text, and the test runs on with whatever the parser left in `u`, 0 if it wrote
// nothing.
int32_t Day(const char* sql) {
  dates::DayUnits u = 0;
  EXPECT_TRUE(dates::ParseSqlDate(text::ShortText::Of(sql), u)) << sql;
  return u;
}

// Keeps the checker's own order and drops the severity, so a comparison against a list fails on an
// extra, a missing or a reordered problem as well as on a changed wording.
std::vector<std::string> Problems(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  for (const Problem& p : CheckCalendarFile(bytes)) out.push_back(FormatProblem(p));
  return out;
}

// Each row bends one rule of an otherwise valid file, so the whole expected list shows that the
// breach raises no side reports. The row with a blank code in entry 1 expects two, since it also
// makes entry 2 unreachable.
TEST(CalendarFileCheck, NamesEachBrokenConstraint) {
  // 12524 and 12555, the 31 days of January apart; both numbers appear literally in the messages
  // expected below.
  const int32_t a = Day("2024-01-01"), b = Day("2024-02-01");
  // One byte over the limit of 65535. The tail of 65536 - 176 = 65360 bytes divides by 4, so no
  // partial element is reported next to the size.
  std::vector<uint8_t> big(65536, 0);
  // The temporary file lives until the end of this statement, long enough for the copy of its
  // eight entries of 22 bytes.
  std::copy_n(BuildCalendarFile({{.code = "A"}, {.code = "B"}}).begin(), 176, big.begin());
  std::vector<uint8_t> ragged = BuildCalendarFile({{.code = "A", .holidays = {a}}});
  // 176 bytes of entries, 4 of the one holiday and this stray byte make the 181 of the expected
  // message.
  ragged.push_back(0);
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
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(Problems(c.bytes), c.problems);
}

// Each problem with its severity: "note: " before the ones that leave results
// as they are.
std::vector<std::string> Judged(const std::vector<uint8_t>& bytes, const CheckOptions& options) {
  // Unlike Problems, this shows whether a problem refuses the file: a text without the "note: "
  // prefix is a refusing one. The options matter here because they can turn a refusal into a note.
  std::vector<std::string> out;
  for (const Problem& p : CheckCalendarFile(bytes, options)) {
    out.push_back(FormatProblemWithSeverity(p));
  }
  return out;
}

TEST(CalendarFileCheck, RefusesWhatChangesResultsAndNotesTheRest) {
  // 2021-12-24 is a Friday, 2021-12-25 a Saturday, 2021-12-26 a Sunday.
  const int32_t fri = Day("2021-12-24"), sat = Day("2021-12-25"), sun = Day("2021-12-26");
  std::vector<uint8_t> flags = BuildCalendarFile({{.code = "A"}});
  // The seven WorkDay flags start at byte 14 of an entry with Sunday first, so index 3 is
  // Wednesday. The value 2 still counts as a working day, which keeps the total at 5 and leaves
  // only the note about the flag.
  flags[14 + 3] = 2;  // Wednesday
  std::vector<uint8_t> ragged = BuildCalendarFile({{.code = "A"}});
  ragged.push_back(0);
  // Built by hand on a file without holidays: the dates are appended after the 176 bytes of
  // entries, then entry 0 is pointed at them.
  std::vector<uint8_t> late_rest = BuildCalendarFile({{.code = "A"}});
  for (int k = 0; k < 12; ++k) {  // twelve Saturdays from 2021-12-25
    // Steps of a whole week keep each date a Saturday, a rest day of the default week, and the
    // list ascending and unique as the format demands.
    const int32_t d = sat + 7 * k;
    // Elements are 32-bit little-endian: 11787, which is 2021-12-25, goes in as 0B 2E 00 00.
    for (int b = 0; b < 4; ++b) late_rest.push_back(static_cast<uint8_t>(d >> (8 * b)));
  }
  // Only the low byte of each two-byte field is set, which is enough for values below 256. The
  // count must match the twelve dates appended, and the run starts at element 1 because elements
  // are numbered from 1.
  late_rest[10] = 12;  // HolidayCount
  late_rest[12] = 1;   // FirstHoliday
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> problems;
    // Rows that leave this out get the defaults, under which a holiday on a rest day refuses.
    CheckOptions options{};
  } cases[] = {
      {ragged, {"note: file size = 177: the holiday list ends in a partial element"}},
      {BuildCalendarFile({{.code = "Ab"}, {.code = "B"}}),
       {"note: entry 0 Code = \"Ab      \": a lower-case letter: the upper-cased request can "
        "never match"}},
      {BuildCalendarFile({{.code = "A"}, {.code = "A"}}),
       {"note: entry 1 Code = \"A       \": duplicate code: an earlier entry is always "
        "selected"}},
      {flags,
       {"note: entry 0 WorkDay = Wed 2: flags other than 0 and 1; the arithmetic reads every "
        "non-zero flag as a working day"}},
      {BuildCalendarFile({{.code = "A", .reserved = 9}}),
       {"note: entry 0 Reserved = 9: not 0; it is never read"}},
      {BuildCalendarFile({{.code = "A", .week = "-------"}}),
       {"entry 0 WorkDay = -------: no working weekday: every count is 0 and no move can end"}},
      {BuildCalendarFile({{.code = "A", .week = "-------", .work_days_per_week = 5}}),
       {"entry 0 WorkDay = -------: no working weekday: every count is 0 and no move can end",
        "entry 0 WorkDaysPerWeek = 5: the WorkDay flags ------- hold 0 working days"}},
      {BuildCalendarFile({{.code = "A", .holidays = {fri, sat, sun}}, {.code = "B"}}),
       {"entry 0 HolidayList = 2021-12-25 Sat, 2021-12-26 Sun: 2 holidays of calendar \"A\" on "
        "days it does not work (Sun, Sat), which every count subtracts all the same"}},
      {BuildCalendarFile({{.code = "SIX", .week = "-MTWTFS", .holidays = {fri, sat, sun}}}),
       {"note: entry 0 HolidayList = 2021-12-26 Sun: 1 holiday of calendar \"SIX\" on days it "
        "does not work (Sun), which every count subtracts all the same"},
       {.rest_day_holidays_are_notes = true}},
      // Ten days named, then how many more.
      {late_rest,
       {"entry 0 HolidayList = 2021-12-25 Sat, 2022-01-01 Sat, 2022-01-08 Sat, 2022-01-15 Sat, "
        "2022-01-22 Sat, 2022-01-29 Sat, 2022-02-05 Sat, 2022-02-12 Sat, 2022-02-19 Sat, "
        "2022-02-26 Sat and 2 more: 12 holidays of calendar \"A\" on days it does not work "
        "(Sun, Sat), which every count subtracts all the same"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Judged(c.bytes, c.options), c.problems);
}

// A use is judged by its own entry and by the file size: the faults of entries 1 and 2 do not show
// when entry 0 is asked for, while a file too short or too long is reported whichever entry is
// meant.
TEST(CalendarFileCheck, ProblemsForUseAreThoseOfTheSelectedEntry) {
  const int32_t sat = Day("2021-12-25"), mon = Day("2021-12-27");
  // Entry 0 is fine, entry 1 has a holiday on a Saturday, entry 2 no working weekday.
  const std::vector<uint8_t> mixed =
      BuildCalendarFile({{.code = "A", .holidays = {mon}, .reserved = 1},
                         {.code = "B", .holidays = {sat, mon}},
                         {.code = "C", .week = "-------"}});
  std::vector<uint8_t> unused_first = BuildCalendarFile({{.code = "A"}, {.code = "B"}});
  // Zero the whole entry first, then blank its code; the other order would wipe the blanks again.
  // With the flags and WorkDaysPerWeek both 0 the two agree, so the missing working weekday is the
  // only problem expected.
  std::fill_n(unused_first.begin(), 22, uint8_t{0});
  std::fill_n(unused_first.begin(), 8, uint8_t{' '});
  std::vector<uint8_t> big = BuildCalendarFile({{.code = "A"}});
  big.resize(65536);
  const struct {
    std::vector<uint8_t> bytes;
    CalendarIndex index;
    std::vector<std::string> problems;
    CheckOptions options{};
  } cases[] = {
      {mixed, 0, {}},
      {mixed,
       1,
       {"entry 1 HolidayList = 2021-12-25 Sat: 1 holiday of calendar \"B\" on days it does not "
        "work (Sun, Sat), which every count subtracts all the same"}},
      {mixed, 1, {}, {.rest_day_holidays_are_notes = true}},
      {mixed,
       2,
       {"entry 2 WorkDay = -------: no working weekday: every count is 0 and no move can end"}},
      // A blank request selects the unused entry 0.
      {unused_first,
       0,
       {"entry 0 WorkDay = -------: no working weekday: every count is 0 and no move can end"}},
      {unused_first, 1, {}},
      {std::vector<uint8_t>(100, ' '),
       0,
       {"file size = 100: shorter than the 176 bytes of the eight entries"}},
      {big, 0, {"file size = 65536: longer than 65535 bytes"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const Problem& p : ProblemsForUse(c.bytes, c.index, c.options)) {
      // Notes must not come back from ProblemsForUse: entry 0 of `mixed` has a non-zero Reserved,
      // yet its row expects an empty list.
      EXPECT_TRUE(IsRefusing(p));
      got.push_back(FormatProblem(p));
    }
    EXPECT_EQ(got, c.problems) << "entry " << int{c.index};
  }
}

// The checker lists every problem that a use meets. An unused entry 0 is still
// selected: by a blank request, and by every request of a single-calendar file.
TEST(CalendarFileCheck, ListsWhatTheUseOfAnUnusedEntryZeroMeets) {
  // Takes the bytes by value, so the edit touches its own copy and a freshly built file can be
  // passed straight in.
  const auto unused_first = [](std::vector<uint8_t> bytes) {
    std::fill_n(bytes.begin(), 22, uint8_t{0});
    std::fill_n(bytes.begin(), 8, uint8_t{' '});
    return bytes;
  };
  // Carries no prefix because it refuses, so the same text matches both Judged and the plain
  // FormatProblem used in the loop below.
  const std::string no_weekday =
      "entry 0 WorkDay = -------: no working weekday: every count is 0 and no move can end";
  const std::string unused_note =
      "note: entry 0 Code = \"        \": entry 0 is unused while entry 1 is in use";
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> problems;
  } cases[] = {
      {unused_first(BuildCalendarFile({{.code = "A"}, {.code = "B"}})), {no_weekday, unused_note}},
      // Entry 1 in use behind a blank code, so every code selects entry 0.
      {unused_first(BuildCalendarFile({{.code = "A"}, {.code = ""}})),
       {no_weekday,
        "note: entry 1 Code = \"        \": begins with a blank (a single-calendar file) but the "
        "entry is in use",
        unused_note}},
      {unused_first(BuildCalendarFile({{.code = "A"}})), {no_weekday}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Judged(c.bytes, {}), c.problems);
    // The empty request is padded to a blank code; "A" and "B" cover a code that is present, one
    // that is absent, and a single-calendar file where both lead to entry 0.
    for (const char* request : {"", "A", "B"}) {
      CalendarCode code;
      PadCalendarCode(request, code);
      CalendarIndex index = 0;
      // A request that selects no entry leads to no use, and `index` would then hold nothing worth
      // checking.
      if (!LookupCalendar(c.bytes.data(), code, index)) continue;
      for (const Problem& p : ProblemsForUse(c.bytes, index)) {
        // Checks one direction only: what a use meets must be listed, but the list may hold more,
        // such as notes. Those carry a prefix that FormatProblem does not write, so a note
        // returned for a use would not be found here.
        EXPECT_NE(std::find(c.problems.begin(), c.problems.end(), FormatProblem(p)),
                  c.problems.end())
            << "request \"" << request << "\": " << FormatProblem(p);
      }
    }
  }
}

}  // namespace
}  // namespace tallycal::calendar
