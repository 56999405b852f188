// Printing: calendars as plain source, a calendar file as source (reading the
// bytes through explicit bounds: it is meant for arbitrary input), the file bytes
// of read calendars, and the texts of errors and left-out holidays.
#include <algorithm>
#include <cstdio>

#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "calendar/file_writer.h"
#include "dates/day_units.h"
#include "dates/gregorian.h"
#include "dates/sql_date.h"
#include "source/source.h"

namespace tallycal::source {

namespace {

using calendar::kEntryCount;
using calendar::kEntrySize;
using calendar::kHeaderSize;

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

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

namespace {

// A TOML basic string.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", b);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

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
    if (calendar::IsUnusedEntry(raw)) {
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
        out.issues.push_back(name + " code " + calendar::QuoteCode(e.code) +
                             " holds a byte that is not upper-case printable ASCII");
        break;
      }
    }
    if (cal.code.empty()) out.issues.push_back(name + " has an empty code");
    for (const SourceCalendar& earlier : model) {
      if (earlier.code == cal.code) {
        out.issues.push_back(name + " code " + calendar::QuoteCode(e.code) +
                             " repeats an earlier entry's");
        break;
      }
    }
    int flags = 0;
    for (int d = 0; d < 7; ++d) {
      cal.work_day[d] = e.work_day[d] != 0;
      flags += cal.work_day[d];
      if (e.work_day[d] > 1) {
        out.notes.push_back(name + " WorkDay flag of " + kWeekdayNames[d] + " is " +
                            std::to_string(e.work_day[d]) + ", not 0 or 1");
      }
    }
    if (flags == 0) out.issues.push_back(name + " has no working weekday");
    if (e.work_days_per_week != flags) {
      out.issues.push_back(name + " WorkDaysPerWeek is " + std::to_string(e.work_days_per_week) +
                           " but its flags hold " + std::to_string(flags));
    }
    if (e.reserved != 0) {
      out.notes.push_back(name + " Reserved byte is " + std::to_string(e.reserved) + ", not 0");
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
    const std::vector<int32_t> rest = calendar::RestDayHolidays(bytes, static_cast<uint8_t>(i));
    cal.keep_rest_day_holidays = !rest.empty();
    if (!rest.empty()) {
      out.issues.push_back(name + " (calendar " + CodeSource(e.code) + ") has " +
                           std::to_string(rest.size()) +
                           (rest.size() == 1 ? " holiday" : " holidays") +
                           " on days it does not work, which every count subtracts all the "
                           "same: " +
                           calendar::ListDays(rest, 10));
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
    out.source += "]\n";
    if (cal.keep_rest_day_holidays) out.source += "rest_day_holidays = \"keep\"\n";
    out.source += "holidays = [";
    for (size_t k = 0; k < cal.holidays.size(); ++k) {
      const int32_t h = cal.holidays[k];
      const dates::DateRec d = dates::UnitsToDateRec(h);
      const std::string sql(dates::FormatSqlDate(h).View());
      out.source += k % 6 == 0 ? "\n  " : " ";
      if (h < dates::DateRecToUnits({1900, 1, 1}) || d.Year > 9999) {
        out.issues.push_back(name + " holiday " + std::to_string(h) + " (" + sql +
                             ") lies outside 1900-01-01..9999-12-31");
        out.source += "\"" + sql + "\",";
      } else if (dates::IsGregorianDate(d.Year, d.Month, d.Day)) {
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
  if (out.issues.empty() && out.notes.empty()) {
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

std::vector<uint8_t> WriteCalendarFile(const std::vector<SourceCalendar>& calendars) {
  std::vector<calendar::CalendarContent> contents;
  contents.reserve(calendars.size());
  for (const SourceCalendar& cal : calendars) {
    contents.push_back({.code = cal.code, .work_day = cal.work_day, .holidays = cal.holidays});
  }
  return calendar::EncodeCalendarFile(contents);
}

std::string FormatError(const SourceError& error) {
  if (error.line <= 0) return error.file + ": " + error.message;
  return error.file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

std::string PrintCalendarSource(const std::vector<SourceCalendar>& calendars) {
  const dates::DayUnits last_civil = dates::DateRecToUnits({2100, 2, 28});
  std::string out;
  for (const SourceCalendar& cal : calendars) {
    out += std::string(out.empty() ? "" : "\n") + "[[calendar]]\ncode = " + Quoted(cal.code) + "\n";
    if (!cal.name.empty()) out += "name = " + Quoted(cal.name) + "\n";
    out += "workdays = [";
    bool first = true;
    for (int d : {1, 2, 3, 4, 5, 6, 0}) {
      if (!cal.work_day[d]) continue;
      out += std::string(first ? "" : ", ") + "\"" + kWeekdayNames[d] + "\"";
      first = false;
    }
    out += "]\n";
    if (cal.keep_rest_day_holidays) out += "rest_day_holidays = \"keep\"\n";
    out += "holidays = [";
    // Six days a line; a named day has a line of its own, its name as a comment, as
    // the binary file has no place for it.
    size_t on_line = 0;
    for (const int32_t h : cal.holidays) {
      const std::string sql(dates::FormatSqlDate(h).View());
      const auto name = cal.holiday_names.find(h);
      const bool named = name != cal.holiday_names.end();
      if (on_line == 6 || (named && on_line > 0)) on_line = 0;
      out += on_line == 0 ? "\n  " : " ";
      out += h > last_civil ? "\"" + sql + "\"," : sql + ",";
      ++on_line;
      if (named) {
        out += "  # " + name->second;
        on_line = 6;
      }
    }
    out += cal.holidays.empty() ? "]\n" : "\n]\n";
    if (cal.make_up_days.empty()) continue;
    // Make-up working days as the holidays are printed, each named one on a line.
    out += "make_up_days = [";
    on_line = 0;
    for (const int32_t m : cal.make_up_days) {
      const std::string sql(dates::FormatSqlDate(m).View());
      const auto name = cal.make_up_names.find(m);
      const bool named = name != cal.make_up_names.end();
      if (on_line == 6 || (named && on_line > 0)) on_line = 0;
      out += on_line == 0 ? "\n  " : " ";
      out += m > last_civil ? "\"" + sql + "\"," : sql + ",";
      ++on_line;
      if (named) {
        out += "  # " + name->second;
        on_line = 6;
      }
    }
    out += "\n]\n";
  }
  return out;
}

std::string FormatLeftOut(const LeftOutHolidays& left_out) {
  constexpr size_t kShown = 5;
  std::string out = "calendar ";
  out += Quoted(left_out.code);
  out += ": left out " + std::to_string(left_out.days.size()) +
         (left_out.days.size() == 1 ? " holiday" : " holidays") +
         " on days it does not work: " + calendar::ListDays(left_out.days, kShown);
  return out;
}

}  // namespace tallycal::source
