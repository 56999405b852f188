// The conventions on the engine's own primitives, at the ends of the dates they
// take (1900-01-01 and 9999-12-31), where a roll or a move finds nothing.
#include "engine/conventions.h"

#include <gtest/gtest.h>

#include "dates/day_units.h"
#include "engine/calendar.h"
#include "engine/gregorian.h"
#include "support/calendar_builder.h"

namespace tallycal::engine {
namespace {

// A week of one working weekday: that of `day`.
std::string OnlyTheWeekdayOf(int32_t day) {
  // One character for each weekday, indexed by WeekdayOf, with '-' for a rest day. The tests use
  // it to place the working day right beside an end of the dates.
  std::string week = "-------";
  week[static_cast<size_t>(dates::WeekdayOf(day))] = 'W';
  return week;
}

struct Fixture {
  explicit Fixture(std::string week)
      : calendar(Calendar::FromBytes(testing::BuildCalendarFile({{.code = "X", .week = week}}))),
        moves(calendar->entry(0)),
        conventions(moves) {}
  // Members are initialised in declaration order, and each initialiser uses the one before: moves
  // dereferences calendar, and conventions takes moves. Keep this order.
  std::unique_ptr<Calendar> calendar;
  EntryMoves moves;
  Conventions conventions;
};

constexpr int32_t kLast = kLastSqlUnits;  // 9999-12-31
constexpr int32_t kFirst = kFirstUnits;   // 1900-01-01

TEST(EngineConventions, LastSqlDayIsNinetyNineNinetyNine) {
  // The tests below reach their days by offsets from these two constants, so both are first
  // checked against the calendar arithmetic.
  EXPECT_EQ(UnitsOf(9999, 12, 31), kLast);
  EXPECT_EQ(UnitsOf(1900, 1, 1), kFirst);
}

TEST(EngineConventions, RollsAtTheEndOfTheDates) {
  // The only working weekday is that of 9999-12-30: nothing lies after it.
  Fixture f(OnlyTheWeekdayOf(kLast - 1));
  Conventions& c = f.conventions;
  // A day that already works rolls to itself.
  EXPECT_EQ(c.Roll(kLast - 1, true), kLast - 1);
  EXPECT_EQ(c.Roll(kLast, true), std::nullopt);
  EXPECT_EQ(c.error, "no working day on or after 9999-12-31 (the dates end at 9999-12-31)");
  EXPECT_EQ(c.Roll(kLast, false), kLast - 1);
  EXPECT_FALSE(c.IsWorkday(kLast));
  EXPECT_TRUE(c.IsWorkday(kLast - 1));
  struct {
    RollConvention convention;
    std::optional<int32_t> day;
  } const rolls[] = {
      {RollConvention::kFollowing, std::nullopt},
      {RollConvention::kPreceding, kLast - 1},
      {RollConvention::kModifiedFollowing, kLast - 1},  // none forward: back
      {RollConvention::kModifiedPreceding, kLast - 1},
  };
  // The modified conventions turn round when their own direction finds nothing, so from 9999-12-31
  // only plain following is left without a day.
  for (const auto& r : rolls) {
    SCOPED_TRACE(static_cast<int>(r.convention));
    EXPECT_EQ(c.RollBy(kLast, r.convention), r.day);
  }
  // Working days lie seven apart here, so the nine days up to kLast hold two. In the next two
  // lines the flag decides whether a one-day range yields its day.
  EXPECT_EQ(c.List(kLast - 8, kLast, true), (std::vector<int32_t>{kLast - 8, kLast - 1}));
  EXPECT_EQ(c.List(kLast - 1, kLast - 1, false), std::vector<int32_t>{});
  EXPECT_EQ(c.List(kLast - 1, kLast - 1, true), std::vector<int32_t>{kLast - 1});
  // The first argument is the count from one day to the other, 0 for a day to itself. The
  // inclusive count adds the end day if it works: 1 for the 30th, 0 for the 31st.
  EXPECT_EQ(c.InclusiveCount(0, kLast - 1, kLast - 1), 1);
  EXPECT_EQ(c.InclusiveCount(0, kLast, kLast), 0);
  // A negative n counts back from the month's end. The result's `last` is the 31st although that
  // day rests.
  const NthDay last = c.Nth(-1, 9999, 12);
  EXPECT_EQ(last.outcome, NthDay::Outcome::kFound);
  EXPECT_EQ(last.day, kLast - 1);
  EXPECT_EQ(last.last, kLast);
  // December 9999 has five such weekdays (2, 9, 16, 23 and 30), so a sixth is reported as kFewer
  // with the number found.
  const NthDay sixth = c.Nth(6, 9999, 12);
  EXPECT_EQ(sixth.outcome, NthDay::Outcome::kFewer);
  EXPECT_EQ(sixth.error,
            "9999-12 has " + std::to_string(sixth.working) + " working days, fewer than 6");
}

TEST(EngineConventions, RollsAtTheBeginningOfTheDates) {
  Fixture f(OnlyTheWeekdayOf(kFirst + 1));
  Conventions& c = f.conventions;
  EXPECT_EQ(c.Roll(kFirst, false), std::nullopt);
  EXPECT_EQ(c.error, "no working day on or before 1900-01-01 (the dates begin at 1900-01-01)");
  // Nothing lies before 1900-01-01, so modified-preceding goes forward to the 2nd.
  EXPECT_EQ(c.RollBy(kFirst, RollConvention::kModifiedPreceding), kFirst + 1);
  EXPECT_EQ(c.RollBy(kFirst, RollConvention::kPreceding), std::nullopt);
  EXPECT_EQ(c.RollBy(kFirst, RollConvention::kFollowing), kFirst + 1);
  EXPECT_EQ(c.InclusiveCount(0, kFirst + 1, kFirst), -1);  // [to, from] negated
  const NthDay first = c.Nth(1, 1900, 1);
  ASSERT_EQ(first.outcome, NthDay::Outcome::kFound);
  EXPECT_EQ(first.day, kFirst + 1);
  // The working days are January 2, 9, 16, 23 and 30, so the last is 28 days after the first.
  EXPECT_EQ(c.Nth(-1, 1900, 1).day, first.day + 28);
}

TEST(EngineConventions, NoWorkingWeekdayAnswersNothing) {
  Fixture f("-------");
  Conventions& c = f.conventions;
  const int32_t day = UnitsOf(2024, 3, 15);
  // Modified-following tries both directions before it gives up, hence a message that names both.
  EXPECT_EQ(c.RollBy(day, RollConvention::kModifiedFollowing), std::nullopt);
  EXPECT_EQ(c.error, "no working day from 1900-01-01 to 9999-12-31, before or after 2024-03-15");
  EXPECT_FALSE(c.IsWorkday(day));
  EXPECT_TRUE(c.List(day, day + 30, true).empty());
  EXPECT_EQ(c.Nth(1, 2024, 3).outcome, NthDay::Outcome::kFewer);
  EXPECT_EQ(c.Nth(1, 2024, 3).error, "2024-03 has 0 working days, fewer than 1");
}

TEST(EngineConventions, ModifiedRollsStayInTheMonth) {
  Fixture f("-MTWTF-");
  Conventions& c = f.conventions;
  // 2024-03-30 is a Saturday: following leaves March, so modified-following goes back.
  const int32_t saturday = UnitsOf(2024, 3, 30);
  // The 31st is a Sunday, so following lands on Monday, April 1, and the modified roll returns to
  // Friday the 29th.
  EXPECT_EQ(c.RollBy(saturday, RollConvention::kFollowing), UnitsOf(2024, 4, 1));
  EXPECT_EQ(c.RollBy(saturday, RollConvention::kModifiedFollowing), UnitsOf(2024, 3, 29));
  // 2024-06-01 is a Saturday: preceding leaves June.
  const int32_t june = UnitsOf(2024, 6, 1);
  EXPECT_EQ(c.RollBy(june, RollConvention::kPreceding), UnitsOf(2024, 5, 31));
  EXPECT_EQ(c.RollBy(june, RollConvention::kModifiedPreceding), UnitsOf(2024, 6, 3));
  EXPECT_EQ(RollConventionNamed("modified-preceding"), RollConvention::kModifiedPreceding);
  // A name has to match in full; a mere beginning of one gives no convention.
  EXPECT_EQ(RollConventionNamed("modified"), std::nullopt);
}

}  // namespace
}  // namespace tallycal::engine
