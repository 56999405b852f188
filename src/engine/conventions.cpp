#include "engine/conventions.h"

#include <cstdlib>

#include "dates/sql_date.h"
#include "engine/gregorian.h"

namespace tallycal::engine {

namespace {

constexpr const char* kRollConventionNames[] = {"following", "preceding", "modified-following",
                                                "modified-preceding"};

std::string SqlText(int32_t day) {
  return std::string(dates::FormatSqlDate(day).View());
}

bool SameMonth(int32_t a, int32_t b) {
  const YearMonthDay x = DateOf(a), y = DateOf(b);
  return x.year == y.year && x.month == y.month;
}

}  // namespace

std::span<const char* const> RollConventionNames() {
  return kRollConventionNames;
}

std::optional<RollConvention> RollConventionNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kRollConventionNames); ++i) {
    if (name == kRollConventionNames[i]) return static_cast<RollConvention>(i);
  }
  return std::nullopt;
}

std::optional<int32_t> Conventions::Move(int32_t day, int count, bool forward) {
  return moves_.Move(day, count, forward, error);
}

std::optional<int32_t> Conventions::Roll(int32_t day, bool following) {
  std::optional<int32_t> rolled = Move(day, 0, following);
  if (!rolled) {
    error =
        following
            ? "no working day on or after " + SqlText(day) + " (the dates end at 9999-12-31)"
            : "no working day on or before " + SqlText(day) + " (the dates begin at 1900-01-01)";
  }
  return rolled;
}

bool Conventions::IsWorkday(int32_t day) {
  const std::optional<int32_t> next = Roll(day, true);
  return next && *next == day;
}

std::optional<int32_t> Conventions::RollBy(int32_t day, RollConvention convention) {
  const bool following =
      convention == RollConvention::kFollowing || convention == RollConvention::kModifiedFollowing;
  const bool modified = convention == RollConvention::kModifiedFollowing ||
                        convention == RollConvention::kModifiedPreceding;
  std::optional<int32_t> rolled = Roll(day, following);
  if (modified && (!rolled || !SameMonth(*rolled, day))) {
    std::optional<int32_t> other = Roll(day, !following);
    if (other) return other;
    if (!rolled) {
      error = "no working day from 1900-01-01 to 9999-12-31, before or after " + SqlText(day);
    }
  }
  return rolled;
}

int64_t Conventions::InclusiveCount(int64_t half_open, int32_t from, int32_t to) {
  const bool forward = from <= to;
  if (IsWorkday(forward ? to : from)) half_open += forward ? 1 : -1;
  return half_open;
}

std::vector<int32_t> Conventions::List(int32_t from, int32_t to, bool inclusive) {
  std::vector<int32_t> days;
  const int64_t end = int64_t{to} + (inclusive ? 1 : 0);
  if (from >= end) return days;
  std::optional<int32_t> day = Roll(from, true);
  while (day && *day < end) {
    days.push_back(*day);
    day = Move(*day, 1, true);
  }
  return days;
}

NthDay Conventions::Nth(int n, int year, int month) {
  NthDay r;
  r.first = UnitsOf(year, month, 1);
  r.last = month == 12 ? UnitsOf(year, 12, 31) : UnitsOf(year, month + 1, 1) - 1;
  const std::optional<int64_t> half_open = moves_.Count(r.first, r.last, error);
  if (!half_open) {
    r.error = error;
    return r;
  }
  r.working = *half_open + (IsWorkday(r.last) ? 1 : 0);
  if (std::abs(n) > r.working) {
    r.outcome = NthDay::Outcome::kFewer;
    r.error = SqlText(r.first).substr(0, 7) + " has " + std::to_string(r.working) + " working day" +
              (r.working == 1 ? "" : "s") + ", fewer than " + std::to_string(std::abs(n));
    return r;
  }
  const bool forward = n > 0;
  std::optional<int32_t> day = Roll(forward ? r.first : r.last, forward);
  if (day && std::abs(n) > 1) day = Move(*day, std::abs(n) - 1, forward);
  if (!day) {
    r.error = error;
    return r;
  }
  r.outcome = NthDay::Outcome::kFound;
  r.day = *day;
  return r;
}

}  // namespace tallycal::engine
