// Soak: a long series of loads and destroys through the core on the real handle
// table and a real file, many random working-day calls on a set of loaded images,
// and the handle table filled up and emptied again, with memory flat throughout.
// The short form runs in the normal test run; --soak-full runs the full one.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calendar/file_format.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "entry/entry_points.h"
#include "entry/load.h"
#include "load_scale.h"
#include "platform/file.h"
#include "platform/handle_table.h"
#include "support/calendar_builder.h"
#include "window/fake/fake_ui.h"

namespace tallycal::calendar {
namespace {

using dates::DayUnits;
using testing::BuildCalendarFile;
using testing::CalendarLayout;
using testing::soak_scale;

// Bytes in use on the C heap (0 under a sanitizer that keeps its own heap).
size_t HeapInUse() {
  return mallinfo2().uordblks;
}
// What a loop may leave on the heap: allocator bookkeeping, never per-iteration
// growth.
constexpr size_t kHeapSlack = 64 * 1024;

class SoakTest : public ::testing::Test {
 protected:
  platform::HandleTable memory;
  platform::FakeUi ui;
  platform::Platform on{memory, platform::SystemFiles(), ui};
};

TEST_F(SoakTest, LoadAndDestroyManyTimes) {
  const std::string path = testing::WriteTempFile(BuildCalendarFile(
      {{.code = "STD", .holidays = {3, 100, 200}}, {.code = "SIX", .week = "-MTWTFS"}}));
  ASSERT_FALSE(path.empty());
  uint16_t handle = 0;
  // One round first, so that the table's own storage is in place before measuring.
  ASSERT_EQ(LoadCalendar(on, &handle, path.c_str()).outcome, LoadOutcome::kLoaded);
  ASSERT_EQ(DestroyCalendar(memory, &handle), 1);
  const size_t heap_before = HeapInUse();
  for (int64_t i = 0; i < soak_scale.loads; ++i) {
    const LoadResult r = LoadCalendar(on, &handle, path.c_str());
    if (r.outcome != LoadOutcome::kLoaded || handle == 0) {
      FAIL() << "load " << i << " failed";
    }
    if (DestroyCalendar(memory, &handle) != 1 || handle != 0) FAIL() << "destroy " << i;
  }
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  EXPECT_LE(HeapInUse(), heap_before + kHeapSlack);
}

// A working day by its definition, independently of the arithmetic.
bool IsWorkingDay(const CalendarLayout& c, DayUnits day) {
  if (c.week[static_cast<size_t>(dates::WeekdayOf(day))] == '-') return false;
  for (int32_t h : c.holidays) {
    if (h == day) return false;
  }
  return true;
}

TEST_F(SoakTest, RandomWorkingDayCalls) {
  std::vector<int32_t> many;
  for (int32_t d = 0; d < 3000; d += 7) many.push_back(d + 2);  // every Tuesday from day 2
  struct Image {
    std::vector<CalendarLayout> calendars;
    uint16_t handle = 0;
  };
  std::vector<Image> images = {
      {{{.code = "STD", .holidays = {3, 100, 200, 1000}}, {.code = "SIX", .week = "-MTWTFS"}}},
      {{{.code = "ONE", .week = "SMTWTFS", .holidays = many}}},
      {{{.code = "A", .week = "S-----S"},
        {.code = "B", .holidays = {-10, -3, 5, 6, 7}},
        {.code = "C", .week = "--T-T--", .holidays = {9, 16, 23}}}},
  };
  for (Image& image : images) {
    const std::string path = testing::WriteTempFile(BuildCalendarFile(image.calendars));
    ASSERT_EQ(LoadCalendar(on, &image.handle, path.c_str()).outcome, LoadOutcome::kLoaded);
  }

  std::mt19937_64 random(20240205);
  auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(random);
  };
  auto text = [](DayUnits day) {
    const text::ShortText s = dates::FormatSqlDate(day);
    return std::string(s.View());
  };
  const size_t heap_before = HeapInUse();
  int64_t succeeded = 0;
  for (int64_t i = 0; i < soak_scale.calls; ++i) {
    const Image& image = images[static_cast<size_t>(pick(0, 2))];
    const size_t which = static_cast<size_t>(pick(0, image.calendars.size() - 1));
    const CalendarLayout& cal = image.calendars[which];
    char code[9] = {};
    std::strncpy(code, cal.code.c_str(), 8);
    const auto day = static_cast<DayUnits>(pick(-400, 3400));
    const std::string from = text(day);
    const auto count = static_cast<int16_t>(pick(-300, 300));
    const int op = static_cast<int>(pick(0, 2));
    if (op == 0) {
      const std::string to = text(static_cast<DayUnits>(day + count));
      int16_t ab = 0, ba = 0;
      if (CalendarDif(on, &image.handle, code, from.c_str(), to.c_str(), &ab) != 1 ||
          CalendarDif(on, &image.handle, code, to.c_str(), from.c_str(), &ba) != 1 ||
          static_cast<int16_t>(ab + ba) != 0) {
        FAIL() << "DCALDIF " << cal.code << " " << from << " " << to;
      }
      ++succeeded;
      continue;
    }
    char result[11] = {};
    const int32_t r = op == 1 ? CalendarAdd(on, &image.handle, code, from.c_str(), result, &count)
                              : CalendarSub(on, &image.handle, code, from.c_str(), result, &count);
    if (r != 1) FAIL() << (op == 1 ? "DCALADD " : "DCALSUB ") << cal.code << " " << from;
    DayUnits moved = 0;
    if (!dates::ParseSqlDate(text::ShortText::Of(result), moved) || !IsWorkingDay(cal, moved)) {
      FAIL() << result << " is not a working day of " << cal.code;
    }
    ++succeeded;
  }
  EXPECT_EQ(succeeded, soak_scale.calls);
  EXPECT_LE(HeapInUse(), heap_before + kHeapSlack);
  for (Image& image : images) EXPECT_EQ(DestroyCalendar(memory, &image.handle), 1);
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

TEST_F(SoakTest, ExhaustedHandleTableRefusesAndRecovers) {
  const std::string path = testing::WriteTempFile(BuildCalendarFile({{.code = "STD"}}));
  std::vector<uint16_t> handles;
  handles.reserve(platform::kHandleCount);
  uint16_t handle = 0;
  ASSERT_EQ(LoadCalendar(on, &handle, path.c_str()).outcome, LoadOutcome::kLoaded);
  ASSERT_EQ(DestroyCalendar(memory, &handle), 1);
  const size_t heap_before = HeapInUse();
  for (int round = 0; round < soak_scale.exhaustions; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (;;) {
      handle = 4242;
      const LoadResult r = LoadCalendar(on, &handle, path.c_str());
      if (r.outcome == LoadOutcome::kAllocFailed) break;
      ASSERT_EQ(r.outcome, LoadOutcome::kLoaded);
      handles.push_back(handle);
      ASSERT_LE(handles.size(), platform::kHandleCount);
    }
    EXPECT_EQ(handle, 0) << "a refused load leaves handle 0";
    EXPECT_EQ(handles.size(), platform::kHandleCount);
    EXPECT_EQ(memory.LiveBlocks(), platform::kHandleCount);

    // One freed handle is enough for the next load, which gets that number back.
    const uint16_t freed = handles[handles.size() / 2];
    uint16_t victim = freed;
    ASSERT_EQ(DestroyCalendar(memory, &victim), 1);
    ASSERT_EQ(LoadCalendar(on, &handle, path.c_str()).outcome, LoadOutcome::kLoaded);
    EXPECT_EQ(handle, freed);
    char code[] = "std";
    int16_t count = 0;
    EXPECT_EQ(CalendarDif(on, &handle, code, "1989-09-18", "1989-09-25", &count), 1);
    EXPECT_EQ(count, 5);

    for (uint16_t& h : handles) ASSERT_EQ(DestroyCalendar(memory, &h), 1);
    handles.clear();
    EXPECT_EQ(memory.LiveBlocks(), 0u);
  }
  EXPECT_LE(HeapInUse(), heap_before + kHeapSlack);
}

}  // namespace
}  // namespace tallycal::calendar
