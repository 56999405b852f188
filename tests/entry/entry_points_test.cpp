#include "entry/entry_points.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "calendar/file_format.h"
#include "cases/working_day_cases.h"
#include "entry/load.h"
#include "entry/state.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_memory.h"
#include "support/calendar_builder.h"
#include "window/fake/fake_ui.h"

namespace tallycal::calendar {
namespace {

using platform::MemoryOp;
using testing::BuildCalendarFile;
using testing::CalendarLayout;

CalendarCode Code(const char* text) {
  CalendarCode c;
  PadCalendarCode(text, c);
  return c;
}

TEST(FindCalendar, ReportsWhatItCannotFind) {
  const auto image = BuildCalendarFile({{.code = "STD"}, {.code = "SAT"}});
  platform::FakeUi ui;
  CalendarIndex index = 5;
  EXPECT_TRUE(FindCalendar(image.data(), Code("SAT"), index, ui));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(static_cast<int>(ui.ShownMessages().size()), 0);

  EXPECT_FALSE(FindCalendar(image.data(), Code("NOPE"), index, ui));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(static_cast<int>(ui.ShownMessages().size()), 1);
  EXPECT_EQ(ui.ShownMessages().back(), "Kestrune-Network data contains invalid calendar codes");

  index = 5;
  EXPECT_FALSE(FindCalendar(nullptr, Code("STD"), index, ui));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ui.ShownMessages().back(), "Kestrune-Calendar could not be loaded");
}

// On the calendars STD and SAT of the shared case tables.
class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = Load(BuildCalendarFile({cases::StdCalendar(), cases::SatCalendar()}));
  }

  uint16_t Load(const std::vector<uint8_t>& bytes) {
    const std::string name = "cal" + std::to_string(files_loaded++);
    files.AddFile(name, bytes);
    uint16_t h = 0;
    EXPECT_EQ(LoadCalendar(platform, &h, name.c_str()).outcome, LoadOutcome::kLoaded);
    return h;
  }

  int32_t Dif(const char* code, const char* from, const char* to, int16_t& count) {
    std::string writable = code;
    return CalendarDif(platform, &handle, writable.data(), from, to, &count);
  }
  int32_t Move(bool add, const char* code, const char* date, int16_t count, std::string& out) {
    std::string writable = code;
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    buffer[15] = '\0';
    const int32_t r =
        (add ? CalendarAdd : CalendarSub)(platform, &handle, writable.data(), date, buffer, &count);
    out = buffer;
    return r;
  }

  platform::FakeMemory memory;
  platform::FakeFiles files;
  platform::FakeUi ui;
  platform::Platform platform{memory, files, ui};
  uint16_t handle = 0;
  int files_loaded = 0;
};

TEST_F(EntryPoints, WorkedExamples) {
  for (const cases::CountCase& c : cases::kCountCases) {
    SCOPED_TRACE(::testing::Message() << "D " << c.code << " " << c.from);
    int16_t count = 12345;
    EXPECT_EQ(Dif(c.code, c.from, c.to, count), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(memory.LockCount(handle), 0u);
  }
  for (const cases::MoveCase& c : cases::kMoveCases) {
    SCOPED_TRACE(::testing::Message() << c.op << " " << c.code << " " << c.date);
    std::string out;
    EXPECT_EQ(Move(c.op == 'A', c.code, c.date, c.count, out), c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(memory.LockCount(handle), 0u);
  }
}

TEST_F(EntryPoints, UnknownCodeShowsMessage121Once) {
  char code[] = "nope";
  int16_t count = 77;
  EXPECT_EQ(CalendarDif(platform, &handle, code, "1989-09-18", "1989-09-25", &count), 0);
  EXPECT_STREQ(code, "NOPE");
  EXPECT_EQ(count, 77);
  EXPECT_EQ(static_cast<int>(ui.ShownMessages().size()), 1);
  EXPECT_EQ(ui.ShownMessages().back(), "Kestrune-Network data contains invalid calendar codes");
  EXPECT_EQ(memory.LockCount(handle), 0u);
  // The same handle works in the next call.
  char std_code[] = "STD";
  EXPECT_EQ(CalendarDif(platform, &handle, std_code, "1989-09-18", "1989-09-25", &count), 1);
  EXPECT_EQ(count, 4);
}

TEST_F(EntryPoints, OutcomeTable) {
  struct Case {
    const char* what;
    uint16_t handle_delta;  // added to the loaded handle: a handle never issued
    bool zero_handle;
    const char* code;
    const char* date;
    bool hold_lock;  // another lock on the block is held during the call
    bool fail_lock;
    const char* code_after;
    bool written;
    int reports;
    int32_t result;
  } cases[] = {
      {"zero handle", 0, true, "std", "1989-09-19", false, false, "std", false, 0, 0},
      {"unknown handle", 1000, false, "std", "1989-09-19", false, false, "std", false, 0, 0},
      {"lock fails", 0, false, "std", "1989-09-19", false, true, "std", false, 0, 0},
      {"unknown code", 0, false, "xyz", "1989-09-19", false, false, "XYZ", false, 1, 0},
      {"bad date", 0, false, "std", "1989-02-30", false, false, "STD", false, 0, 0},
      {"still locked", 0, false, "std", "1989-09-19", true, false, "STD", true, 0, 0},
      {"success", 0, false, "std", "1989-09-19", false, false, "STD", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int reports_before = static_cast<int>(ui.ShownMessages().size());
    uint16_t h = c.zero_handle ? 0 : static_cast<uint16_t>(handle + c.handle_delta);
    if (c.hold_lock) memory.GlobalLock(handle);
    if (c.fail_lock) memory.FailNext(MemoryOp::kLock);
    frame::CallGuard = 0;
    char code[8];
    std::strcpy(code, c.code);
    char out[16];
    std::memset(out, '#', sizeof out);
    const int16_t count = 1;
    EXPECT_EQ(CalendarAdd(platform, &h, code, c.date, out, &count), c.result);
    EXPECT_EQ(frame::CallGuard, frame::kCallGuardMarker);
    EXPECT_STREQ(code, c.code_after);
    EXPECT_EQ(out[0] != '#', c.written);
    if (c.written) {
      EXPECT_STREQ(out, "1989-09-21");
    }
    EXPECT_EQ(static_cast<int>(ui.ShownMessages().size()) - reports_before, c.reports);
    EXPECT_EQ(memory.LockCount(handle), c.hold_lock ? 1u : 0u);
    if (c.hold_lock) memory.GlobalUnlock(handle);
  }
}

// A constant upper-case code in read-only memory is never written to.
TEST_F(EntryPoints, UpperCaseCodeIsNotWritten) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<char*>(
      mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  std::strcpy(mem, "STD");
  ASSERT_EQ(mprotect(mem, page, PROT_READ), 0);
  int16_t count = 0;
  EXPECT_EQ(CalendarDif(platform, &handle, mem, "1989-09-18", "1989-09-25", &count), 1);
  EXPECT_EQ(count, 4);
  munmap(mem, page);
}

TEST_F(EntryPoints, CodeLengths) {
  handle = Load(BuildCalendarFile(cases::CodeLengthCalendars()));
  for (const cases::CodeLengthCase& c : cases::kCodeLengthCases) {
    int16_t count = 0;
    EXPECT_EQ(Dif(c.code, "2024-01-01", "2024-01-08", count), c.result) << c.code;
  }
}

// Images whose fields would make a call read outside them or never end: the call
// fails, writes nothing, shows nothing and releases its lock.
TEST_F(EntryPoints, MalformedImagesFailSafely) {
  struct Case {
    const char* what;
    CalendarLayout layout;
    bool dif_ok;
  } cases[] = {
      {"run past the end", {.code = "BAD", .holidays = {3}, .holiday_count = 2}, false},
      {"first holiday 0", {.code = "BAD", .holidays = {3}, .first_holiday = 0}, false},
      {"run wraps 16 bits",
       {.code = "BAD", .holidays = {3}, .holiday_count = 2, .first_holiday = 65535},
       false},
      {"no working weekday", {.code = "BAD", .week = "-------"}, true},
      {"WorkDaysPerWeek 0", {.code = "BAD", .work_days_per_week = 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handle = Load(BuildCalendarFile({c.layout, {.code = "OTHER"}}));
    int16_t count = 555;
    EXPECT_EQ(Dif("BAD", "2024-01-01", "2024-03-01", count), c.dif_ok ? 1 : 0);
    if (!c.dif_ok) {
      EXPECT_EQ(count, 555);
    }
    std::string out;
    EXPECT_EQ(Move(true, "BAD", "2024-01-01", 7, out), 0);
    EXPECT_EQ(out, "###############");
    EXPECT_EQ(Move(false, "BAD", "2024-01-01", 7, out), 0);
    EXPECT_EQ(static_cast<int>(ui.ShownMessages().size()), 0);
    EXPECT_EQ(memory.LockCount(handle), 0u);
  }
}

}  // namespace
}  // namespace tallycal::calendar
