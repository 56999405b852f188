#include "hours/hours.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tallycal::hours {
namespace {

// Every instant of [x, y) lies on a local day within this many days of the local
// days of x and y: no zone moves its clock by as much as a day and a half, and an
// interval ends less than two days after its day's midnight.
constexpr DayUnits kDayMargin = 3;
// The stretch of time the calls walk at once.
constexpr int64_t kChunk = 32 * kDaySeconds;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

size_t SegmentOf(const ZoneRules& zone, Instant t) {
  auto it = std::upper_bound(zone.starts.begin(), zone.starts.end(), t);
  return it == zone.starts.begin() ? 0 : static_cast<size_t>(it - zone.starts.begin()) - 1;
}

Instant SegmentEnd(const ZoneRules& zone, size_t i) {
  return i + 1 < zone.starts.size() ? zone.starts[i + 1] : std::numeric_limits<Instant>::max();
}

// The occurrences of `local` (first and last; none when it is skipped) and, when
// skipped, the first instant whose local time is later.
struct Occurrences {
  std::optional<Instant> first, last;
  Instant after_gap = 0;
};

Occurrences Find(const ZoneRules& zone, int64_t local) {
  Occurrences found;
  std::optional<Instant> after;
  // Every solution u = local - offset lies within two days of local: no offset
  // reaches a day and a half.
  size_t i = SegmentOf(zone, local - 2 * kDaySeconds);
  for (; i < zone.starts.size(); ++i) {
    Instant begin = zone.starts[i], end = SegmentEnd(zone, i);
    if (i > 0 && begin > local + 2 * kDaySeconds) break;
    Instant u = local - zone.offsets[i];
    if ((i == 0 || u >= begin) && u < end) {
      if (!found.first) found.first = u;
      found.last = u;
    }
    // The first instant of the segment whose local time is later than `local`.
    Instant later = i == 0 ? u + 1 : std::max(begin, u + 1);
    if (later < end && (!after || later < *after)) after = later;
  }
  found.after_gap = after.value_or(local);
  return found;
}

}  // namespace

int32_t ZoneRules::OffsetAt(Instant t) const {
  return offsets[SegmentOf(*this, t)];
}

int64_t LocalOf(const ZoneRules& zone, Instant t) {
  return t + zone.OffsetAt(t);
}

Instant ResolveOpen(const ZoneRules& zone, int64_t local) {
  Occurrences o = Find(zone, local);
  return o.first ? *o.first : o.after_gap;
}

Instant ResolveClose(const ZoneRules& zone, int64_t local) {
  Occurrences o = Find(zone, local);
  return o.last ? *o.last : o.after_gap;
}

const DayHours* RegularHours(const HoursData& data, DayUnits day) {
  const WeekHours* week = &data.weekday;
  auto period = std::lower_bound(data.earlier.begin(), data.earlier.end(), day,
                                 [](const EarlierHours& p, DayUnits d) { return p.until < d; });
  if (period != data.earlier.end()) week = &period->weekday;
  const auto& hours = (*week)[static_cast<size_t>(dates::WeekdayOf(day))];
  return hours ? &*hours : nullptr;
}

Schedule::Schedule(HoursData data, ZoneRules zone, WorkingDay working_day)
    : data_(std::move(data)), zone_(std::move(zone)), working_day_(std::move(working_day)) {
  first_ = ResolveOpen(zone_, LocalMidnight(kFirstHoursDay));
  last_ = ResolveOpen(zone_, LocalMidnight(kLastHoursDay + 1));
}

DayUnits Schedule::LocalDay(Instant t) const {
  return static_cast<DayUnits>(FloorDiv(LocalOf(zone_, t), kDaySeconds) + kUnixEpochDay);
}

const DayHours* Schedule::HoursOf(DayUnits day) const {
  if (day < kFirstHoursDay || day > kLastHoursDay) return nullptr;
  if (auto it = data_.dated.find(day); it != data_.dated.end()) return &it->second;
  if (!working_day_(day)) return nullptr;
  if (auto it = data_.by_rule.find(day); it != data_.by_rule.end()) return &it->second;
  return RegularHours(data_, day);
}

std::vector<Session> Schedule::DaySessions(DayUnits day) const {
  std::vector<Session> out;
  const DayHours* hours = HoursOf(day);
  if (hours == nullptr) return out;
  int64_t midnight = LocalMidnight(day);
  for (const Interval& i : *hours) {
    Session s{ResolveOpen(zone_, midnight + i.open), ResolveClose(zone_, midnight + i.close)};
    if (s.close > s.open) out.push_back(s);
  }
  return out;
}

std::vector<Session> Schedule::Merged(Instant x, Instant y) const {
  DayUnits from = std::max(kFirstHoursDay, LocalDay(std::max(x, first_)) - kDayMargin);
  DayUnits to = std::min(kLastHoursDay, LocalDay(std::min(y, last_)) + kDayMargin);
  std::vector<Session> all;
  for (DayUnits d = from; d <= to; ++d) {
    std::vector<Session> day = DaySessions(d);
    all.insert(all.end(), day.begin(), day.end());
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Session& a, const Session& b) { return a.open < b.open; });
  std::vector<Session> merged;
  for (const Session& s : all) {
    if (!merged.empty() && s.open <= merged.back().close) {
      merged.back().close = std::max(merged.back().close, s.close);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

std::optional<std::vector<Session>> Schedule::Sessions(DayUnits from, DayUnits to) const {
  if (from < kFirstHoursDay || to > kLastHoursDay + 1 || to < from) return std::nullopt;
  // Each session with the day its first interval opens on.
  std::vector<std::pair<Session, DayUnits>> merged;
  auto add_day = [&](DayUnits d) {
    for (const Session& s : DaySessions(d)) {
      if (!merged.empty() && s.open <= merged.back().first.close) {
        merged.back().first.close = std::max(merged.back().first.close, s.close);
      } else {
        merged.push_back({s, d});
      }
    }
  };
  for (DayUnits d = std::max(kFirstHoursDay, from - kDayMargin); d < to; ++d) add_day(d);
  // The last session may run on into the days after: no day's interval opens
  // before that day's midnight.
  for (DayUnits d = to; d <= kLastHoursDay && !merged.empty() &&
                        ResolveOpen(zone_, LocalMidnight(d)) <= merged.back().first.close;
       ++d) {
    add_day(d);
  }
  std::vector<Session> out;
  for (const auto& [s, d] : merged) {
    if (d >= from && d < to) out.push_back(s);
  }
  return out;
}

std::optional<int64_t> Schedule::WalkWorkingTime(Instant a, Instant b) const {
  if (!InRange(a) || !InRange(b)) return std::nullopt;
  if (b < a) return -*WalkWorkingTime(b, a);
  int64_t sum = 0;
  for (Instant x = a; x < b; x += kChunk) {
    Instant y = std::min(b, x + kChunk);
    for (const Session& s : Merged(x, y))
      sum += std::max<int64_t>(0, std::min(s.close, y) - std::max(s.open, x));
  }
  return sum;
}

std::optional<Instant> Schedule::WalkAdd(Instant t, int64_t d) const {
  // No answer lies further than the whole range (which also keeps -d in range).
  if (!InRange(t) || d > last_ - first_ || d < first_ - last_) return std::nullopt;
  if (d == 0) return t;
  int64_t rest = d > 0 ? d : -d;
  if (d > 0) {
    for (Instant x = t; x < last_; x += kChunk) {
      Instant y = std::min(last_, x + kChunk);
      for (const Session& s : Merged(x, y)) {
        Instant lo = std::max(s.open, x), hi = std::min(s.close, y);
        if (hi <= lo) continue;
        if (rest <= hi - lo) return lo + rest;
        rest -= hi - lo;
      }
    }
  } else {
    for (Instant y = t; y > first_; y -= kChunk) {
      Instant x = std::max(first_, y - kChunk);
      std::vector<Session> merged = Merged(x, y);
      for (auto s = merged.rbegin(); s != merged.rend(); ++s) {
        Instant lo = std::max(s->open, x), hi = std::min(s->close, y);
        if (hi <= lo) continue;
        if (rest <= hi - lo) return hi - rest;
        rest -= hi - lo;
      }
    }
  }
  return std::nullopt;
}

std::optional<bool> Schedule::IsOpen(Instant t) const {
  if (!InRange(t)) return std::nullopt;
  // The index holds the sessions up to last(); a session can run on past it.
  if (t < last_) return index_->IsOpen(*this, t);
  for (const Session& s : Merged(t, t + 1)) {
    if (s.open <= t && t < s.close) return true;
  }
  return false;
}

std::optional<Instant> Schedule::NextOpen(Instant t) const {
  if (!InRange(t)) return std::nullopt;
  for (Instant x = t; x <= last_; x += kChunk) {
    Instant y = x + kChunk;
    for (const Session& s : Merged(x, y)) {
      if (s.open > t && s.open >= x && s.open < y) return s.open;
    }
  }
  return std::nullopt;
}

std::optional<Instant> Schedule::NextClose(Instant t) const {
  if (!InRange(t)) return std::nullopt;
  for (Instant x = t; x <= last_; x += kChunk) {
    Instant y = x + kChunk;
    for (const Session& s : Merged(x, y)) {
      if (s.close > t && s.close >= x && s.close < y) return s.close;
    }
  }
  return std::nullopt;
}

std::optional<Instant> Schedule::PreviousOpen(Instant t) const {
  if (!InRange(t)) return std::nullopt;
  for (Instant y = t; y >= first_; y -= kChunk) {
    Instant x = y - kChunk;
    std::vector<Session> merged = Merged(x, y);
    for (auto s = merged.rbegin(); s != merged.rend(); ++s) {
      if (s->open < t && s->open >= x && s->open < y) return s->open;
    }
  }
  return std::nullopt;
}

std::optional<Instant> Schedule::PreviousClose(Instant t) const {
  if (!InRange(t)) return std::nullopt;
  for (Instant y = t; y >= first_; y -= kChunk) {
    Instant x = y - kChunk;
    std::vector<Session> merged = Merged(x, y);
    for (auto s = merged.rbegin(); s != merged.rend(); ++s) {
      if (s->close < t && s->close >= x && s->close < y) return s->close;
    }
  }
  return std::nullopt;
}

}  // namespace tallycal::hours
