#include "engine/select.h"

#include <algorithm>

namespace tallycal::engine {

namespace cal = tallycal::calendar;

namespace {

bool IsBlank(const char* code) {
  return std::all_of(code, code + cal::kCodeLength, [](char c) { return c == ' '; });
}

}  // namespace

Selection Select(std::span<const uint8_t> bytes, std::string_view code) {
  Selection s;
  if (bytes.size() < cal::kHeaderSize) {
    s.outcome = SelectOutcome::kNotAnImage;
    return s;
  }
  if (code.size() > cal::kCodeLength) return s;
  // A zero byte would end the exports' text; padded as they pad it.
  char upper[cal::kCodeLength + 1] = {};
  std::copy(code.begin(), code.end(), upper);
  cal::UpperCodeInPlace(upper);
  cal::CalendarCode padded;
  cal::PadCalendarCode(upper, padded);
  cal::CalendarIndex index = 0;
  if (!cal::LookupCalendar(bytes.data(), padded, index)) return s;
  // In a file of one calendar the lookup took entry 0 for any code; elsewhere the
  // entry's code equals the request's.
  const char* stored = reinterpret_cast<const char*>(bytes.data() + cal::kEntrySize * index);
  if (padded.bytes[0] == ' ' || IsBlank(stored) ||
      std::equal(padded.bytes, padded.bytes + cal::kCodeLength, stored)) {
    s.outcome = SelectOutcome::kSelected;
    s.index = index;
  }
  return s;
}

std::string StoredCode(std::span<const uint8_t> bytes, cal::CalendarIndex index) {
  const cal::CalendarEntry e = cal::ReadEntry(bytes.data(), index);
  std::string c(e.code.bytes, cal::kCodeLength);
  c.erase(c.find_last_not_of(' ') + 1);
  return c;
}

std::vector<std::string> StoredCodes(std::span<const uint8_t> bytes) {
  std::vector<std::string> out;
  if (bytes.size() < cal::kHeaderSize) return out;
  for (uint32_t i = 0; i < cal::kEntryCount; ++i) {
    std::string c = StoredCode(bytes, static_cast<cal::CalendarIndex>(i));
    if (!c.empty()) out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> SelectableCodes(std::span<const uint8_t> bytes) {
  std::vector<std::string> out;
  if (bytes.size() < cal::kHeaderSize) return out;
  for (uint32_t i = 0; i < cal::kEntryCount; ++i) {
    const std::string code = StoredCode(bytes, static_cast<cal::CalendarIndex>(i));
    const bool requestable =
        !code.empty() && code[0] != ' ' && std::all_of(code.begin(), code.end(), [](char c) {
          const auto b = static_cast<unsigned char>(c);
          return b >= 0x20 && b < 0x7F && !(c >= 'a' && c <= 'z');
        });
    if (!requestable) continue;
    const Selection s = Select(bytes, code);
    if (s.outcome == SelectOutcome::kSelected && s.index == i) out.push_back(code);
  }
  return out;
}

}  // namespace tallycal::engine
