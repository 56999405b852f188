#include "calendar/file_check.h"

#include <algorithm>
#include <cstdio>

#include "dates/day_units.h"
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

// The code without its blank padding, quoted as QuoteCode does.
std::string ShortCode(const CalendarCode& code) {
  const std::string quoted = QuoteCode(code);
  size_t length = kCodeLength;
  while (length > 0 && code.bytes[length - 1] == ' ') --length;
  // Each byte quotes as one character or four (\xHH); the blanks are one each.
  std::string out = quoted.substr(0, quoted.size() - 1 - (kCodeLength - length));
  out += '"';
  return out;
}

// How many rest-day holidays a problem names before it says how many more.
constexpr size_t kDaysNamed = 10;

// The problems of the file as a whole; false when it is too short for entries.
bool CheckSize(size_t size, std::vector<Problem>& problems) {
  if (size < kHeaderSize) {
    problems.push_back(
        {-1, "size", std::to_string(size), "shorter than the 176 bytes of the eight entries"});
    return false;
  }
  if (size > kMaxFileSize) {
    problems.push_back({-1, "size", std::to_string(size), "longer than 65535 bytes"});
  }
  if ((size - kHeaderSize) % 4 != 0) {
    problems.push_back({-1, "size", std::to_string(size),
                        "the holiday list ends in a partial element", Severity::kNote});
  }
  return true;
}

// The problems of entry `i` that change what a working-day call on it gives, and
// the notes on its fields: weekdays, counts, holiday run.
void CheckEntry(std::span<const uint8_t> bytes, uint32_t i, const CheckOptions& options,
                std::vector<Problem>& problems) {
  const uint8_t* image = bytes.data();
  // The image size as the library sees it: a longer file never loads, and the
  // 32-bit checks below stay meaningful.
  const auto image_size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), 0xFFFFFFFFu));
  const CalendarEntry e = ReadEntry(image, static_cast<uint8_t>(i));
  const int entry = static_cast<int>(i);
  int flags = 0;
  std::string odd;  // flags other than 0 and 1
  for (int d = 0; d < 7; ++d) {
    flags += e.work_day[d] != 0;
    if (e.work_day[d] > 1) {
      if (!odd.empty()) odd += ", ";
      odd.append(kWeekdayNames[d]).append(" ").append(std::to_string(e.work_day[d]));
    }
  }
  if (flags == 0) {
    problems.push_back({entry, "WorkDay", Flags(e.work_day),
                        "no working weekday: every count is 0 and no move can end"});
  }
  if (!odd.empty()) {
    problems.push_back({entry, "WorkDay", odd,
                        "flags other than 0 and 1; the arithmetic reads every non-zero flag as "
                        "a working day",
                        Severity::kNote});
  }
  if (e.work_days_per_week != flags) {
    problems.push_back({entry, "WorkDaysPerWeek", std::to_string(e.work_days_per_week),
                        "the WorkDay flags " + Flags(e.work_day) + " hold " +
                            std::to_string(flags) + " working days"});
  }
  if (e.reserved != 0) {
    problems.push_back({entry, "Reserved", std::to_string(e.reserved), "not 0; it is never read",
                        Severity::kNote});
  }
  if (e.holiday_count <= 0) return;
  if (e.first_holiday < 1) {
    problems.push_back(
        {entry, "FirstHoliday", "0",
         "must be at least 1 when HolidayCount is " + std::to_string(e.holiday_count)});
    return;
  }
  if (!HolidayRunInside(e, image_size)) {
    problems.push_back({entry, "HolidayCount", std::to_string(e.holiday_count),
                        "the run from element " + std::to_string(e.first_holiday) +
                            " ends past the file's " +
                            std::to_string(HolidayElementCount(image_size)) + " elements"});
    return;
  }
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
  const std::vector<int32_t> rest = RestDayHolidays(bytes, static_cast<CalendarIndex>(i));
  if (!rest.empty()) {
    std::string rest_days;
    for (int d = 0; d < 7; ++d) {
      if (e.work_day[d] != 0) continue;
      if (!rest_days.empty()) rest_days += ", ";
      rest_days += kWeekdayNames[d];
    }
    problems.push_back({entry, "HolidayList", ListDays(rest, kDaysNamed),
                        std::to_string(rest.size()) +
                            (rest.size() == 1 ? " holiday" : " holidays") + " of calendar " +
                            ShortCode(e.code) + " on days it does not work (" + rest_days +
                            "), which every count subtracts all the same",
                        options.rest_day_holidays_are_notes ? Severity::kNote : Severity::kRefuse});
  }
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

std::string FormatProblemWithSeverity(const Problem& p) {
  std::string out = IsRefusing(p) ? "" : "note: ";
  out += FormatProblem(p);
  return out;
}

std::vector<int32_t> RestDayHolidays(std::span<const uint8_t> bytes, CalendarIndex index) {
  std::vector<int32_t> out;
  if (bytes.size() < kHeaderSize || index >= kEntryCount) return out;
  const uint8_t* image = bytes.data();
  const CalendarEntry e = ReadEntry(image, index);
  const auto image_size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), 0xFFFFFFFFu));
  if (e.holiday_count <= 0 || e.first_holiday < 1 || !HolidayRunInside(e, image_size)) return out;
  for (int k = 0; k < e.holiday_count; ++k) {
    const int32_t day = HolidayElement(image, static_cast<uint32_t>(e.first_holiday) + k);
    if (e.work_day[dates::WeekdayOf(day)] == 0) out.push_back(day);
  }
  return out;
}

std::string ListDays(std::span<const int32_t> days, size_t shown) {
  std::string out;
  for (size_t k = 0; k < days.size() && k < shown; ++k) {
    if (k > 0) out += ", ";
    out += dates::FormatSqlDate(days[k]).View();
    out += ' ';
    out += kWeekdayNames[dates::WeekdayOf(days[k])];
  }
  if (days.size() > shown) out += " and " + std::to_string(days.size() - shown) + " more";
  return out;
}

std::vector<Problem> CheckCalendarFile(std::span<const uint8_t> bytes,
                                       const CheckOptions& options) {
  std::vector<Problem> problems;
  if (!CheckSize(bytes.size(), problems)) return problems;
  const uint8_t* image = bytes.data();
  const bool single = image[kEntrySize] == ' ';
  std::vector<CalendarCode> seen;
  // Codes that no request can select are notes: no answer ever comes from them.
  auto note = [&](int entry, const CalendarCode& code, std::string why) {
    problems.push_back({entry, "Code", QuoteCode(code), std::move(why), Severity::kNote});
  };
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
      if (!why.empty()) {
        note(entry, e.code, why);
        break;
      }
    }
    if (unused) {
      // Entry 0 is selected even unused: by a blank request, and by every request of
      // a single-calendar file. What a use of it meets (no working weekday) is then
      // a problem of the file, not only of the gate before a use.
      if (i == 0) CheckEntry(bytes, i, options, problems);
      continue;
    }
    if (single && i >= 2) {
      note(entry, e.code,
           "entry 1's code begins with a blank (a single-calendar file), so this entry can never "
           "be selected");
    } else if (i == 1 && single) {
      note(entry, e.code, "begins with a blank (a single-calendar file) but the entry is in use");
    } else if (!single && i >= 1 && e.code.bytes[0] == ' ') {
      note(entry, e.code,
           "begins with a blank: a blank request selects entry 0, so this entry can never be "
           "selected");
    } else if (!single && std::find(seen.begin(), seen.end(), e.code) != seen.end()) {
      note(entry, e.code, "duplicate code: an earlier entry is always selected");
    }
    seen.push_back(e.code);
    if (i > 0 && IsUnusedEntry(image)) {
      // A blank request then selects the unused entry 0, refused above.
      note(0, ReadEntry(image, 0).code,
           "entry 0 is unused while entry " + std::to_string(i) + " is in use");
    }
    CheckEntry(bytes, i, options, problems);
  }
  return problems;
}

std::vector<Problem> ProblemsForUse(std::span<const uint8_t> bytes, CalendarIndex index,
                                    const CheckOptions& options) {
  // The checker's own list, cut to the entry in use: whatever the gate refuses,
  // `calendar check` and the hosts that judge a whole file report too.
  std::vector<Problem> problems = CheckCalendarFile(bytes, options);
  std::erase_if(problems, [index](const Problem& p) {
    return !IsRefusing(p) || (p.entry != -1 && p.entry != index);
  });
  return problems;
}

}  // namespace tallycal::calendar
