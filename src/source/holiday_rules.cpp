#include "source/holiday_rules.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "dates/day_units.h"

namespace tallycal::source {

namespace {

using dates::DayUnits;

DayUnits UnitsOf(const CivilDate& d) {
  return dates::DateRecToUnits({.Year = static_cast<int16_t>(d.year),
                                .Month = static_cast<int16_t>(d.month),
                                .Day = static_cast<int16_t>(d.day)});
}

// The last day on which the numbering is the civil calendar's.
const DayUnits kLastCivilDay = UnitsOf({2100, 2, 28});

std::optional<DayUnits> FixedDay(const HolidayRule& rule, int year) {
  if (rule.day > dates::MonthLength(static_cast<int16_t>(year), rule.month)) {
    return std::nullopt;  // February 29 outside a leap year
  }
  return UnitsOf({year, rule.month, rule.day});
}

std::optional<DayUnits> NthWeekdayDay(const HolidayRule& rule, int year) {
  const std::optional<CivilDate> d = NthWeekday(year, rule.month, rule.weekday, rule.nth);
  if (!d) return std::nullopt;
  return UnitsOf(*d);
}

std::optional<DayUnits> EasterDay(const HolidayRule& rule, int year) {
  // From 2100-03-01 on the numbering runs a day ahead of the civil calendar (it
  // has a 2100-02-29), so Easter 2100 is taken a day back: its offsets that
  // reach 2099, the last year of a set, are then the civil days.
  return UnitsOf(EasterSunday(year)) - (year > kLastRuleYear ? 1 : 0) + rule.easter_offset;
}

std::optional<int> ReadMonth(RuleFields& fields) {
  return fields.Int("month", 1, 12, "a month, 1 to 12");
}

bool ReadFixed(RuleFields& fields, HolidayRule& rule) {
  const std::optional<int> month = ReadMonth(fields);
  rule.month = month.value_or(0);
  const std::optional<int> day = fields.Int("day", 1, 31, "a day of the month, 1 to 31");
  bool ok = month && day;
  if (day && month && !DayEverExists(*month, *day)) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d-%02d", *month, *day);
    fields.Error("day", std::string("the date --") + text + " never exists");
    ok = false;
  }
  rule.day = day.value_or(0);
  return ok;
}

bool ReadNthWeekday(RuleFields& fields, HolidayRule& rule) {
  const std::optional<int> month = ReadMonth(fields);
  rule.month = month.value_or(0);
  const std::optional<int> weekday = fields.Weekday("weekday");
  rule.weekday = weekday.value_or(7);
  const std::optional<int> n = fields.Int("nth", -5, 5, "1 to 5, or -1 to -5 from the end");
  if (n && *n == 0) fields.Error("nth", "\"nth\" must be 1 to 5, or -1 to -5 from the end");
  rule.nth = n.value_or(0);
  return month && weekday && n && *n != 0;
}

bool ReadEaster(RuleFields& fields, HolidayRule& rule) {
  const std::optional<int> offset =
      fields.Int("easter", -366, 366, "an offset in days from Easter Sunday, -366 to 366");
  rule.easter_offset = offset.value_or(0);
  return offset.has_value();
}

constexpr std::string_view kFixedKeys[] = {"month", "day"};
constexpr std::string_view kNthWeekdayKeys[] = {"month", "weekday", "nth"};
constexpr std::string_view kEasterKeys[] = {"easter"};
constexpr std::string_view kCommonKeys[] = {"observe", "from", "to", "name"};

const RuleKind kKinds[] = {
    {HolidayRule::Kind::kFixed, "a fixed date", "fixed dates", kFixedKeys, true, ReadFixed,
     FixedDay},
    {HolidayRule::Kind::kNthWeekday, "the n-th weekday of a month", "n-th weekdays",
     kNthWeekdayKeys, false, ReadNthWeekday, NthWeekdayDay},
    {HolidayRule::Kind::kEaster, "an offset from Easter Sunday", "offsets from Easter Sunday",
     kEasterKeys, false, ReadEaster, EasterDay},
};

// The day a rule gives in a nominal year, as it falls; none when the year lacks it.
std::optional<DayUnits> RuleDay(const HolidayRule& rule, int year) {
  return kKinds[static_cast<size_t>(rule.kind)].day(rule, year);
}

}  // namespace

void AddName(std::map<int32_t, std::string>& names, int32_t day, const std::string& name) {
  std::string& at = names[day];
  if (at.empty()) {
    at = name;
  } else if (("; " + at + "; ").find("; " + name + "; ") == std::string::npos) {
    at += "; " + name;
  }
}

std::span<const RuleKind> RuleKinds() {
  return kKinds;
}

std::span<const std::string_view> CommonRuleKeys() {
  return kCommonKeys;
}

std::vector<std::string_view> RuleKeys() {
  std::vector<std::string_view> keys;
  for (const RuleKind& kind : kKinds) {
    for (std::string_view key : kind.keys) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  keys.insert(keys.end(), std::begin(kCommonKeys), std::end(kCommonKeys));
  return keys;
}

CivilDate EasterSunday(int year) {
  // The anonymous Gregorian algorithm: the paschal full moon from the golden
  // number and the solar and lunar corrections of the century, then the Sunday
  // after it.
  const int a = year % 19;
  const int b = year / 100, c = year % 100;
  const int d = b / 4, e = b % 4;
  const int f = (b + 8) / 25;
  const int g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int n = h + l - 7 * m + 114;
  return {year, n / 31, n % 31 + 1};
}

std::optional<CivilDate> NthWeekday(int year, int month, int weekday, int nth) {
  const auto y = static_cast<int16_t>(year);
  const int length = dates::MonthLength(y, month);
  int day = 0;
  if (nth > 0) {
    const int first = dates::WeekdayOf(UnitsOf({year, month, 1}));
    day = 1 + (weekday - first + 7) % 7 + 7 * (nth - 1);
  } else {
    const int last = dates::WeekdayOf(UnitsOf({year, month, length}));
    day = length - (last - weekday + 7) % 7 - 7 * (-nth - 1);
  }
  if (day < 1 || day > length) return std::nullopt;
  return CivilDate{year, month, day};
}

bool DayEverExists(int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= dates::MonthLength(2000, month);
}

std::vector<RuleExpansion> ExpandHolidayRuleSets(const std::vector<const HolidayRuleSet*>& sets,
                                                 const std::vector<int32_t>& taken) {
  struct Fell {
    size_t set;
    size_t rule;
    DayUnits day;
    bool outer;  // of the year before or after the set's years
  };
  struct Work {
    std::set<size_t> out_of_range;
    std::set<DayUnits> days;
    std::map<DayUnits, std::string> names;
    std::vector<bool> gave;        // by rule
    DayUnits first = 0, last = 0;  // the set's years as days
  };
  std::vector<Work> work(sets.size());
  std::set<DayUnits> holidays(taken.begin(), taken.end());  // what a substitute skips
  std::vector<Fell> fell;  // year by year, sets and their rules in order
  int low = kLastRuleYear + 1, high = kFirstRuleYear;
  for (size_t s = 0; s < sets.size(); ++s) {
    work[s].gave.assign(sets[s]->rules.size(), false);
    work[s].first = UnitsOf({sets[s]->first_year, 1, 1});
    work[s].last = UnitsOf({sets[s]->last_year, 12, 31});
    low = std::min(low, std::max(kFirstRuleYear, sets[s]->first_year - 1));
    high = std::max(high, sets[s]->last_year + 1);
  }
  // A day of the set's years made by a rule of the year before or after.
  auto within = [&](size_t s, DayUnits d) { return d >= work[s].first && d <= work[s].last; };
  auto keep = [&](const Fell& f, DayUnits d, bool observed) {
    Work& w = work[f.set];
    if (f.outer) {
      if (!within(f.set, d)) return;
    } else if (d < dates::kFirstDay || d > kLastCivilDay) {
      w.out_of_range.insert(f.rule);
      return;
    }
    w.days.insert(d);
    holidays.insert(d);
    w.gave[f.rule] = true;
    const std::string& name = sets[f.set]->rules[f.rule].name;
    if (!name.empty()) AddName(w.names, d, observed ? name + " (observed)" : name);
  };

  for (int year = low; year <= high; ++year) {
    for (size_t s = 0; s < sets.size(); ++s) {
      const HolidayRuleSet& set = *sets[s];
      if (year < set.first_year - 1 || year > set.last_year + 1) continue;
      const bool outer = year < set.first_year || year > set.last_year;
      for (size_t r = 0; r < set.rules.size(); ++r) {
        const HolidayRule& rule = set.rules[r];
        if ((rule.from && year < *rule.from) || (rule.to && year > *rule.to)) continue;
        const std::optional<DayUnits> d = RuleDay(rule, year);
        // In 2100 only January and February are the civil calendar's; none of its
        // later days can reach the set's years.
        if (!d || (outer && *d > kLastCivilDay)) continue;
        const Fell f{s, r, *d, outer};
        if (!outer && (*d < dates::kFirstDay || *d > kLastCivilDay)) {
          work[s].out_of_range.insert(r);
          continue;
        }
        keep(f, *d, false);
        fell.push_back(f);
      }
    }
  }

  for (const Fell& f : fell) {
    const HolidayRuleSet& set = *sets[f.set];
    const HolidayRule& rule = set.rules[f.rule];
    auto weekend = [&](DayUnits d) { return set.weekend[dates::WeekdayOf(d)]; };
    if (rule.observe == Observe::kNone || !weekend(f.day)) continue;
    DayUnits observed = f.day;
    if (rule.observe == Observe::kNearest) {
      for (int k = 1; k < 7; ++k) {
        if (!weekend(f.day + k)) {
          observed = f.day + k;
          break;
        }
        if (!weekend(f.day - k)) {
          observed = f.day - k;
          break;
        }
      }
    } else {
      do {
        ++observed;
      } while (weekend(observed) || holidays.count(observed) != 0);
    }
    if (observed != f.day) keep(f, observed, true);
  }

  std::vector<RuleExpansion> out(sets.size());
  for (size_t s = 0; s < sets.size(); ++s) {
    out[s].days.assign(work[s].days.begin(), work[s].days.end());
    out[s].names = std::move(work[s].names);
    out[s].out_of_range.assign(work[s].out_of_range.begin(), work[s].out_of_range.end());
    for (size_t r = 0; r < work[s].gave.size(); ++r) {
      if (!work[s].gave[r]) out[s].dayless.push_back(r);
    }
  }
  return out;
}

RuleExpansion ExpandHolidayRules(const HolidayRuleSet& set, const std::vector<int32_t>& taken) {
  return std::move(ExpandHolidayRuleSets({&set}, taken).front());
}

}  // namespace tallycal::source
