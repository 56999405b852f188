#include "file_use.h"

#include <algorithm>

#include "calendar/file_check.h"
#include "calendar/file_format.h"

namespace tallycal::tool {

bool SelectRequested(std::span<const uint8_t> bytes, std::string_view code,
                     calendar::CalendarIndex& index) {
  index = 0;
  if (bytes.size() < calendar::kHeaderSize || code.size() > calendar::kCodeLength) return false;
  char upper[calendar::kCodeLength + 1] = {};
  std::copy(code.begin(), code.end(), upper);
  calendar::UpperCodeInPlace(upper);
  calendar::CalendarCode padded;
  calendar::PadCalendarCode(upper, padded);
  if (!calendar::LookupCalendar(bytes.data(), padded, index)) return false;
  // In a file of one calendar the lookup took entry 0 for any code; elsewhere the
  // entry's code equals the request's.
  const char* stored = reinterpret_cast<const char*>(bytes.data() + calendar::kEntrySize * index);
  const auto blank = [](const char* c) {
    return std::all_of(c, c + calendar::kCodeLength, [](char b) { return b == ' '; });
  };
  return padded.bytes[0] == ' ' || blank(stored) ||
         std::equal(padded.bytes, padded.bytes + calendar::kCodeLength, stored);
}

std::vector<Problem> CheckBytesForUse(std::span<const uint8_t> bytes, const std::string& code,
                                      bool force) {
  if (force) return {};
  if (bytes.size() < calendar::kHeaderSize) return calendar::ProblemsForUse(bytes, 0);
  // The calendar that the request uses. An unknown code is no use at all (the
  // caller reports it with the file's codes).
  calendar::CalendarIndex index = 0;
  if (!SelectRequested(bytes, code, index)) return {};
  return calendar::ProblemsForUse(bytes, index);
}

std::string RefusalForUse(std::span<const uint8_t> bytes, std::string_view code,
                          std::string_view file) {
  const std::vector<calendar::Problem> problems = CheckBytesForUse(bytes, std::string(code), false);
  std::string selected;
  if (bytes.size() >= calendar::kHeaderSize) {
    calendar::CalendarIndex index = 0;
    if (!SelectRequested(bytes, code, index)) return {};
    // The calendar by its code when that prints plainly, else by its entry.
    const calendar::CalendarCode& used = calendar::ReadEntry(bytes.data(), index).code;
    const bool plain = std::all_of(used.bytes, used.bytes + calendar::kCodeLength, [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    selected = plain ? "calendar " + CodeSource(used) : "entry " + std::to_string(index);
  }
  if (problems.empty()) return {};
  std::string out = "calendar file ";
  out.append(file);
  if (!selected.empty()) out.append(" (").append(selected).append(")");
  out += " has problems that change results (--force uses it anyway):";
  for (const calendar::Problem& p : problems) {
    out.append("\n  ").append(file).append(": ").append(calendar::FormatProblem(p));
  }
  return out;
}

}  // namespace tallycal::tool
