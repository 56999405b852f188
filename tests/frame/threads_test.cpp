// The ten exports from many threads at once: every result equals the one that a
// single thread gets for the same inputs, while loads and destroys run beside the
// calls. Bounded in time as well as in work, so that the ThreadSanitizer build
// stays within seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/calendar_builder.h"
#include "support/child_process.h"
#include "tallycal.h"

namespace {

using tallycal::testing::BuildCalendarFile;
using tallycal::testing::CalendarLayout;
using tallycal::testing::RunDetached;
using tallycal::testing::WriteTempFile;
using Clock = std::chrono::steady_clock;

constexpr char kReportLine[] =
    "Terminating Error: Kestrune-Network data contains invalid calendar codes\n";

int Threads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 4u, 8u));
}

std::vector<int32_t> Holidays(std::mt19937& rng, int n, bool ascending) {
  std::uniform_int_distribution<int32_t> day(0, 25000);  // 1989 to 2058
  std::vector<int32_t> days;
  for (int i = 0; i < n; ++i) days.push_back(day(rng));
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  if (!ascending) std::shuffle(days.begin(), days.end(), rng);
  return days;
}

// Three files: two calendars with ascending holidays; one calendar alone; one
// whose holidays are not in order (the walk in list order).
std::vector<std::string> WriteFiles() {
  std::mt19937 rng(12);
  const std::vector<std::vector<CalendarLayout>> files = {
      {{.code = "STD", .holidays = Holidays(rng, 600, true)},
       {.code = "SAT", .week = "-MTWTFS", .holidays = Holidays(rng, 40, true)}},
      {{.code = "ONE", .week = "--TWT--", .holidays = Holidays(rng, 3000, true)}},
      {{.code = "STD", .holidays = Holidays(rng, 200, false)}, {.code = "WK", .week = "SMTWTFS"}},
  };
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    paths.push_back(WriteTempFile(BuildCalendarFile(files[i]), "t" + std::to_string(i) + ".cal"));
  }
  return paths;
}

enum Kind { kDif, kAdd, kSub, kSqlToUnits, kUnitsToSql, kArtToUnits, kUnitsToArt, kWep, kKinds };

struct Op {
  Kind kind;
  int file;
  std::string code, a, b;
  int16_t count;
  int32_t units;
};

// Everything a call gives back or changes.
struct Outcome {
  int32_t result = -1;
  std::string code, text;
  int32_t units = 0;
  int16_t count = 0;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(const Op& op, const Outcome& o) {
  return "kind " + std::to_string(op.kind) + " file " + std::to_string(op.file) + " code '" +
         op.code + "' a '" + op.a + "' b '" + op.b + "' count " + std::to_string(op.count) +
         " units " + std::to_string(op.units) + " -> result " + std::to_string(o.result) +
         " code '" + o.code + "' text '" + o.text + "' units " + std::to_string(o.units) +
         " count " + std::to_string(o.count);
}

std::vector<Op> MakeOps(int n) {
  std::mt19937 rng(34);
  // The codes that each file holds, in either case, and the empty code.
  const std::vector<std::vector<const char*>> codes = {
      {"std", "STD", "sat", ""}, {"one", "ONE", "any", ""}, {"std", "wk", "Wk", ""}};
  std::uniform_int_distribution<int32_t> units(-40000, 3000000), day(-2000, 30000);
  std::uniform_int_distribution<int> pick(0, 1 << 20), count(-400, 400);
  auto sql = [&](bool valid_only) {
    if (!valid_only && pick(rng) % 16 == 0) return std::string(pick(rng) % 2 ? "2024-02-30" : "x");
    int32_t u = day(rng);
    char text[11];
    DUNITSTOSQL(text, &u);
    return std::string(text);
  };
  std::vector<Op> ops;
  for (int i = 0; i < n; ++i) {
    Op op{static_cast<Kind>(pick(rng) % kKinds), pick(rng) % 3, "", "", "", 0, 0};
    op.code = codes[static_cast<size_t>(op.file)][static_cast<size_t>(pick(rng) % 4)];
    // A code that no file holds now and then: the report, one line on stderr.
    if (op.file != 1 && pick(rng) % 512 == 0) op.code = "nope";
    op.a = sql(false);
    op.b = sql(false);
    op.count = static_cast<int16_t>(count(rng));
    op.units = units(rng);
    if (op.kind == kArtToUnits) {
      char art[11];
      DUNITSTOART(art, &op.units);
      op.a = pick(rng) % 8 == 0 ? "31-Feb-91" : art;
    }
    ops.push_back(op);
  }
  return ops;
}

Outcome Call(const Op& op, const uint16_t* handle) {
  Outcome o;
  char code[16];
  std::snprintf(code, sizeof code, "%s", op.code.c_str());
  char text[16];
  std::memset(text, '#', sizeof text);
  text[15] = '\0';
  int32_t units = 12345;
  int16_t count = 777;
  switch (op.kind) {
    case kDif:
      o.result = DCALDIF(handle, code, op.a.c_str(), op.b.c_str(), &count);
      break;
    case kAdd:
      o.result = DCALADD(handle, code, op.a.c_str(), text, &op.count);
      break;
    case kSub:
      o.result = DCALSUB(handle, code, op.a.c_str(), text, &op.count);
      break;
    case kSqlToUnits:
      o.result = DSQLTOUNITS(op.a.c_str(), &units);
      break;
    case kUnitsToSql:
      o.result = DUNITSTOSQL(text, &op.units);
      break;
    case kArtToUnits:
      o.result = DARTTOUNITS(op.a.c_str(), &units);
      break;
    case kUnitsToArt:
      o.result = DUNITSTOART(text, &op.units);
      break;
    default:
      o.result = WEP(static_cast<int16_t>(op.count));
      break;
  }
  o.code = code;
  o.text = text;
  o.units = units;
  o.count = count;
  return o;
}

bool Reports(const Op& op) {
  return op.code == "nope" && op.kind <= kSub;
}

// Collects the first few mismatches from any thread.
struct Faults {
  std::atomic<int> count{0};
  std::mutex mutex;
  std::string first;
  void Add(const std::string& what) {
    if (count.fetch_add(1) < 5) {
      std::lock_guard<std::mutex> lock(mutex);
      first += what + "\n";
    }
  }
};

// Threads x handles x every export. Each thread works on handles of its own
// (destroyed and loaded again as it goes) and on handles that all threads share;
// each result is checked against the single-threaded run of the same operation.
TEST(Threads, EveryExportAgreesWithOneThread) {
  const std::vector<std::string> paths = WriteFiles();
  const auto r = RunDetached([&] {
    const std::vector<Op> ops = MakeOps(3000);
    std::vector<Outcome> expected;
    {
      uint16_t handles[3] = {};
      for (int f = 0; f < 3; ++f) {
        if (LOADCALENDAR(&handles[f], paths[static_cast<size_t>(f)].c_str()) != 1) return 10;
      }
      for (const Op& op : ops) expected.push_back(Call(op, &handles[op.file]));
      for (uint16_t& h : handles) {
        if (DESTROYCALENDAR(&h) != 1) return 11;
      }
    }
    uint16_t shared[3] = {};
    for (int f = 0; f < 3; ++f) {
      if (LOADCALENDAR(&shared[f], paths[static_cast<size_t>(f)].c_str()) != 1) return 12;
    }
    Faults faults;
    std::atomic<long> calls{0}, reports{0};
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    auto worker = [&](int t) {
      uint16_t own[3] = {};
      for (int f = 0; f < 3; ++f) {
        if (LOADCALENDAR(&own[f], paths[static_cast<size_t>(f)].c_str()) != 1)
          faults.Add("load of own handle failed");
      }
      long done = 0;
      // At least one whole pass over the operations, then on until the deadline
      // or the fortieth pass.
      for (size_t n = 0; n < 40 * ops.size(); ++n) {
        if (n >= ops.size() && Clock::now() > deadline) break;
        const size_t i = (n + static_cast<size_t>(t) * 397) % ops.size();
        const Op& op = ops[i];
        const uint16_t* handle = n % 2 == 0 ? &own[op.file] : &shared[op.file];
        const Outcome got = Call(op, handle);
        if (!(got == expected[i])) faults.Add("got " + Describe(op, got));
        if (Reports(op)) reports.fetch_add(1);
        ++done;
        if (n % 61 == 0) {  // a destroy and a load of one of its own
          uint16_t& h = own[n % 3];
          if (DESTROYCALENDAR(&h) != 1 || h != 0) faults.Add("destroy of own handle failed");
          if (LOADCALENDAR(&h, paths[n % 3].c_str()) != 1 || h == 0)
            faults.Add("reload of own handle failed");
        }
      }
      for (uint16_t& h : own) {
        if (DESTROYCALENDAR(&h) != 1) faults.Add("final destroy failed");
      }
      calls.fetch_add(done);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads(); ++t) threads.emplace_back(worker, t);
    for (std::thread& thread : threads) thread.join();
    for (uint16_t& h : shared) {
      if (DESTROYCALENDAR(&h) != 1) faults.Add("destroy of a shared handle failed");
    }
    std::printf("%ld calls, %ld reports\n%s", calls.load(), reports.load(), faults.first.c_str());
    std::fflush(stdout);
    // The single-threaded pass reported too; its lines come first.
    long single = 0;
    for (const Op& op : ops) single += Reports(op) ? 1 : 0;
    std::fprintf(stderr, "%ld\n", single + reports.load());
    return faults.count.load() == 0 ? 0 : 1;
  });
  ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Every report is its one whole line: they came one at a time.
  const size_t last = r.err.rfind('\n', r.err.size() - 2);
  const size_t tail = last == std::string::npos ? 0 : last + 1;
  const std::string number = r.err.substr(tail);
  ASSERT_FALSE(number.find_first_not_of("0123456789\n") != std::string::npos || number.empty())
      << "stderr does not end in the count of reports";
  const long reported = std::stol(number);
  long whole = 0;
  for (size_t at = 0; at < tail; at += sizeof kReportLine - 1, ++whole) {
    ASSERT_EQ(r.err.compare(at, sizeof kReportLine - 1, kReportLine), 0) << "at byte " << at;
  }
  EXPECT_GT(reported, 0);
  EXPECT_EQ(whole, reported);
}

// DESTROYCALENDAR of a handle that other threads are calling on: it returns 0 and
// frees nothing while a call holds the block, the calls see either the calendar
// or no block, and once it has returned 1 every later call sees no block.
TEST(Threads, DestroyWhileCallsRun) {
  const std::vector<std::string> paths = WriteFiles();
  for (int round = 0; round < 10; ++round) {
    uint16_t handle = 0;
    ASSERT_EQ(LOADCALENDAR(&handle, paths[0].c_str()), 1);
    const uint16_t copy = handle;
    std::atomic<long> calls{0};
    std::atomic<bool> freed{false};
    Faults faults;
    auto caller = [&] {
      bool gone = false;
      while (!faults.count.load()) {
        const bool after_free = freed.load();
        char code[] = "std";
        int16_t count = 99;
        const int32_t result = DCALDIF(&copy, code, "2024-01-01", "2024-02-01", &count);
        calls.fetch_add(1);
        if (result == 1 && !gone && !after_free && count != 0 && count != 99) continue;
        if (result == 0 && count == 99 && std::strcmp(code, "std") == 0) {
          gone = true;  // no block: so for every later call too
          if (after_free) break;
          continue;
        }
        faults.Add("result " + std::to_string(result) + " count " + std::to_string(count) +
                   (gone ? " after no block" : "") + (after_free ? " after the free" : ""));
      }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads() - 1; ++t) threads.emplace_back(caller);
    while (calls.load() < 200) std::this_thread::yield();
    long refused = 0;
    while (DESTROYCALENDAR(&handle) == 0) {
      ASSERT_EQ(handle, copy) << "a refused destroy leaves the handle";
      ++refused;
    }
    EXPECT_EQ(handle, 0);
    freed.store(true);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults.count.load(), 0) << faults.first;
    std::printf("round %d: %ld refused destroys, %ld calls\n", round, refused, calls.load());
  }
}

}  // namespace
