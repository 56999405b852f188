// Writes the seed inputs of the calendar fuzz target into a directory: calendar
// files made from readable descriptions, each followed by a few decoded calls (the
// input layout is described in calendar_fuzz.cpp). Given a second directory, also
// writes each calendar file alone there, the seeds of the calendar_check target.
// Run by the build, so the seeds are never stored as opaque bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/calendar_builder.h"

namespace {

using tallycal::testing::BuildCalendarFile;
using tallycal::testing::CalendarLayout;

enum Op : uint8_t { kDif = 0, kAdd = 1, kSub = 2 };
enum Selector : uint8_t { kLower = 0x08, kEmpty = 0x10, kUnknown = 0x20 };

struct Call {
  Op op;
  uint8_t selector;  // entry index and flags
  int32_t first;
  int32_t second;
  int16_t count;
};

struct Seed {
  const char* name;
  std::vector<CalendarLayout> calendars;
  std::vector<Call> calls;
};

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

std::vector<int32_t> Every(int32_t first, int32_t step, int n) {
  std::vector<int32_t> days;
  for (int i = 0; i < n; ++i) days.push_back(first + i * step);
  return days;
}

// Holidays spread evenly from `first` to `last` (both included), `n` of them, in
// ascending order but for elements 100 and 101, exchanged.
std::vector<int32_t> SpreadOneOutOfOrder(int32_t first, int32_t last, int n) {
  std::vector<int32_t> days;
  for (int i = 0; i < n; ++i)
    days.push_back(first + static_cast<int32_t>((int64_t{last} - first) * i / (n - 1)));
  std::swap(days[100], days[101]);
  return days;
}

// The largest run a file holds (16,338 holidays with one calendar entry's worth
// of slack): costly inputs for a literal stepping.
constexpr int kFullRun = 16338;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s DIRECTORY [FILE_DIRECTORY]\n", argv[0]);
    return 2;
  }
  // Day 0 is Sunday 1989-09-17; day 3 is Wednesday 1989-09-20.
  const std::vector<Seed> seeds = {
      {"two-calendars",
       {{.code = "STD", .holidays = {3}}, {.code = "SIX", .week = "-MTWTFS"}},
       {{kDif, 0, 1, 8, 0},
        {kAdd, 0, 2, 0, 1},
        {kAdd, 0, 6, 0, 0},
        {kSub, 0 | kLower, 8, 0, 1},
        {kSub, 1, 5, 0, -1},
        {kDif, kUnknown, 1, 8, 0},
        {kAdd, 1, 6, 0, 32767}}},
      {"single-many-holidays",
       {{.code = "ONE", .holidays = Every(-30000, 9, 400)}},
       {{kAdd, kEmpty, -30005, 0, 300},
        {kSub, kEmpty, -26000, 0, -32768},
        {kDif, kEmpty, -32766, -20000, 0},
        {kSub, kEmpty, -32760, 0, 200}}},
      {"malformed",
       {{.code = "NOWORK", .week = "-------"},
        {.code = "OUTSIDE", .holidays = {10, 11}, .first_holiday = 65535},
        {.code = "MISMATCH", .holidays = {9, 4, 4}, .work_days_per_week = 0},
        {.code = "NEGCOUNT", .holiday_count = -3}},
       {{kAdd, 0, 1, 0, 1},
        {kDif, 1, 1, 20, 0},
        {kAdd, 2, 1, 0, 12},
        {kSub, 2, 30, 0, 5},
        {kAdd, 3, 1, 0, 3}}},
      {"edges-of-the-model",
       {{.code = "EDGE", .week = "SMTWTFS", .holidays = {-32766, 11241769}}},
       {{kSub, 0, -32765, 0, 1},
        {kAdd, 0, 11241768, 0, 1},
        {kAdd, 0, 2918037, 0, 1},
        {kDif, 0, -32767, 11241770, 0},
        {kDif, 0, -32766, 2918037, 0}}},
      {"repeated-codes",
       {{.code = "DUP", .holidays = {3}}, {.code = "DUP", .week = "-MTWTFS"}},
       {{kAdd, 1, 2, 0, 1}, {kSub, 0 | kLower, 8, 0, 2}, {kDif, 1, 1, 8, 0}}},
      {"eight-calendars",
       {{.code = "A"},
        {.code = "B", .week = "S-----S"},
        {.code = "C", .holidays = {100, 200}},
        {.code = "D"},
        {.code = "E"},
        {.code = "F"},
        {.code = "G"},
        {.code = "HHHHHHHH", .holidays = {1, 2, 3}}},
       {{kAdd, 7, 0, 0, 2},
        {kSub, 6 | kLower, 10, 0, 3},
        {kDif, 2, 50, 250, 0},
        {kAdd, 1, 3, 0, -4}}},
      // WorkDaysPerWeek 0 with the Monday flag: steps of 7 days never find anything;
      // the last holiday on the model's last day, one element out of order.
      {"crafted-idle-forward",
       {{.code = "IDLE",
         .week = "-M-----",
         .holidays = SpreadOneOutOfOrder(0, 11241769, kFullRun),
         .work_days_per_week = 0}},
       {{kAdd, 0, 12000, 0, 7}, {kAdd, 0, 12000, 0, 3}, {kSub, 0, 12000, 0, 300}}},
      // Its backward twin: the first holiday on the model's first day.
      {"crafted-idle-backward",
       {{.code = "IDLE",
         .week = "-M-----",
         .holidays = SpreadOneOutOfOrder(-32766, 11000000, kFullRun),
         .work_days_per_week = 0}},
       {{kSub, 0, 2900000, 0, 7}, {kSub, 0, 2900000, 0, 3}, {kAdd, 0, 2900000, 0, 300}}},
      // A well-formed Monday-to-Friday file but for two holidays exchanged.
      {"crafted-two-swapped",
       {{.code = "STD", .holidays = SpreadOneOutOfOrder(-30000, 11200000, kFullRun)}},
       {{kAdd, 0, -29000, 0, 32767},
        {kSub, 0, 2900000, 0, 32767},
        {kDif, 0, -32766, 2925757, 0},
        {kAdd, 0, 2000000, 0, -1000}}},
      // WorkDaysPerWeek 1 with two working weekdays and a holiday on every Monday:
      // a move of 7 steps week by week through all of them.
      {"crafted-weekly-holidays",
       {{.code = "WEEKLY",
         .week = "-MT----",
         .holidays = Every(-32765, 7, kFullRun),
         .work_days_per_week = 1}},
       {{kAdd, 0, -32765, 0, 7}, {kSub, 0, 2800000, 0, 7}, {kAdd, 0, -32765, 0, 32767}}},
  };
  for (const Seed& seed : seeds) {
    const std::vector<uint8_t> image = BuildCalendarFile(seed.calendars);
    if (argc == 3 && !Write(std::string(argv[2]) + "/" + seed.name, image)) return 1;
    std::vector<uint8_t> input;
    Put(input, static_cast<uint32_t>(image.size()), 2);
    input.insert(input.end(), image.begin(), image.end());
    for (const Call& c : seed.calls) {
      Put(input, c.op, 1);
      Put(input, c.selector, 1);
      Put(input, static_cast<uint32_t>(c.first), 4);
      Put(input, static_cast<uint32_t>(c.second), 4);
      Put(input, static_cast<uint16_t>(c.count), 2);
    }
    if (!Write(std::string(argv[1]) + "/" + seed.name, input)) return 1;
  }
  return 0;
}
