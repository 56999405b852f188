// Fault injection in the manner of an N-th-call loop: for N = 1, 2, ... the N-th
// platform call (memory or file operation, counted together) of a whole session
// fails, where the session is LOADCALENDAR, DCALDIF, DCALADD, DCALSUB and
// DESTROYCALENDAR; the loop ends with the first N that the session no longer
// reaches. Every run must end in success or in the defined failure: result 0 with
// the outputs the contract gives, no lock held, and, once the host has destroyed
// what it holds, no block and no file left.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "calendar/file_format.h"
#include "entry/entry_points.h"
#include "entry/load.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_memory.h"
#include "support/calendar_builder.h"
#include "window/fake/fake_ui.h"

namespace tallycal::calendar {
namespace {

using platform::FakeFiles;
using platform::FakeMemory;
using platform::FileOp;
using platform::FileStatus;
using platform::MemoryOp;

// Counts the platform calls of a session and arms the test double's own failure
// for call number fail_at (0: none), so each failure behaves as the doubles define.
struct Countdown {
  int fail_at = 0;
  int calls = 0;
  std::string hit;  // the operation that failed

  bool Tick(const char* op) {
    if (++calls != fail_at) return false;
    hit = op;
    return true;
  }
  // True when the failing call came after `before` calls and has happened.
  bool HitSince(int before) const { return fail_at > before && fail_at <= calls; }
};

class FaultingMemory : public platform::Memory {
 public:
  FaultingMemory(FakeMemory& fake, Countdown& countdown) : fake_(fake), countdown_(countdown) {}
  platform::Handle GlobalAlloc(uint16_t flags, uint32_t bytes) override {
    Arm(MemoryOp::kAlloc, "alloc");
    return fake_.GlobalAlloc(flags, bytes);
  }
  void* GlobalLock(platform::Handle h) override {
    Arm(MemoryOp::kLock, "lock");
    return fake_.GlobalLock(h);
  }
  uint16_t GlobalUnlock(platform::Handle h) override {
    Arm(MemoryOp::kUnlock, "unlock");
    return fake_.GlobalUnlock(h);
  }
  platform::Handle GlobalFree(platform::Handle h) override {
    Arm(MemoryOp::kFree, "free");
    return fake_.GlobalFree(h);
  }
  uint32_t GlobalSize(platform::Handle h) override {
    Arm(MemoryOp::kSize, "global size");
    return fake_.GlobalSize(h);
  }
  bool Attach(platform::Handle h, void* object, DestroyAttachment destroy) override {
    return fake_.Attach(h, object, destroy);
  }
  void* Attachment(platform::Handle h) override { return fake_.Attachment(h); }

 private:
  void Arm(MemoryOp op, const char* name) {
    if (countdown_.Tick(name)) fake_.FailNext(op);
  }
  FakeMemory& fake_;
  Countdown& countdown_;
};

class FaultingFiles : public platform::Files {
 public:
  FaultingFiles(FakeFiles& fake, Countdown& countdown, FileStatus status)
      : fake_(fake), countdown_(countdown), status_(status) {}
  FileStatus Open(std::string_view name, platform::FileId& file) override {
    Arm(FileOp::kOpen, "open");
    return fake_.Open(name, file);
  }
  FileStatus Size(platform::FileId file, uint64_t& bytes) override {
    Arm(FileOp::kSize, "file size");
    return fake_.Size(file, bytes);
  }
  FileStatus Read(platform::FileId file, void* into, uint32_t count) override {
    Arm(FileOp::kRead, "read");
    return fake_.Read(file, into, count);
  }
  FileStatus Close(platform::FileId file) override {
    Arm(FileOp::kClose, "close");
    return fake_.Close(file);
  }

 private:
  void Arm(FileOp op, const char* name) {
    if (countdown_.Tick(name)) fake_.FailNext(op, status_);
  }
  FakeFiles& fake_;
  Countdown& countdown_;
  FileStatus status_;
};

constexpr int16_t kCountFill = 0x5A5A;
constexpr char kResultFill = '#';

// What one session gave: result and output of each working-day call.
struct Outputs {
  int32_t dif = -1, add = -1, sub = -1;
  int16_t count = kCountFill;
  std::string added, subtracted;
};

struct Scenario {
  const char* name;
  std::vector<testing::CalendarLayout> calendars;
  const char* code;
  FileStatus file_status;  // what a failing file call reports
};

// Names the scenario in test listings (instead of a dump of its bytes).
void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

class FaultInjectionTest : public ::testing::TestWithParam<Scenario> {};

// Runs one session with call `fail_at` failing (0: none), checking every step.
// `expected` is the fault-free session's outputs (null while it is being made).
Outputs RunSession(const Scenario& s, int fail_at, const Outputs* expected, Countdown& countdown) {
  FakeMemory fake_memory;
  FakeFiles fake_files;
  platform::FakeUi ui;
  countdown = Countdown();
  countdown.fail_at = fail_at;
  FaultingMemory memory(fake_memory, countdown);
  FaultingFiles files(fake_files, countdown, s.file_status);
  platform::Platform on{memory, files, ui};
  const std::vector<uint8_t> image = testing::BuildCalendarFile(s.calendars);
  fake_files.AddFile("/cal/test.cal", image);

  uint16_t handle = 4242;
  const LoadResult load = LoadCalendar(on, &handle, "/cal/test.cal");
  EXPECT_EQ(load.outcome == LoadOutcome::kLoaded, !countdown.HitSince(0));
  EXPECT_EQ(fake_files.OpenFiles(), 0) << "the file is closed on every path";
  if (handle == 0) {
    EXPECT_EQ(fake_memory.LiveBlocks(), 0u);
  } else {
    EXPECT_EQ(fake_memory.LockCount(handle), 0u);
  }
  // The image holds the whole file when the read succeeded.
  const bool complete = load.outcome == LoadOutcome::kLoaded ||
                        load.outcome == LoadOutcome::kCloseFailed ||
                        load.outcome == LoadOutcome::kUnlockFailed;

  Outputs out;
  // One working-day call: `call` runs it and gives the result; `written` says
  // whether its output left the fill; `same` whether it equals the expected one.
  auto check_call = [&](const char* what, auto call, auto written, auto same, int32_t ref) {
    SCOPED_TRACE(what);
    const int before = countdown.calls;
    const int32_t r = call();
    EXPECT_TRUE(r == 0 || r == 1);
    if (handle != 0) {
      EXPECT_EQ(fake_memory.LockCount(handle), 0u) << "no lock held";
    }
    const bool faulted = countdown.HitSince(before);
    if (handle == 0 || (faulted && countdown.hit != "unlock")) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(written()) << "nothing written after failing " << countdown.hit;
    } else if (expected != nullptr && complete) {
      EXPECT_EQ(r, faulted ? 0 : ref);
      EXPECT_TRUE(same());
    } else if (r == 0 && !faulted) {
      EXPECT_FALSE(written());
    }
    return r;
  };

  char code[16];
  std::strcpy(code, s.code);
  out.dif = check_call(
      "DCALDIF",
      [&] { return CalendarDif(on, &handle, code, "1989-09-18", "1989-10-25", &out.count); },
      [&] { return out.count != kCountFill; }, [&] { return out.count == expected->count; },
      expected ? expected->dif : 0);

  char result[11];
  auto move = [&](auto fn, std::string& text, const char* date, int16_t n, const char* what,
                  int32_t ref, const std::string* ref_text) {
    std::memset(result, kResultFill, sizeof result);
    std::strcpy(code, s.code);
    const int32_t r = check_call(
        what, [&] { return fn(on, &handle, code, date, result, &n); },
        [&] { return result[0] != kResultFill; },
        [&] {
          return ref_text->empty() ? result[0] == kResultFill
                                   : ref_text->c_str() == std::string(result);
        },
        ref);
    if (result[0] != kResultFill) text = result;
    return r;
  };
  out.add = move(CalendarAdd, out.added, "1989-09-19", 7, "DCALADD", expected ? expected->add : 0,
                 expected ? &expected->added : nullptr);
  out.sub = move(CalendarSub, out.subtracted, "1989-10-02", 9, "DCALSUB",
                 expected ? expected->sub : 0, expected ? &expected->subtracted : nullptr);

  // The host releases what it holds; a refused free leaves the handle to retry.
  const uint16_t held = handle;
  const int32_t destroyed = DestroyCalendar(memory, &handle);
  if (held == 0) {
    EXPECT_EQ(destroyed, 0);
  } else if (destroyed == 0) {
    EXPECT_EQ(countdown.hit, "free");
    EXPECT_EQ(handle, held);
    EXPECT_TRUE(fake_memory.IsLive(held));
    EXPECT_EQ(DestroyCalendar(memory, &handle), 1);
  }
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(fake_memory.LiveBlocks(), 0u) << "nothing leaked";
  EXPECT_EQ(fake_files.OpenFiles(), 0);
  return out;
}

TEST_P(FaultInjectionTest, EveryPlatformCallFailingInTurn) {
  const Scenario& s = GetParam();
  Countdown countdown;
  const Outputs expected = RunSession(s, 0, nullptr, countdown);
  const int calls = countdown.calls;
  ASSERT_GT(calls, 10);

  std::set<std::string> hit;
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    RunSession(s, n, &expected, countdown);
    if (!countdown.HitSince(0)) break;
    hit.insert(countdown.hit);
  }
  // A session that fails a call makes fewer calls, never more than the clean one.
  EXPECT_EQ(n, calls + 1);
  const std::set<std::string> every{"alloc", "lock",      "unlock", "free", "global size",
                                    "open",  "file size", "read",   "close"};
  EXPECT_EQ(hit, every);
}

const Scenario kScenarios[] = {
    {"io_error",
     {{.code = "STD", .holidays = {3, 30}}, {.code = "SIX", .week = "-MTWTFS"}},
     "std",
     FileStatus::kIoError},
    {"short_read",
     {{.code = "STD", .holidays = {3}}, {.code = "SIX", .week = "-MTWTFS"}},
     "six",
     FileStatus::kShortRead},
    {"single_calendar_empty_code",
     {{.code = "ONE", .holidays = {3, 4, 5}}},
     "",
     FileStatus::kAccessDenied},
    {"unknown_code", {{.code = "STD"}, {.code = "SIX"}}, "nope", FileStatus::kIoError},
};

INSTANTIATE_TEST_SUITE_P(Sessions, FaultInjectionTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallycal::calendar
