// The working-day conventions that users of spreadsheets, numpy and QuantLib
// expect: is-workday, roll (four conventions), the working days of a span, the
// N-th working day of a month and the inclusive count. They are built on two
// primitives that the host injects (DayMoves): the tool answers them with the
// exports DCALADD, DCALSUB and DCALDIF, the engine's calendar with the same
// arithmetic in process, so every host gets the tool's results.
//
// Every date here is a day number from 1900-01-01 to 9999-12-31, the dates an SQL
// text names: a result after 9999-12-31 is none.
#ifndef TALLYCAL_ENGINE_CONVENTIONS_H
#define TALLYCAL_ENGINE_CONVENTIONS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::engine {

// The two working-day primitives of one calendar.
class DayMoves {
 public:
  virtual ~DayMoves() = default;
  // `day` moved by `count` (0 to 32767) working days forward (as DCALADD) or back
  // (as DCALSUB); none, with the reason in `error`, when the move gives no day up
  // to 9999-12-31.
  virtual std::optional<int32_t> Move(int32_t day, int count, bool forward, std::string& error) = 0;
  // The working days of [from, to) (from <= to, a span of at most a month);
  // none, with the reason in `error`, when the count fails.
  virtual std::optional<int64_t> Count(int32_t from, int32_t to, std::string& error) = 0;
};

enum class RollConvention : uint8_t {
  kFollowing,
  kPreceding,
  kModifiedFollowing,
  kModifiedPreceding,
};

// "following", "preceding", "modified-following", "modified-preceding", in the
// order of RollConvention.
std::span<const char* const> RollConventionNames();
std::optional<RollConvention> RollConventionNamed(std::string_view name);

// The N-th working day of a month.
struct NthDay {
  enum class Outcome : uint8_t {
    kFound,
    kFewer,   // the month has fewer than |N| working days (`error` says how many)
    kFailed,  // a primitive failed (`error`)
  } outcome = Outcome::kFailed;
  int32_t day = 0;      // when found
  int64_t working = 0;  // the month's working days, when counted
  int32_t first = 0;    // the month's first and last day
  int32_t last = 0;
  std::string error;
};

class Conventions {
 public:
  explicit Conventions(DayMoves& moves) : moves_(moves) {}

  // The first working day on or after `day` (following) or the last on or before
  // it; none when the dates up to 9999-12-31 (from 1900-01-01) hold no working
  // day there.
  std::optional<int32_t> Roll(int32_t day, bool following);

  // A day is a working day when the roll onto one stays on it; a day with no
  // working day on or after it is none (as on a calendar without a working
  // weekday).
  bool IsWorkday(int32_t day);

  // The day rolled by a convention. The modified ones take the other direction
  // when the roll leaves DAY's month, or finds no working day before the end of
  // the dates (9999-12-31 forward, 1900-01-01 back); when the other direction
  // finds none either, the first roll's day stands.
  std::optional<int32_t> RollBy(int32_t day, RollConvention convention);

  // As NETWORKDAYS, from the count of [from, to) (negated for to < from): to
  // counts too for from <= to, from does for to < from (minus [to, from]).
  int64_t InclusiveCount(int64_t half_open, int32_t from, int32_t to);

  // The working days in [from, to) ([from, to] when inclusive), ascending; the
  // list ends where no working day follows up to 9999-12-31.
  std::vector<int32_t> List(int32_t from, int32_t to, bool inclusive);

  // The N-th working day of `month` of `year` (1900-01 to 9999-12), from its
  // first (n > 0) or its last (n < 0); n is 1 to 32767 or -32767 to -1.
  NthDay Nth(int n, int year, int month);

  // Why the last call gave none.
  std::string error;

 private:
  std::optional<int32_t> Move(int32_t day, int count, bool forward);

  DayMoves& moves_;
};

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_CONVENTIONS_H
