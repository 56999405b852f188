// A calendar from a source with make-up working days answers every operation as a
// plain day-by-day walk over its working days does, where a working day is a
// working weekday that is no holiday, or a make-up day. The same walk answers the
// calendar without its make-up days as the engine (and the exports) do, so it is
// the arithmetic's own rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "engine/calendar.h"
#include "engine/conventions.h"
#include "engine/date_text.h"
#include "engine/gregorian.h"

namespace tallycal::engine {
namespace {

// The working days of one calendar, day by day.
class Reference {
 public:
  Reference(std::array<bool, 7> week, std::vector<int32_t> holidays, std::vector<int32_t> make_up)
      : week_(week), holidays_(std::move(holidays)), make_up_(std::move(make_up)) {}

  bool Works(int32_t d) const {
    if (std::find(make_up_.begin(), make_up_.end(), d) != make_up_.end()) return true;
    return week_[static_cast<size_t>(dates::WeekdayOf(d))] &&
           std::find(holidays_.begin(), holidays_.end(), d) == holidays_.end();
  }
  int64_t Count(int32_t from, int32_t to) const {
    int64_t n = 0;
    for (int32_t d = std::min(from, to); d < std::max(from, to); ++d) n += Works(d);
    return from <= to ? n : -n;
  }
  // Forward: the working days from `day` on are counted, the result is the first
  // working day after the count-th; back: `day` is not counted (count 0: the last
  // working day on or before it).
  int32_t Move(int32_t day, int count, bool forward) const {
    if (count < 0) return Move(day, -count, !forward);
    if (forward) {
      int32_t d = day;
      for (int seen = 0;; ++d) {
        if (Works(d) && seen++ == count) return d;
      }
    }
    int32_t d = count == 0 ? day : day - 1;
    for (int seen = 0;; --d) {
      if (Works(d) && ++seen >= std::max(count, 1)) return d;
    }
  }
  std::vector<int32_t> List(int32_t from, int32_t to, bool inclusive) const {
    std::vector<int32_t> out;
    for (int32_t d = from; d < to + (inclusive ? 1 : 0); ++d) {
      if (Works(d)) out.push_back(d);
    }
    return out;
  }

 private:
  std::array<bool, 7> week_;
  std::vector<int32_t> holidays_, make_up_;
};

int32_t Day(const char* text) {
  int32_t units = 0;
  EXPECT_TRUE(SqlToUnits(text, units)) << text;
  return units;
}

// Two calendars: CN of five days a week with a run of holidays and the weekend
// days around it worked, and SIX of six days whose one make-up day is a Sunday
// between two holidays. `make_up` false leaves every make_up_days out.
std::string Source(bool make_up) {
  const std::string cn = make_up ? "make_up_days = [2024-02-04, 2024-02-18, 2024-09-29, "
                                   "2024-10-12, { date = 2024-12-28, name = \"Worked\" }]\n"
                                 : "";
  const std::string six = make_up ? "make_up_days = [2024-05-05]\n" : "";
  return "[holidays.cn]\n"
         "dates = [2024-02-09, 2024-02-12, 2024-02-13, 2024-02-14, 2024-02-15, 2024-02-16,\n"
         "         2024-10-01, 2024-10-02, 2024-10-03, 2024-10-04, 2024-10-07, 2025-01-01]\n" +
         cn +
         "[[calendar]]\ncode = \"CN\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", "
         "\"Fri\"]\nuse = [\"cn\"]\n"
         "[[calendar]]\ncode = \"SIX\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\", "
         "\"Sat\"]\nholidays = [2024-05-04, 2024-05-06]\n" +
         six;
}

TEST(MakeUpDays, EveryOperationAgreesWithTheWalk) {
  const std::array<bool, 7> five{false, true, true, true, true, true, false};
  const std::array<bool, 7> six{false, true, true, true, true, true, true};
  std::vector<int32_t> cn_holidays;
  for (const char* d :
       {"2024-02-09", "2024-02-12", "2024-02-13", "2024-02-14", "2024-02-15", "2024-02-16",
        "2024-10-01", "2024-10-02", "2024-10-03", "2024-10-04", "2024-10-07", "2025-01-01"}) {
    cn_holidays.push_back(Day(d));
  }
  for (const bool make_up : {false, true}) {
    SCOPED_TRACE(make_up ? "with make-up days" : "without make-up days");
    SourceCalendar made = Calendar::FromSource(Source(make_up), "cal.toml", {});
    ASSERT_NE(made.calendar, nullptr) << (made.errors.empty() ? "" : made.errors.front());
    EXPECT_EQ(made.make_up_days, make_up);
    std::vector<int32_t> cn_make_up, six_make_up;
    if (make_up) {
      for (const char* d : {"2024-02-04", "2024-02-18", "2024-09-29", "2024-10-12", "2024-12-28"}) {
        cn_make_up.push_back(Day(d));
      }
      six_make_up.push_back(Day("2024-05-05"));
    }
    const std::vector<std::pair<std::string, Reference>> calendars = {
        {"CN", Reference(five, cn_holidays, cn_make_up)},
        {"SIX", Reference(six, {Day("2024-05-04"), Day("2024-05-06")}, six_make_up)},
    };
    for (const auto& [code, walk] : calendars) {
      const Selection s = made.calendar->Select(code);
      ASSERT_EQ(s.outcome, SelectOutcome::kSelected);
      const Entry& entry = made.calendar->entry(s.index);
      EXPECT_EQ(entry.make_up_days().size(), code == "CN" ? cn_make_up.size() : six_make_up.size());
      EntryMoves moves(entry);
      Conventions conventions(moves);
      const int32_t first = Day(code == "CN" ? "2024-01-20" : "2024-04-20");
      const int32_t last = Day(code == "CN" ? "2025-01-10" : "2024-05-20");
      for (int32_t day = first; day <= last; ++day) {
        SCOPED_TRACE(code + " " + std::string(dates::FormatSqlDate(day).View()));
        EXPECT_EQ(entry.IsWorkingDay(day), walk.Works(day));
        EXPECT_EQ(conventions.IsWorkday(day), walk.Works(day));
        EXPECT_EQ(conventions.Roll(day, true), walk.Move(day, 0, true));
        EXPECT_EQ(conventions.Roll(day, false), walk.Move(day, 0, false));
        for (const int32_t other : {first, day - 9, day + 1, day + 23, last}) {
          EXPECT_EQ(entry.Count(day, other), walk.Count(day, other)) << other;
        }
        EXPECT_EQ(conventions.InclusiveCount(entry.Count(day, last), day, last),
                  walk.Count(day, last + 1));
        for (const int count : {-40, -3, -1, 0, 1, 2, 5, 17, 40}) {
          for (const bool forward : {true, false}) {
            int32_t moved = 0;
            ASSERT_TRUE(entry.Move(day, count, forward, moved)) << count;
            EXPECT_EQ(moved, walk.Move(day, count, forward)) << count << " " << forward;
          }
        }
        EXPECT_EQ(conventions.List(day, day + 12, true), walk.List(day, day + 12, true));
        EXPECT_EQ(conventions.List(day, day + 12, false), walk.List(day, day + 12, false));
      }
      for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(code + " month " + std::to_string(month));
        const int32_t start = UnitsOf(2024, month, 1);
        const int32_t end = UnitsOf(month == 12 ? 2025 : 2024, month == 12 ? 1 : month + 1, 1);
        const std::vector<int32_t> days = walk.List(start, end, false);
        for (const int n : {1, 3, -1, -2}) {
          const NthDay nth = conventions.Nth(n, 2024, month);
          ASSERT_EQ(nth.outcome, NthDay::Outcome::kFound) << n;
          EXPECT_EQ(nth.day, n > 0 ? days[static_cast<size_t>(n - 1)]
                                   : days[days.size() - static_cast<size_t>(-n)])
              << n;
          EXPECT_EQ(nth.working, static_cast<int64_t>(days.size()));
        }
      }
    }
  }
}

TEST(MakeUpDays, TheCalendarKeepsTheNames) {
  SourceCalendar made = Calendar::FromSource(Source(true), "cal.toml", {});
  ASSERT_NE(made.calendar, nullptr);
  const Entry& cn = made.calendar->entry(0);
  ASSERT_EQ(cn.make_up_names().size(), 1u);
  EXPECT_EQ(cn.make_up_names().at(Day("2024-12-28")), "Worked");
  // The file, which cannot hold them, answers without them.
  const std::unique_ptr<Calendar> file = Calendar::FromBytes(
      std::vector<uint8_t>(made.calendar->bytes().begin(), made.calendar->bytes().end()));
  EXPECT_FALSE(file->entry(0).IsWorkingDay(Day("2024-02-04")));
  EXPECT_TRUE(cn.IsWorkingDay(Day("2024-02-04")));
}

}  // namespace
}  // namespace tallycal::engine
