// Opening hours: a calendar's hours of each day, as intervals of local wall time,
// resolved to instants by its time zone's offsets, and the working time, deadlines,
// openings and closings they give. Pure: the hours, the zone's offsets and which
// days are working days come in as arguments (the source reader makes the first,
// src/zone the second, the engine's calendar the third).
//
// An instant is a signed count of seconds since 1970-01-01T00:00:00Z. A local time
// is the same count read on the wall clock of the zone (the local midnight of a day
// is the day's number of days since 1970-01-01 times 86,400).
#ifndef TALLYCAL_HOURS_HOURS_H
#define TALLYCAL_HOURS_HOURS_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dates/day_units.h"
#include "hours/index.h"

namespace tallycal::hours {

using Instant = int64_t;
using dates::DayUnits;

inline constexpr int64_t kDaySeconds = 86400;
// The days that can have hours: 1900-01-01 to 2099-12-31, where the library's day
// numbers are the civil calendar's (holiday rules cover the same years).
inline constexpr DayUnits kFirstHoursDay = dates::kFirstDay;  // 1900-01-01
inline constexpr DayUnits kLastHoursDay = 40282;              // 2099-12-31
inline constexpr DayUnits kUnixEpochDay = -7199;              // 1970-01-01

// The local midnight that starts `day`, as a local time.
constexpr int64_t LocalMidnight(DayUnits day) {
  return static_cast<int64_t>(day - kUnixEpochDay) * kDaySeconds;
}

// One opening of a day, in seconds after the local midnight of the day it opens on:
// 0 <= open < 86,400 and open < close <= open + 86,400, so 22:00-06:00 is 79,200 to
// 108,000 and 00:00-24:00 is 0 to 86,400.
struct Interval {
  int32_t open = 0;
  int32_t close = 0;
  friend bool operator==(const Interval&, const Interval&) = default;
};

// A day's openings in order of their opening times, none overlapping another;
// empty for a day that is closed.
using DayHours = std::vector<Interval>;

// A zone's offsets from UTC: offsets[i] seconds (local = instant + offset) from
// starts[i] up to starts[i + 1]; starts[0] is the lowest Instant. At least one row.
struct ZoneRules {
  std::string name;
  std::vector<Instant> starts;
  std::vector<int32_t> offsets;
  int32_t OffsetAt(Instant t) const;
};

// The local time `t` reads as.
int64_t LocalOf(const ZoneRules& zone, Instant t);
// The instant of local time `local` when an interval opens there: its only or its
// first occurrence; in a skipped stretch, the first instant after it.
Instant ResolveOpen(const ZoneRules& zone, int64_t local);
// The same when an interval closes there: its only or its second occurrence; in a
// skipped stretch, the first instant after it.
Instant ResolveClose(const ZoneRules& zone, int64_t local);
// A local time given as input: its only or first occurrence, or in a skipped
// stretch the first instant after it (the opening rule).
inline Instant ResolveLocal(const ZoneRules& zone, int64_t local) {
  return ResolveOpen(zone, local);
}

// Sunday..Saturday: the hours of each working weekday (hours_on, else hours).
using WeekHours = std::array<std::optional<DayHours>, 7>;

// Regular hours that a calendar kept up to a date (hours_until): its weekdays'
// hours on the days up to and including `until`.
struct EarlierHours {
  DayUnits until = 0;
  WeekHours weekday{};
};

// The hours of a calendar, as its source gives them.
struct HoursData {
  // The regular hours of today (of the days after every `earlier` period).
  WeekHours weekday{};
  // Earlier regular hours, by `until` in increasing order: a day takes those of
  // the first period whose `until` is on or after it.
  std::vector<EarlierHours> earlier{};
  // Dated special hours: the hours of that date whatever it is.
  std::map<DayUnits, DayHours> dated{};
  // Special hours from rules, by the days the rules give: the hours of those that
  // are working days.
  std::map<DayUnits, DayHours> by_rule{};
};

// The regular hours of `day`'s weekday on that date (null when there are none).
const DayHours* RegularHours(const HoursData& data, DayUnits day);

using WorkingDay = std::function<bool(DayUnits)>;

struct Session {
  Instant open = 0;
  Instant close = 0;
  friend bool operator==(const Session&, const Session&) = default;
};

// The calendar's hours over its zone. Openings that overlap or touch once they are
// instants are one session. Instants run from the opening of the first hours day's
// local midnight (first()) to that of the day after the last (last()); the calls
// taking or giving instants outside give none. Immutable; any number of threads.
class Schedule {
 public:
  Schedule(HoursData data, ZoneRules zone, WorkingDay working_day);

  Instant first() const { return first_; }
  Instant last() const { return last_; }
  const ZoneRules& zone() const { return zone_; }
  // The local day `t` falls on.
  DayUnits LocalDay(Instant t) const;

  // The hours of `day` (null when it is closed): a dated entry, else for a working
  // day a rule's entry, else its weekday's regular hours of that date.
  const DayHours* HoursOf(DayUnits day) const;
  // `day`'s intervals as instants, those of no length left out (not merged).
  std::vector<Session> DaySessions(DayUnits day) const;
  // The sessions (merged) that open on the days in [from, to), each whole.
  std::optional<std::vector<Session>> Sessions(DayUnits from, DayUnits to) const;

  // The working time in [a, b) in seconds, negated when b < a.
  std::optional<int64_t> WorkingTime(Instant a, Instant b) const;
  // The same for a and b known to lie in [first(), last()]: the form of the
  // vectorised callers, which check the range themselves (and so skip building
  // and reading an optional, which costs as much as the sum itself).
  int64_t WorkingTimeWithin(Instant a, Instant b) const;
  // d > 0: the earliest u >= t with working time d in [t, u); d < 0: the latest
  // u <= t with working time -d in [u, t); t for 0. None past the range.
  std::optional<Instant> Add(Instant t, int64_t d) const;
  // The same for t known to lie in [first(), last()]: false when there is none,
  // else the deadline in `u`.
  bool AddWithin(Instant t, int64_t d, Instant& u) const;
  // The same two by walking the sessions a month at a time, without the index
  // (index.h) that the two above use: the tests hold one to the other.
  std::optional<int64_t> WalkWorkingTime(Instant a, Instant b) const;
  std::optional<Instant> WalkAdd(Instant t, int64_t d) const;
  std::optional<bool> IsOpen(Instant t) const;
  // The first opening or closing instant strictly after `t`, the last strictly
  // before it.
  std::optional<Instant> NextOpen(Instant t) const;
  std::optional<Instant> NextClose(Instant t) const;
  std::optional<Instant> PreviousOpen(Instant t) const;
  std::optional<Instant> PreviousClose(Instant t) const;

 private:
  bool InRange(Instant t) const { return t >= first_ && t <= last_; }
  // The merged sessions of every day that can meet [x, y): exact where they open
  // or close inside [x, y].
  std::vector<Session> Merged(Instant x, Instant y) const;

  HoursData data_;
  ZoneRules zone_;
  WorkingDay working_day_;
  Instant first_ = 0, last_ = 0;
  // Made block by block on first use (index.cpp); copies share it, as they share
  // the hours it counts.
  friend class ScheduleIndex;
  std::shared_ptr<const ScheduleIndex> index_ = std::make_shared<const ScheduleIndex>();
};

}  // namespace tallycal::hours

#endif  // TALLYCAL_HOURS_HOURS_H
