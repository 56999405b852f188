#include "support/calendar_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tallycal::testing {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BuildCalendarFile(const std::vector<CalendarLayout>& calendars) {
  std::vector<uint8_t> out(176, 0);
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 8; ++b) out[22 * i + b] = ' ';
  }
  uint16_t next = 1;
  for (size_t i = 0; i < calendars.size() && i < 8; ++i) {
    const CalendarLayout& c = calendars[i];
    const size_t at = 22 * i;
    for (size_t b = 0; b < 8; ++b) out[at + b] = b < c.code.size() ? c.code[b] : ' ';
    uint16_t working = 0;
    for (int d = 0; d < 7; ++d) {
      const bool on = d < static_cast<int>(c.week.size()) && c.week[d] != '-';
      out[at + 14 + d] = on ? 1 : 0;
      working = static_cast<uint16_t>(working + on);
    }
    Put16(out, at + 8, c.work_days_per_week.value_or(working));
    Put16(out, at + 10,
          static_cast<uint16_t>(c.holiday_count.value_or(static_cast<int16_t>(c.holidays.size()))));
    Put16(out, at + 12, c.first_holiday.value_or(c.holidays.empty() ? 0 : next));
    out[at + 21] = c.reserved;
    next = static_cast<uint16_t>(next + c.holidays.size());
  }
  for (const CalendarLayout& c : calendars) {
    for (int32_t h : c.holidays) Put32(out, h);
  }
  return out;
}

std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& name) {
  char dir[] = "/tmp/tallycal-test-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string path = std::string(dir) + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace tallycal::testing
