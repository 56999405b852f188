// The calendar file writer, checker and printer. Everything here reads the bytes
// through explicit bounds: the checker is meant for arbitrary input.
#include <algorithm>
#include <cstdio>

#include "calendar/image.h"
#include "calendar_tool.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"

namespace tallycal::tool {

namespace {

using calendar::kEntryCount;
using calendar::kEntrySize;
using calendar::kHeaderSize;

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// An entry no calendar uses: a blank code and every other byte zero.
bool IsUnused(const uint8_t* entry) {
  for (int b = 0; b < calendar::kCodeLength; ++b) {
    if (entry[b] != ' ') return false;
  }
  for (uint32_t b = calendar::kCodeLength; b < kEntrySize; ++b) {
    if (entry[b] != 0) return false;
  }
  return true;
}

std::string CodeText(const calendar::CalendarCode& code) {
  std::string out;
  for (char c : code.bytes) {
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

// The code without its blank padding, escaped for a TOML basic string.
std::string CodeSource(const calendar::CalendarCode& code) {
  int length = calendar::kCodeLength;
  while (length > 0 && code.bytes[length - 1] == ' ') --length;
  std::string out = "\"";
  for (int i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(code.bytes[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", b);
      out += buffer;
    }
  }
  return out + "\"";
}

std::string Flags(const uint8_t* flags) {
  std::string out;
  for (int d = 0; d < 7; ++d) out += flags[d] != 0 ? kWeekdayNames[d][0] : '-';
  return out;
}

}  // namespace

bool IsGregorianDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= (month == 2 && leap ? 29 : kLengths[month - 1]);
}

std::vector<uint8_t> WriteCalendarFile(const std::vector<SourceCalendar>& calendars) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    std::fill_n(out.begin() + kEntrySize * i, calendar::kCodeLength, ' ');
  }
  uint32_t next = 1;
  for (size_t i = 0; i < calendars.size() && i < kEntryCount; ++i) {
    const SourceCalendar& c = calendars[i];
    const size_t at = kEntrySize * i;
    std::copy_n(c.code.begin(), std::min<size_t>(c.code.size(), calendar::kCodeLength),
                out.begin() + at);
    uint16_t working = 0;
    for (int d = 0; d < 7; ++d) {
      out[at + 14 + d] = c.work_day[d] ? 1 : 0;
      working = static_cast<uint16_t>(working + c.work_day[d]);
    }
    Put16(out, at + 8, working);
    Put16(out, at + 10, static_cast<uint16_t>(c.holidays.size()));
    Put16(out, at + 12, c.holidays.empty() ? 0 : static_cast<uint16_t>(next));
    next += static_cast<uint32_t>(c.holidays.size());
    for (int32_t h : c.holidays) {
      const auto u = static_cast<uint32_t>(h);
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
  }
  return out;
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
  if (size > calendar::kMaxFileSize) {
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
  const bool single = image[kEntrySize] == ' ';
  std::vector<calendar::CalendarCode> seen;
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    const uint8_t* raw = image + kEntrySize * i;
    const calendar::CalendarEntry e = calendar::ReadEntry(image, static_cast<uint8_t>(i));
    const int entry = static_cast<int>(i);
    const bool unused = IsUnused(raw);
    // Code: upper case, blank-padded, printable.
    bool padding = false;
    for (int b = 0; b < calendar::kCodeLength; ++b) {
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
        problems.push_back({entry, "Code", CodeText(e.code), why});
        break;
      }
    }
    if (unused) continue;
    if (single && i >= 2) {
      problems.push_back({entry, "Code", CodeText(e.code),
                          "entry 1's code begins with a blank (a single-calendar file), so "
                          "this entry can never be selected"});
    } else if (i == 1 && single) {
      problems.push_back({entry, "Code", CodeText(e.code),
                          "begins with a blank (a single-calendar file) but the entry is in "
                          "use"});
    } else if (!single && i >= 1 && e.code.bytes[0] == ' ') {
      problems.push_back({entry, "Code", CodeText(e.code),
                          "begins with a blank: a blank request selects entry 0, so this "
                          "entry can never be selected"});
    } else if (!single && std::find(seen.begin(), seen.end(), e.code) != seen.end()) {
      problems.push_back(
          {entry, "Code", CodeText(e.code), "duplicate code: an earlier entry is always selected"});
    }
    seen.push_back(e.code);
    if (i > 0 && IsUnused(image)) {
      problems.push_back({0, "Code", CodeText(calendar::ReadEntry(image, 0).code),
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
    if (!calendar::HolidayRunInside(e, image_size)) {
      problems.push_back(
          {entry, "HolidayCount", std::to_string(e.holiday_count),
           "the run from element " + std::to_string(e.first_holiday) + " ends past the file's " +
               std::to_string(calendar::HolidayElementCount(image_size)) + " elements"});
      continue;
    }
    for (int k = 1; k < e.holiday_count; ++k) {
      const uint32_t at = static_cast<uint32_t>(e.first_holiday) + static_cast<uint32_t>(k);
      const int32_t prev = calendar::HolidayElement(image, at - 1);
      const int32_t cur = calendar::HolidayElement(image, at);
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

ShowResult ShowCalendarFile(std::span<const uint8_t> bytes) {
  ShowResult out;
  if (bytes.size() < kHeaderSize) {
    out.issues.push_back("the file is " + std::to_string(bytes.size()) +
                         " bytes, shorter than the 176 bytes of the eight entries");
    return out;
  }
  const uint8_t* image = bytes.data();
  const auto size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), 0xFFFFFFFFu));
  std::vector<SourceCalendar> model;
  bool gap = false;
  // A source can say this (and repeated codes), but ReadCalendarSource refuses it.
  if (bytes.size() > calendar::kMaxFileSize) {
    out.issues.push_back("the file is " + std::to_string(bytes.size()) +
                         " bytes, longer than 65535");
  }
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    const uint8_t* raw = image + kEntrySize * i;
    if (IsUnused(raw)) {
      gap = true;
      continue;
    }
    const std::string name = "entry " + std::to_string(i);
    if (gap) out.issues.push_back(name + " follows an unused entry");
    const calendar::CalendarEntry e = calendar::ReadEntry(image, static_cast<uint8_t>(i));
    SourceCalendar cal;
    int length = calendar::kCodeLength;
    while (length > 0 && e.code.bytes[length - 1] == ' ') --length;
    cal.code.assign(e.code.bytes, static_cast<size_t>(length));
    for (char c : cal.code) {
      const auto b = static_cast<unsigned char>(c);
      if (b <= 0x20 || b >= 0x7F || (c >= 'a' && c <= 'z')) {
        out.issues.push_back(name + " code " + CodeText(e.code) +
                             " holds a byte that is not upper-case printable ASCII");
        break;
      }
    }
    if (cal.code.empty()) out.issues.push_back(name + " has an empty code");
    for (const SourceCalendar& earlier : model) {
      if (earlier.code == cal.code) {
        out.issues.push_back(name + " code " + CodeText(e.code) + " repeats an earlier entry's");
        break;
      }
    }
    int flags = 0;
    for (int d = 0; d < 7; ++d) {
      cal.work_day[d] = e.work_day[d] != 0;
      flags += cal.work_day[d];
      if (e.work_day[d] > 1) {
        out.issues.push_back(name + " WorkDay flag of " + kWeekdayNames[d] + " is " +
                             std::to_string(e.work_day[d]) + ", not 0 or 1");
      }
    }
    if (flags == 0) out.issues.push_back(name + " has no working weekday");
    if (e.work_days_per_week != flags) {
      out.issues.push_back(name + " WorkDaysPerWeek is " + std::to_string(e.work_days_per_week) +
                           " but its flags hold " + std::to_string(flags));
    }
    if (e.reserved != 0) {
      out.issues.push_back(name + " Reserved byte is " + std::to_string(e.reserved) + ", not 0");
    }
    if (e.holiday_count > 0 && e.first_holiday >= 1 && calendar::HolidayRunInside(e, size)) {
      for (int k = 0; k < e.holiday_count; ++k) {
        cal.holidays.push_back(
            calendar::HolidayElement(image, static_cast<uint32_t>(e.first_holiday) + k));
      }
    } else if (e.holiday_count > 0) {
      out.issues.push_back(name + " holiday run (FirstHoliday " + std::to_string(e.first_holiday) +
                           ", HolidayCount " + std::to_string(e.holiday_count) +
                           ") is not inside the file");
    }
    if (!std::is_sorted(cal.holidays.begin(), cal.holidays.end()) ||
        std::adjacent_find(cal.holidays.begin(), cal.holidays.end()) != cal.holidays.end()) {
      out.issues.push_back(name + " holidays are not ascending and unique");
    }
    // The source text of this calendar.
    out.source += std::string(out.source.empty() ? "" : "\n") +
                  "[[calendar]]\ncode = " + CodeSource(e.code) + "\nworkdays = [";
    bool first = true;
    for (int d : {1, 2, 3, 4, 5, 6, 0}) {
      if (!cal.work_day[d]) continue;
      out.source += std::string(first ? "" : ", ") + "\"" + kWeekdayNames[d] + "\"";
      first = false;
    }
    out.source += "]\nholidays = [";
    for (size_t k = 0; k < cal.holidays.size(); ++k) {
      const int32_t h = cal.holidays[k];
      const dates::DateRec d = dates::UnitsToDateRec(h);
      const std::string sql(dates::FormatSqlDate(h).View());
      out.source += k % 6 == 0 ? "\n  " : " ";
      if (h < dates::DateRecToUnits({1900, 1, 1}) || d.Year > 9999) {
        out.issues.push_back(name + " holiday " + std::to_string(h) + " (" + sql +
                             ") lies outside 1900-01-01..9999-12-31");
        out.source += "\"" + sql + "\",";
      } else if (IsGregorianDate(d.Year, d.Month, d.Day)) {
        out.source += sql + ",";
      } else {
        out.source += "\"" + sql + "\",";
      }
    }
    out.source += cal.holidays.empty() ? "]\n" : "\n]\n";
    cal.holidays.erase(std::unique(cal.holidays.begin(), cal.holidays.end()), cal.holidays.end());
    model.push_back(std::move(cal));
  }
  if (model.empty()) out.issues.push_back("no entry is in use");
  // Whatever else the source cannot say (shared or reordered holiday runs, a
  // different layout, stray bytes) shows as a difference from the rebuilt file.
  if (out.issues.empty()) {
    const std::vector<uint8_t> rebuilt = WriteCalendarFile(model);
    if (rebuilt.size() != bytes.size() || !std::equal(rebuilt.begin(), rebuilt.end(), image)) {
      size_t at = 0;
      while (at < rebuilt.size() && at < bytes.size() && rebuilt[at] == bytes[at]) ++at;
      out.issues.push_back(
          "the holiday list is not laid out as one run per calendar in entry order "
          "(first difference from the rebuilt file at byte " +
          std::to_string(at) + "; the file is " + std::to_string(bytes.size()) +
          " bytes, the rebuilt one " + std::to_string(rebuilt.size()) + ")");
    }
  }
  return out;
}

}  // namespace tallycal::tool
