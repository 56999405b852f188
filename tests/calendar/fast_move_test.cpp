// The closed-form moves and counts against the stepping and the walk
// (AddWorkDays/SubtractWorkDays/CountWorkDays on the same calendar): every start and count over
// small calendars of every week, then random holiday layouts (unique, on rest days, repeated, in
// dense blocks, full length; not ascending; WorkDaysPerWeek as stored) with starts across the model
// and past both of its ends. Results must agree exactly, successes and failures alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calendar/arithmetic.h"
#include "calendar/fast_move.h"
#include "calendar/file_format.h"
#include "support/calendar_builder.h"

namespace tallycal::calendar {
namespace {

using dates::kFirstDay;
using dates::kLastDay;
using testing::BuildCalendarFile;
using testing::CalendarLayout;

struct Loaded {
  std::vector<uint8_t> image;
  std::unique_ptr<ImageIndex> index;
  WorkCalendar Cal(CalendarIndex i) const {
    return MakeWorkCalendar(image.data(), ReadEntry(image.data(), i), *index, i);
  }
  // The same entry stepped with its walks in list order, without the index.
  WorkCalendar Literal(CalendarIndex i) const {
    return MakeWorkCalendar(image.data(), ReadEntry(image.data(), i));
  }
};

Loaded Load(const std::vector<CalendarLayout>& layouts) {
  Loaded l{BuildCalendarFile(layouts), nullptr};
  l.index = BuildImageIndex(l.image.data(), static_cast<uint32_t>(l.image.size()));
  return l;
}

std::string Week(int mask) {
  std::string w(7, '-');
  for (int d = 0; d < 7; ++d)
    if (mask >> d & 1) w[d] = 'W';
  return w;
}

// Both directions of one move and two counts from its start, against the stepping
// and the walk on `ref` (the same entry with or without its index); the first
// disagreement as a message, or empty.
std::string Compare(const WorkCalendar& cal, const MoveLevels& m, const WorkCalendar& ref,
                    DayUnits day, int16_t n) {
  DayUnits got = -7, want = -7;
  bool g = AddWorkDaysFast(cal, m, day, n, got), w = AddWorkDays(ref, day, n, want);
  if (g != w || got != want) {
    return "add " + std::to_string(day) + " + " + std::to_string(n) + ": " + std::to_string(g) +
           "/" + std::to_string(got) + " want " + std::to_string(w) + "/" + std::to_string(want);
  }
  got = want = -7;
  g = SubtractWorkDaysFast(cal, m, day, n, got);
  w = SubtractWorkDays(ref, day, n, want);
  if (g != w || got != want) {
    return "sub " + std::to_string(day) + " - " + std::to_string(n) + ": " + std::to_string(g) +
           "/" + std::to_string(got) + " want " + std::to_string(w) + "/" + std::to_string(want);
  }
  // The count from `day` to n days and to 211 n days away, either side.
  for (const int64_t span : {int64_t{n}, int64_t{n} * 211}) {
    const auto other =
        static_cast<DayUnits>(std::clamp<int64_t>(int64_t{day} + span, INT32_MIN, INT32_MAX));
    const int16_t fast = CountWorkDaysFast(cal, m, day, other),
                  walk = CountWorkDays(ref, day, other);
    if (fast != walk) {
      return "count " + std::to_string(day) + ".." + std::to_string(other) + ": " +
             std::to_string(fast) + " want " + std::to_string(walk);
    }
  }
  return {};
}

const int16_t kFarCounts[] = {INT16_MIN, -32767, -20000, -5000, -777, 777, 5000, 20000, 32767};

TEST(FastMove, EveryStartAndCountOnSmallCalendarsOfEveryWeek) {
  // Holidays within four weeks: none, on working days, on rest days, repeated,
  // a dense block over a weekend; near the model's first day, inside it, near its
  // last day.
  const std::vector<std::vector<int32_t>> offsets = {
      {}, {3}, {1, 2, 3}, {0, 6, 7, 13}, {5, 5, 5, 9}, {8, 9, 10, 11, 12, 13, 14, 15}, {2, 20, 27}};
  for (const int32_t base : {kFirstDay, int32_t{4000}, kLastDay - 27}) {
    for (int mask = 0; mask < 128; ++mask) {
      std::vector<CalendarLayout> layouts;
      for (const auto& o : offsets) {
        CalendarLayout l{.code = "C" + std::to_string(layouts.size()), .week = Week(mask)};
        for (int32_t d : o) l.holidays.push_back(base + d);
        layouts.push_back(l);
      }
      layouts.push_back(layouts[3]);
      layouts.back().work_days_per_week = 5;  // as stored, whatever the flags
      const Loaded loaded = Load(layouts);
      ASSERT_NE(loaded.index, nullptr);
      for (CalendarIndex i = 0; i < layouts.size(); ++i) {
        const WorkCalendar cal = loaded.Cal(i), ref = loaded.Literal(i);
        const MoveLevels& m = loaded.index->moves[i];
        const bool consistent = cal.work_days_per_week == __builtin_popcount(mask);
        ASSERT_EQ(m.built, consistent && mask != 0) << mask << " " << int{i};
        for (int32_t day = base - 20; day < base + 48; ++day) {
          for (int n = -24; n <= 24; ++n) {
            const std::string e = Compare(cal, m, ref, day, static_cast<int16_t>(n));
            ASSERT_TRUE(e.empty()) << "week " << Week(mask) << " calendar " << int{i} << ": " << e;
          }
          for (const int16_t n : kFarCounts) {
            const std::string e = Compare(cal, m, ref, day, n);
            ASSERT_TRUE(e.empty()) << "week " << Week(mask) << " calendar " << int{i} << ": " << e;
          }
        }
      }
    }
  }
}

enum class Kind { kWorkingDays, kAnyDays, kRepeated, kBlocks, kShuffled };

CalendarLayout RandomLayout(std::mt19937& rng, Kind kind, int holidays, int32_t base,
                            int32_t spread) {
  CalendarLayout l;
  l.code = "R" + std::to_string(rng() % 100000);
  const int mask = rng() % 4 == 0 ? static_cast<int>(rng() % 128) : 0x3E;
  l.week = Week(mask);
  std::uniform_int_distribution<int32_t> day(base, base + spread - 1);
  while (static_cast<int>(l.holidays.size()) < holidays) {
    const int32_t d = day(rng);
    switch (kind) {
      case Kind::kWorkingDays:
        if (mask >> dates::WeekdayOf(d) & 1) l.holidays.push_back(d);
        break;
      case Kind::kAnyDays:
      case Kind::kShuffled:
        l.holidays.push_back(d);
        break;
      case Kind::kRepeated:
        for (int r = 1 + static_cast<int>(rng() % 3); r > 0; --r) l.holidays.push_back(d);
        break;
      case Kind::kBlocks:
        for (int r = 1 + static_cast<int>(rng() % 12); r > 0; --r) l.holidays.push_back(d + r);
        break;
    }
  }
  l.holidays.resize(static_cast<size_t>(holidays));
  std::sort(l.holidays.begin(), l.holidays.end());
  if (kind == Kind::kWorkingDays || kind == Kind::kAnyDays) {
    l.holidays.erase(std::unique(l.holidays.begin(), l.holidays.end()), l.holidays.end());
  }
  if (kind == Kind::kShuffled) std::shuffle(l.holidays.begin(), l.holidays.end(), rng);
  if (rng() % 8 == 0) l.work_days_per_week = static_cast<uint16_t>(rng() % 8);
  return l;
}

TEST(FastMove, RandomLayoutsAgreeWithTheStepping) {
  std::mt19937 rng(20250116);
  const Kind kinds[] = {Kind::kWorkingDays, Kind::kAnyDays, Kind::kRepeated, Kind::kBlocks,
                        Kind::kShuffled};
  for (int round = 0; round < 40; ++round) {
    const int32_t base = round % 4 == 0   ? kFirstDay
                         : round % 4 == 1 ? kLastDay - 3000
                                          : static_cast<int32_t>(rng() % 200000) - 30000;
    const int32_t spread = 500 + static_cast<int32_t>(rng() % 20000);
    std::vector<CalendarLayout> layouts;
    for (int c = 0; c < 8; ++c) {
      const int holidays = c == 0 ? 0 : static_cast<int>(rng() % 1500);
      layouts.push_back(RandomLayout(rng, kinds[(round + c) % 5], holidays, base, spread));
    }
    const Loaded loaded = Load(layouts);
    ASSERT_NE(loaded.index, nullptr);
    std::uniform_int_distribution<int32_t> near(base - 400, base + spread + 400);
    std::uniform_int_distribution<int32_t> anywhere(kFirstDay - 50, kLastDay + 50);
    for (CalendarIndex i = 0; i < 8; ++i) {
      const WorkCalendar cal = loaded.Cal(i), literal = loaded.Literal(i);
      for (int q = 0; q < 600; ++q) {
        const DayUnits day = q % 10 == 0 ? anywhere(rng) : near(rng);
        const auto n = static_cast<int16_t>(q % 3 == 0 ? rng() : rng() % 301);
        const std::string e =
            Compare(cal, loaded.index->moves[i], q % 2 == 0 ? literal : cal, day, n);
        ASSERT_TRUE(e.empty()) << "round " << round << " calendar " << int{i} << ": " << e;
      }
    }
  }
}

TEST(FastMove, FullRunsAndTheEdgesOfTheModel) {
  // 32767 holidays (every working day of a stretch, then some rest days), starts
  // at and past both ends of the model.
  std::mt19937 rng(5);
  CalendarLayout dense{.code = "DENSE"};
  for (int32_t d = 1000; dense.holidays.size() < 32767; ++d)
    if (rng() % 3 != 0) dense.holidays.push_back(d);
  CalendarLayout last{.code = "LAST", .week = "W------", .holidays = {kLastDay - 6, kLastDay}};
  CalendarLayout first{.code = "FIRST", .week = "------W", .holidays = {kFirstDay + 6}};
  const Loaded loaded = Load({dense, last, first});
  ASSERT_NE(loaded.index, nullptr);
  const int32_t starts[] = {INT32_MIN,     kFirstDay - 40000,
                            kFirstDay - 1, kFirstDay,
                            kFirstDay + 3, 0,
                            1000,          40000,
                            50000,         60000,
                            kLastDay - 8,  kLastDay,
                            kLastDay + 1,  kLastDay + 40000,
                            INT32_MAX};
  for (CalendarIndex i = 0; i < 3; ++i) {
    const WorkCalendar cal = loaded.Cal(i), literal = loaded.Literal(i);
    ASSERT_TRUE(loaded.index->moves[i].built);
    for (const int32_t s : starts) {
      for (int q = 0; q < 200; ++q) {
        const int64_t near = int64_t{s} + static_cast<int32_t>(rng() % 30) - 15;
        const auto day =
            static_cast<DayUnits>(q == 0 ? s : std::clamp<int64_t>(near, INT32_MIN, INT32_MAX));
        const auto n = static_cast<int16_t>(q < 100 ? rng() : rng() % 40);
        const std::string e =
            Compare(cal, loaded.index->moves[i], q % 4 == 0 ? literal : cal, day, n);
        ASSERT_TRUE(e.empty()) << "calendar " << int{i} << ": " << e;
      }
    }
  }
}

TEST(FastMove, RankTablesWhereEveryHolidayIsAWorkingWeekdayOnce) {
  // The rank tables are built only where every holiday is a working weekday and
  // none repeats; there every start in and around the holidays' span, near both
  // ends of the model too, agrees with the stepping.
  std::mt19937 rng(16);
  for (const int32_t base : {kFirstDay, int32_t{-3000}, int32_t{50000}, kLastDay - 400}) {
    for (const int mask : {0x3E, 0x01, 0x7F, 0x55, 0x40}) {
      CalendarLayout ranked{.code = "RANKED", .week = Week(mask)};
      for (int32_t d = base; d < base + 400; ++d)
        if ((mask >> dates::WeekdayOf(d) & 1) && rng() % 4 == 0) ranked.holidays.push_back(d);
      CalendarLayout rest = ranked, repeated = ranked;
      rest.code = "REST";
      repeated.code = "REPEAT";
      for (int32_t d = base + 100; d < base + 107; ++d)
        if (!(mask >> dates::WeekdayOf(d) & 1)) rest.holidays.push_back(d);
      std::sort(rest.holidays.begin(), rest.holidays.end());
      if (!repeated.holidays.empty()) repeated.holidays.push_back(repeated.holidays.back());
      const Loaded loaded = Load({ranked, rest, repeated});
      ASSERT_NE(loaded.index, nullptr);
      const bool has_rest_day = mask != 0x7F;
      EXPECT_NE(loaded.index->moves[0].span, 0) << mask;
      EXPECT_EQ(loaded.index->moves[1].span != 0, !has_rest_day) << mask;
      EXPECT_EQ(loaded.index->moves[2].span, 0) << mask;
      for (CalendarIndex i = 0; i < 3; ++i) {
        const WorkCalendar cal = loaded.Cal(i), ref = loaded.Literal(i);
        const MoveLevels& m = loaded.index->moves[i];
        for (int32_t day = std::max(base - 60, kFirstDay - 3);
             day < std::min(base + 460, kLastDay + 3); ++day) {
          for (int n = -40; n <= 40; ++n) {
            const std::string e = Compare(cal, m, ref, day, static_cast<int16_t>(n));
            ASSERT_TRUE(e.empty()) << "week " << Week(mask) << " calendar " << int{i} << ": " << e;
          }
          for (const int16_t n : kFarCounts) {
            const std::string e = Compare(cal, m, ref, day, n);
            ASSERT_TRUE(e.empty()) << "week " << Week(mask) << " calendar " << int{i} << ": " << e;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tallycal::calendar
