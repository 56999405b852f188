#include "support/calendar_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "calendar/file_format.h"
#include "calendar/file_writer.h"

namespace tallycal::testing {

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
    uint8_t* entry = out.data() + calendar::kEntrySize * i;
    if (c.work_days_per_week)
      calendar::WriteU16(entry + calendar::kWorkDaysPerWeekOffset, *c.work_days_per_week);
    if (c.holiday_count)
      calendar::WriteU16(entry + calendar::kHolidayCountOffset,
                         static_cast<uint16_t>(*c.holiday_count));
    if (c.first_holiday)
      calendar::WriteU16(entry + calendar::kFirstHolidayOffset, *c.first_holiday);
    entry[calendar::kReservedOffset] = c.reserved;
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
