// LOADCALENDAR and DESTROYCALENDAR over the platform doubles.
#include "entry/load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/arithmetic.h"
#include "calendar/file_format.h"
#include "entry/state.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_memory.h"
#include "support/calendar_builder.h"
#include "window/fake/fake_ui.h"

namespace tallycal::calendar {
namespace {

using platform::FileOp;
using platform::FileStatus;
using platform::MemoryOp;
using testing::BuildCalendarFile;
using testing::CalendarLayout;

// LOADCALENDAR step by step over the doubles: what each failing step leaves.
class LoadCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddFile("/cal/std.cal", BuildCalendarFile({{.code = "STD", .holidays = {3, 8}}}));
    frame::CurrentCalendar = nullptr;
  }
  platform::FakeMemory memory;
  platform::FakeFiles files;
  platform::FakeUi ui;
  platform::Platform platform{memory, files, ui};
};

TEST_F(LoadCalendarTest, LoadsTheWholeFileAndUnlocks) {
  uint16_t handle = 777;
  const LoadResult r = LoadCalendar(platform, &handle, "  /cal/std.cal\t");
  EXPECT_EQ(r.outcome, LoadOutcome::kLoaded);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(memory.LockCount(handle), 0u);
  EXPECT_EQ(memory.GlobalSize(handle), 176u + 8u);
  EXPECT_NE(frame::CurrentCalendar, nullptr);
  EXPECT_EQ(files.OpenedNames().back(), "/cal/std.cal");
  EXPECT_EQ(files.OpenFiles(), 0);
  // The image's derived data is made once, here, and held by the block.
  const auto* derived = static_cast<const ImageIndex*>(memory.Attachment(handle));
  ASSERT_NE(derived, nullptr);
  EXPECT_TRUE(derived->ascending[0]);

  EXPECT_EQ(DestroyCalendar(memory, &handle), 1);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(DestroyCalendar(memory, &handle), 0);
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

TEST_F(LoadCalendarTest, EachFailingStep) {
  enum Block { kNone, kUnlocked, kLocked };
  struct Case {
    const char* step;
    void (*arm)(platform::FakeMemory&, platform::FakeFiles&);
    LoadOutcome outcome;
    bool handle_written;
    Block block;
  } cases[] = {
      {"open", [](auto&, auto& f) { f.FailNext(FileOp::kOpen, FileStatus::kNotFound); },
       LoadOutcome::kOpenFailed, false, kNone},
      {"size", [](auto&, auto& f) { f.FailNext(FileOp::kSize); }, LoadOutcome::kSizeFailed, false,
       kNone},
      {"alloc", [](auto& m, auto&) { m.FailNext(MemoryOp::kAlloc); }, LoadOutcome::kAllocFailed,
       false, kNone},
      {"lock", [](auto& m, auto&) { m.FailNext(MemoryOp::kLock); }, LoadOutcome::kLockFailed, true,
       kUnlocked},
      {"read", [](auto&, auto& f) { f.FailNext(FileOp::kRead); }, LoadOutcome::kReadFailed, true,
       kUnlocked},
      {"short read", [](auto&, auto& f) { f.FailNext(FileOp::kRead, FileStatus::kShortRead); },
       LoadOutcome::kReadFailed, true, kUnlocked},
      {"close", [](auto&, auto& f) { f.FailNext(FileOp::kClose); }, LoadOutcome::kCloseFailed, true,
       kUnlocked},
      {"unlock", [](auto& m, auto&) { m.FailNext(MemoryOp::kUnlock); }, LoadOutcome::kUnlockFailed,
       true, kUnlocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    c.arm(memory, files);
    uint16_t handle = 4242;
    const LoadResult r = LoadCalendar(platform, &handle, "/cal/std.cal");
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(handle != 0, c.handle_written);
    EXPECT_EQ(files.OpenFiles(), 0) << "the file is closed on every path";
    if (c.block == kNone) {
      EXPECT_EQ(memory.LiveBlocks(), 0u);
    } else {
      EXPECT_TRUE(memory.IsLive(handle));
      EXPECT_EQ(memory.LockCount(handle), 0u);
    }
    if (std::string(c.step) == "lock") {
      EXPECT_EQ(frame::CurrentCalendar, nullptr);
    }
    // Whatever happened, DESTROYCALENDAR releases what the host holds.
    EXPECT_EQ(DestroyCalendar(memory, &handle), c.handle_written ? 1 : 0);
    EXPECT_EQ(memory.LiveBlocks(), 0u);
    memory.ClearFailures();
    files.ClearFailures();
  }
}

TEST_F(LoadCalendarTest, RefusesWhatCannotBeACalendarFile) {
  files.AddFile("short", std::string(175, ' '));
  files.AddFile("min", std::string(176, ' '));
  files.AddFile("max", std::string(65535, ' '));
  files.AddFile("long", std::string(65536, ' '));
  files.AddFile("huge", "x", {.reported_size = (uint64_t{1} << 32) + 200});
  struct Case {
    const char* name;
    LoadOutcome outcome;
  } cases[] = {{"short", LoadOutcome::kTooShort}, {"min", LoadOutcome::kLoaded},
               {"max", LoadOutcome::kLoaded},     {"long", LoadOutcome::kTooLong},
               {"huge", LoadOutcome::kTooLong},   {" \t  ", LoadOutcome::kEmptyName},
               {"", LoadOutcome::kEmptyName},     {"missing", LoadOutcome::kOpenFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t handle = 1;
    EXPECT_EQ(LoadCalendar(platform, &handle, c.name).outcome, c.outcome);
    EXPECT_EQ(handle != 0, c.outcome == LoadOutcome::kLoaded);
    EXPECT_EQ(files.OpenFiles(), 0);
    DestroyCalendar(memory, &handle);
  }
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

TEST_F(LoadCalendarTest, NameIsCutAndNormalisedBeforeTheOpen) {
  const std::string dir = "/" + std::string(90, 'd');
  uint16_t handle = 0;
  LoadCalendar(platform, &handle, ("\t " + dir + "/  a   b.cal").c_str());
  EXPECT_EQ(files.OpenedNames().back(), dir.substr(0, 79));
  LoadCalendar(platform, &handle, std::string(300, 'n').c_str());
  EXPECT_EQ(files.OpenedNames().back(), std::string(79, 'n'));
  LoadCalendar(platform, &handle, "  My  Cal.cal ");
  EXPECT_EQ(files.OpenedNames().back(), "My Cal.cal");
}

TEST_F(LoadCalendarTest, ReloadingIntoAHeldHandleKeepsTheEarlierBlock) {
  uint16_t handle = 0;
  ASSERT_EQ(LoadCalendar(platform, &handle, "/cal/std.cal").outcome, LoadOutcome::kLoaded);
  const uint16_t first = handle;
  ASSERT_EQ(LoadCalendar(platform, &handle, "/cal/std.cal").outcome, LoadOutcome::kLoaded);
  EXPECT_NE(handle, first);
  EXPECT_TRUE(memory.IsLive(first));
  EXPECT_EQ(memory.LiveBlocks(), 2u);
}

TEST_F(LoadCalendarTest, DestroyLeavesAHandleThatCannotBeFreed) {
  uint16_t handle = 0;
  ASSERT_EQ(LoadCalendar(platform, &handle, "/cal/std.cal").outcome, LoadOutcome::kLoaded);
  memory.FailNext(MemoryOp::kFree);
  const uint16_t held = handle;
  EXPECT_EQ(DestroyCalendar(memory, &handle), 0);
  EXPECT_EQ(handle, held);
  EXPECT_EQ(DestroyCalendar(memory, &handle), 1);
}

}  // namespace
}  // namespace tallycal::calendar
