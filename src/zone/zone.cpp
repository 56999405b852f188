#include "zone/zone.h"

#include <absl/time/time.h>

#include <limits>

namespace tallycal::zone {

namespace {

// A name as the zone database spells them ("America/Argentina/Buenos_Aires",
// "Etc/GMT+5"): components of letters, digits, '_', '+' and '-' joined by '/'.
// abseil would open whatever file a name points to ("/etc/passwd", "../x"),
// and a source may come from a database's user.
bool IsZoneName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  bool component_empty = true;
  for (char c : name) {
    if (c == '/') {
      if (component_empty) return false;
      component_empty = true;
      continue;
    }
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '-';
    if (!ok) return false;
    component_empty = false;
  }
  return !component_empty && name.front() != '-' && name.front() != '+';
}

}  // namespace

std::optional<hours::ZoneRules> LoadZone(std::string_view name, std::string& error) {
  absl::TimeZone tz;
  // abseil gives UTC for a name it cannot load, and reports it: that is an error
  // here, never UTC by default. "localtime" is the machine's zone: refused, as
  // hours are read in the calendar's zone only.
  if (!IsZoneName(name) || name == "localtime" || !absl::LoadTimeZone(std::string(name), &tz)) {
    error = "unknown time zone \"" + std::string(name) + "\" (not in the system's zone database)";
    return std::nullopt;
  }
  hours::ZoneRules rules;
  rules.name = std::string(name);
  const hours::Instant week = 7 * hours::kDaySeconds;
  const hours::Instant begin = hours::LocalMidnight(hours::kFirstHoursDay) - week;
  const hours::Instant end = hours::LocalMidnight(hours::kLastHoursDay + 1) + week;
  rules.starts.push_back(std::numeric_limits<hours::Instant>::min());
  rules.offsets.push_back(tz.At(absl::FromUnixSeconds(begin)).offset);
  absl::Time t = absl::FromUnixSeconds(begin);
  absl::TimeZone::CivilTransition transition;
  while (tz.NextTransition(t, &transition)) {
    // The instant of the transition: the time after it is skipped-over or
    // repeated civil time, whose lookup gives the transition itself.
    absl::TimeZone::TimeInfo info = tz.At(transition.to);
    absl::Time at = info.kind == absl::TimeZone::TimeInfo::UNIQUE ? info.pre : info.trans;
    hours::Instant u = absl::ToUnixSeconds(at);
    if (u > end || at <= t) break;
    int32_t offset = tz.At(at).offset;
    if (offset != rules.offsets.back()) {
      rules.starts.push_back(u);
      rules.offsets.push_back(offset);
    }
    t = at;
  }
  return rules;
}

}  // namespace tallycal::zone
