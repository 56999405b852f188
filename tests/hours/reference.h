// The literal reading of opening hours for the tests, independent of the
// schedule's way: a local time's instants found by trying every second where
// they can be, each interval of each day kept apart (never merged), and whether
// the calendar is open at an instant asked of every interval. Working time, the
// deadlines and the openings and closings then walk the pieces between the
// intervals' ends, piece by piece.
#ifndef TALLYCAL_TESTS_HOURS_REFERENCE_H
#define TALLYCAL_TESTS_HOURS_REFERENCE_H

#include <algorithm>
#include <optional>
#include <vector>

#include "hours/hours.h"

namespace tallycal::hours::testing {

class Reference {
 public:
  Reference(const HoursData& data, const ZoneRules& zone, WorkingDay working_day, Instant from,
            Instant to)
      : data_(data), zone_(zone), working_day_(std::move(working_day)), from_(from), to_(to) {
    DayUnits d0 = Day(from) - 3, d1 = Day(to) + 3;
    for (DayUnits d = d0; d <= d1; ++d) {
      const DayHours* hours = HoursOf(d);
      if (hours == nullptr) continue;
      for (const Interval& i : *hours) {
        intervals_.push_back(Session{Occurrence(LocalMidnight(d) + i.open, false),
                                     Occurrence(LocalMidnight(d) + i.close, true)});
      }
    }
    cuts_ = {from, to};
    for (const Session& s : intervals_) {
      cuts_.push_back(s.open);
      cuts_.push_back(s.close);
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
    cuts_.erase(
        std::remove_if(cuts_.begin(), cuts_.end(), [&](Instant c) { return c < from_ || c > to_; }),
        cuts_.end());
  }

  DayUnits Day(Instant t) const {
    int64_t local = t + zone_.OffsetAt(t);
    int64_t q = local / kDaySeconds - (local % kDaySeconds < 0 ? 1 : 0);
    return static_cast<DayUnits>(q + kUnixEpochDay);
  }

  // The first (or, for a close, the last) second whose wall clock reads `local`;
  // none reads it: the first second that reads later.
  Instant Occurrence(int64_t local, bool close) const {
    int32_t low = zone_.OffsetAt(local), high = low;
    for (int64_t h = -48; h <= 48; ++h) {
      low = std::min(low, zone_.OffsetAt(local + h * 3600));
      high = std::max(high, zone_.OffsetAt(local + h * 3600));
    }
    std::optional<Instant> first, last, later;
    for (Instant u = local - high - 1; u <= local - low + 1; ++u) {
      int64_t reads = u + zone_.OffsetAt(u);
      if (reads == local) {
        if (!first) first = u;
        last = u;
      } else if (reads > local && !later) {
        later = u;
      }
    }
    if (first) return close ? *last : *first;
    return *later;
  }

  bool OpenAt(Instant t) const {
    return std::any_of(intervals_.begin(), intervals_.end(),
                       [&](const Session& s) { return s.open <= t && t < s.close; });
  }

  // Within [from, to] only; none when the answer lies outside.
  int64_t WorkingTime(Instant a, Instant b) const {
    if (b < a) return -WorkingTime(b, a);
    int64_t sum = 0;
    for (size_t k = 0; k + 1 < cuts_.size(); ++k) {
      Instant lo = std::max(cuts_[k], a), hi = std::min(cuts_[k + 1], b);
      if (hi > lo && OpenAt(cuts_[k])) sum += hi - lo;
    }
    return sum;
  }

  std::optional<Instant> Add(Instant t, int64_t d) const {
    if (d == 0) return t;
    int64_t rest = d > 0 ? d : -d;
    if (d > 0) {
      for (size_t k = 0; k + 1 < cuts_.size(); ++k) {
        Instant lo = std::max(cuts_[k], t), hi = cuts_[k + 1];
        if (hi <= lo || !OpenAt(cuts_[k])) continue;
        if (rest <= hi - lo) return lo + rest;
        rest -= hi - lo;
      }
    } else {
      for (size_t k = cuts_.size() - 1; k > 0; --k) {
        Instant lo = cuts_[k - 1], hi = std::min(cuts_[k], t);
        if (hi <= lo || !OpenAt(cuts_[k - 1])) continue;
        if (rest <= hi - lo) return hi - rest;
        rest -= hi - lo;
      }
    }
    return std::nullopt;
  }

  // An opening: open at the cut, closed just before it (and the same for a close).
  std::optional<Instant> Next(Instant t, bool opening) const {
    for (Instant c : cuts_) {
      if (c > t && c < to_ && OpenAt(c) == opening && OpenAt(c - 1) != opening) return c;
    }
    return std::nullopt;
  }
  std::optional<Instant> Previous(Instant t, bool opening) const {
    for (auto c = cuts_.rbegin(); c != cuts_.rend(); ++c) {
      if (*c<t&& * c> from_ && OpenAt(*c) == opening && OpenAt(*c - 1) != opening) return *c;
    }
    return std::nullopt;
  }

 private:
  const DayHours* HoursOf(DayUnits day) const {
    if (auto it = data_.dated.find(day); it != data_.dated.end()) return &it->second;
    if (!working_day_(day)) return nullptr;
    if (auto it = data_.by_rule.find(day); it != data_.by_rule.end()) return &it->second;
    // The period of regular hours the day falls in, walked in order.
    const WeekHours* week = &data_.weekday;
    for (const EarlierHours& p : data_.earlier) {
      if (day <= p.until) {
        week = &p.weekday;
        break;
      }
    }
    const auto& h = (*week)[static_cast<size_t>(dates::WeekdayOf(day))];
    return h ? &*h : nullptr;
  }

  const HoursData& data_;
  const ZoneRules& zone_;
  WorkingDay working_day_;
  Instant from_, to_;
  std::vector<Session> intervals_;
  std::vector<Instant> cuts_;
};

}  // namespace tallycal::hours::testing

#endif  // TALLYCAL_TESTS_HOURS_REFERENCE_H
