#include "support/calendar_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "calendar/file_format.h"
#include "calendar/file_writer.h"

namespace tallycal::testing {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> BuildCalendarFile(const std::vector<CalendarLayout>& calendars) {
  std::vector<calendar::CalendarContent> contents;
  for (const CalendarLayout& c : calendars) {
    calendar::CalendarContent described{.code = c.code, .holidays = c.holidays};
    for (int d = 0; d < 7; ++d)
      described.work_day[d] = d < static_cast<int>(c.week.size()) && c.week[d] != '-';
    contents.push_back(std::move(described));
  }
  std::vector<uint8_t> out = calendar::EncodeCalendarFile(contents);
  // What only malformed fixtures need: fields that disagree with the rest.
  for (size_t i = 0; i < calendars.size() && i < calendar::kEntryCount; ++i) {
    const CalendarLayout& c = calendars[i];
    const size_t at = calendar::kEntrySize * i;
    if (c.work_days_per_week) Put16(out, at + 8, *c.work_days_per_week);
    if (c.holiday_count) Put16(out, at + 10, static_cast<uint16_t>(*c.holiday_count));
    if (c.first_holiday) Put16(out, at + 12, *c.first_holiday);
    out[at + 21] = c.reserved;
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
