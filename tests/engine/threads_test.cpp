// One calendar object serves many threads at once: each thread's answers through
// the C interface are those of a run on one thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/calendar_builder.h"
#include "tallycal_engine.h"

namespace tallycal::engine {
namespace {

// Every convention and count over a stretch of days, as one list of numbers.
std::vector<int64_t> Answers(const tce_calendar* cal, int32_t first) {
  std::vector<int64_t> out;
  for (int32_t day = first; day < first + 400; ++day) {
    int32_t rolled = 0, moved = 0;
    int64_t count = 0;
    int yes = 0;
    out.push_back(tce_roll(cal, 0, day, TCE_MODIFIED_FOLLOWING, &rolled) * 100000000LL + rolled);
    out.push_back(tce_move(cal, 0, day, 7, -1, &moved) * 100000000LL + moved);
    out.push_back(tce_count_inclusive(cal, 0, first, day, &count) * 100000000LL + count);
    out.push_back(tce_is_workday(cal, 0, day, &yes) * 10 + yes);
  }
  return out;
}

TEST(EngineThreads, OneCalendarManyThreads) {
  const int32_t first = tce_units_of(2024, 1, 1);
  std::vector<int32_t> holidays;
  for (int32_t d = 0; d < 400; d += 9) holidays.push_back(first + d);
  const std::vector<uint8_t> bytes =
      testing::BuildCalendarFile({{.code = "T", .holidays = holidays}});
  tce_calendar* cal = nullptr;
  ASSERT_EQ(tce_open(bytes.data(), bytes.size(), &cal), TCE_OK);
  const std::vector<int64_t> serial = Answers(cal, first);
  std::vector<std::vector<int64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s, cal, first] { s = Answers(cal, first); });
  for (std::thread& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, serial);
  tce_close(cal);
}

}  // namespace
}  // namespace tallycal::engine
