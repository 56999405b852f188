/*
 * Tests a calendar file's raw bytes in one pass and gathers the constraints found broken; an empty
 * list means none was. Size comes first, because the entries can be decoded only once the whole
 * header is present. Each of the eight entries then goes through its code, its weekday total and
 * its holiday run, and a run that cannot be located is not walked. The codes of entries in use are
 * remembered across the loop to find duplicates.
 */
#include "calendar/file_check.h"

#include <algorithm>
#include <cstdio>

#include "dates/sql_date.h"

namespace tallycal::calendar {

namespace {

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The WorkDay flags as "SMTWTFS", a '-' for each day that is not worked.
std::string Flags(const uint8_t* flags) {
  // Only the first letter of each name is used; Monday to Friday gives -MTWTF-.
  std::string out;
  for (int d = 0; d < 7; ++d) out += flags[d] != 0 ? kWeekdayNames[d][0] : '-';
  return out;
}

}  // namespace

std::string QuoteCode(const CalendarCode& code) {
  std::string out;
  for (char c : code.bytes) {
    // Going through unsigned char keeps a byte such as 0xE9 from turning negative, so it prints as
    // two hex digits and not sign-extended to eight.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      out += buffer;
    }
  }
  return "\"" + out + "\"";
}

std::string FormatProblem(const Problem& p) {
  std::string where = p.entry < 0 ? "file" : "entry " + std::to_string(p.entry);
  return where + " " + p.field + " = " + p.value + ": " + p.message;
}

std::vector<Problem> CheckCalendarFile(std::span<const uint8_t> bytes) {
  std::vector<Problem> problems;
  const size_t size = bytes.size();
  if (size < kHeaderSize) {
    problems.push_back(
        {-1, "size", std::to_string(size), "shorter than the 176 bytes of the eight entries"});
    return problems;
  }
  // An overlong file is still examined further, since its header is whole, so one call can report
  // size and content problems together.
  if (size > kMaxFileSize) {
    problems.push_back({-1, "size", std::to_string(size), "longer than 65535 bytes"});
  }
  if ((size - kHeaderSize) % 4 != 0) {
    problems.push_back(
        {-1, "size", std::to_string(size), "the holiday list ends in a partial element"});
  }
  const uint8_t* image = bytes.data();
  // The image size as the library sees it: a longer file never loads, and the
  // 32-bit checks below stay meaningful.
  const auto image_size = static_cast<uint32_t>(std::min<size_t>(size, 0xFFFFFFFFu));
  // The same test that LookupCalendar makes: a blank here makes it return entry 0 for every
  // request, which decides the selection messages below.
  const bool single = image[kEntrySize] == ' ';
  std::vector<CalendarCode> seen;
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    const uint8_t* raw = image + kEntrySize * i;
    const CalendarEntry e = ReadEntry(image, static_cast<uint8_t>(i));
    const int entry = static_cast<int>(i);
    const bool unused = IsUnusedEntry(raw);
    // Code: upper case, blank-padded, printable.
    bool padding = false;
    for (int b = 0; b < kCodeLength; ++b) {
      const auto c = static_cast<unsigned char>(e.code.bytes[b]);
      std::string why;
      if (c == ' ') {
        padding = true;
      } else if (padding) {
        why = "a character after a blank: the code is not blank-padded";
      } else if (c >= 'a' && c <= 'z') {
        why = "a lower-case letter: the upper-cased request can never match";
      } else if (c < 0x20 || c >= 0x7F) {
        why = "a byte outside printable ASCII";
      }
      // Only the first bad byte of a code is reported. In "AB C" the blank sets padding and the C
      // after it fails.
      if (!why.empty()) {
        problems.push_back({entry, "Code", QuoteCode(e.code), why});
        break;
      }
    }
    // An unused entry has only its code looked at, and it is not added to seen, so several blank
    // entries are not duplicates of each other.
    if (unused) continue;
    if (single && i >= 2) {
      problems.push_back({entry, "Code", QuoteCode(e.code),
                          "entry 1's code begins with a blank (a single-calendar file), so "
                          "this entry can never be selected"});
    } else if (i == 1 && single) {
      problems.push_back({entry, "Code", QuoteCode(e.code),
                          "begins with a blank (a single-calendar file) but the entry is in "
                          "use"});
    } else if (!single && i >= 1 && e.code.bytes[0] == ' ') {
      problems.push_back({entry, "Code", QuoteCode(e.code),
                          "begins with a blank: a blank request selects entry 0, so this "
                          "entry can never be selected"});
    } else if (!single && std::find(seen.begin(), seen.end(), e.code) != seen.end()) {
      problems.push_back({entry, "Code", QuoteCode(e.code),
                          "duplicate code: an earlier entry is always selected"});
    }
    seen.push_back(e.code);
    // Repeated for each later entry in use, so entries 1 and 2 in use behind an unused entry 0
    // give two problems.
    if (i > 0 && IsUnusedEntry(image)) {
      problems.push_back({0, "Code", QuoteCode(ReadEntry(image, 0).code),
                          "entry 0 is unused while entry " + std::to_string(i) + " is in use"});
    }
    int flags = 0;
    for (uint8_t f : e.work_day) flags += f != 0;
    if (e.work_days_per_week != flags) {
      problems.push_back({entry, "WorkDaysPerWeek", std::to_string(e.work_days_per_week),
                          "the WorkDay flags " + Flags(e.work_day) + " hold " +
                              std::to_string(flags) + " working days"});
    }
    if (e.holiday_count <= 0) continue;
    if (e.first_holiday < 1) {
      problems.push_back(
          {entry, "FirstHoliday", "0",
           "must be at least 1 when HolidayCount is " + std::to_string(e.holiday_count)});
      continue;
    }
    // Must pass before the loop below reads elements. A file of 184 bytes has 2, so a run of 2
    // from element 2 ends at 3 and is refused.
    if (!HolidayRunInside(e, image_size)) {
      problems.push_back({entry, "HolidayCount", std::to_string(e.holiday_count),
                          "the run from element " + std::to_string(e.first_holiday) +
                              " ends past the file's " +
                              std::to_string(HolidayElementCount(image_size)) + " elements"});
      continue;
    }
    // Each element is compared with the one before it, so a run of one holiday has nothing to
    // test. The first break ends the walk, and later ones in the same run go unreported.
    for (int k = 1; k < e.holiday_count; ++k) {
      const uint32_t at = static_cast<uint32_t>(e.first_holiday) + static_cast<uint32_t>(k);
      const int32_t prev = HolidayElement(image, at - 1);
      const int32_t cur = HolidayElement(image, at);
      if (cur <= prev) {
        problems.push_back(
            {entry, "HolidayList[" + std::to_string(at) + "]",
             std::to_string(cur) + " (" + std::string(dates::FormatSqlDate(cur).View()) + ")",
             std::string(cur == prev ? "repeats" : "is below") + " the element before it, " +
                 std::to_string(prev) + ": holidays must be ascending and unique"});
        break;
      }
    }
  }
  return problems;
}

}  // namespace tallycal::calendar
