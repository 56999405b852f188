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

// Easter Sunday of the Julian calendar (Meeus): `year`, month, day as the Julian
// calendar labels it.
CivilDate JulianEaster(int year) {
  const int a = year % 4, b = year % 7, c = year % 19;
  const int d = (19 * c + 15) % 30;
  const int e = (2 * a + 4 * b - d + 34) % 7;
  const int n = d + e + 114;
  return {year, n / 31, n % 31 + 1};
}

// From March 1900 to February 2100 the Gregorian calendar runs 13 days ahead of
// the Julian, so the Julian date's day number plus 13 is the Gregorian day. In
// 2100 it runs 14 ahead from March, and so does the numbering (it has a
// 2100-02-29) on the civil calendar: the Julian date's number plus 13 is again
// the civil day of Orthodox Easter 2100.
std::optional<DayUnits> OrthodoxEasterDay(const HolidayRule& rule, int year) {
  return UnitsOf(JulianEaster(year)) + 13 + rule.easter_offset;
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

bool ReadOrthodoxEaster(RuleFields& fields, HolidayRule& rule) {
  const std::optional<int> offset = fields.Int(
      "orthodox_easter", -366, 366, "an offset in days from Orthodox Easter Sunday, -366 to 366");
  rule.easter_offset = offset.value_or(0);
  return offset.has_value();
}

// The weekday on or after (`after`) or on or before the rule's month and day. A
// February 29 outside a leap year counts as the gap between February 28 and
// March 1: on or after it is from March 1, on or before it up to February 28.
std::optional<DayUnits> WeekdayNear(const HolidayRule& rule, int year, bool after) {
  const int length = dates::MonthLength(static_cast<int16_t>(year), rule.month);
  DayUnits anchor = UnitsOf({year, rule.month, std::min(rule.day, length)});
  if (rule.day > length && after) ++anchor;
  // From 2100-03-01 on the numbering runs a day ahead of the civil calendar, as
  // for Easter.
  if (year > kLastRuleYear && rule.month > 2) --anchor;
  const int from = dates::WeekdayOf(anchor);
  return after ? anchor + (rule.weekday - from + 7) % 7 : anchor - (from - rule.weekday + 7) % 7;
}

std::optional<DayUnits> OnOrAfterDay(const HolidayRule& rule, int year) {
  return WeekdayNear(rule, year, true);
}

std::optional<DayUnits> OnOrBeforeDay(const HolidayRule& rule, int year) {
  return WeekdayNear(rule, year, false);
}

// The weekday and the "MM-DD" at `key` of a rule of kOnOrAfter or kOnOrBefore.
bool ReadWeekdayNear(RuleFields& fields, HolidayRule& rule, std::string_view key) {
  const std::optional<int> weekday = fields.Weekday("weekday");
  rule.weekday = weekday.value_or(7);
  const std::string what = "a month and day, \"MM-DD\"";
  const std::optional<std::string> text = fields.Text(key, what);
  if (!text) return false;
  const auto digit = [&](size_t i) { return (*text)[i] >= '0' && (*text)[i] <= '9'; };
  if (text->size() != 5 || !digit(0) || !digit(1) || (*text)[2] != '-' || !digit(3) || !digit(4)) {
    fields.Error(key, "\"" + std::string(key) + "\" must be " + what);
    return false;
  }
  rule.month = ((*text)[0] - '0') * 10 + ((*text)[1] - '0');
  rule.day = ((*text)[3] - '0') * 10 + ((*text)[4] - '0');
  if (!DayEverExists(rule.month, rule.day)) {
    fields.Error(key, "the date --" + *text + " never exists");
    return false;
  }
  return weekday.has_value();
}

bool ReadOnOrAfter(RuleFields& fields, HolidayRule& rule) {
  return ReadWeekdayNear(fields, rule, "on_or_after");
}

bool ReadOnOrBefore(RuleFields& fields, HolidayRule& rule) {
  return ReadWeekdayNear(fields, rule, "on_or_before");
}

std::optional<DayUnits> EquinoxDay(const HolidayRule& rule, int year) {
  // The formula holds for 1900..2099; the days of 2100 lie past its February,
  // outside the numbering's civil days, and are never kept.
  if (year < kFirstRuleYear || year > kLastRuleYear) return std::nullopt;
  return UnitsOf(JapanEquinox(year, rule.month));
}

bool ReadEquinox(RuleFields& fields, HolidayRule& rule) {
  const std::string what = "\"vernal\" or \"autumnal\"";
  const std::optional<std::string> text = fields.Text("equinox", what);
  if (!text) return false;
  if (*text != "vernal" && *text != "autumnal") {
    fields.Error("equinox", "\"equinox\" must be " + what);
    return false;
  }
  rule.month = *text == "vernal" ? 3 : 9;
  return true;
}

// A kBetween rule's days depend on the other rules of its set: the expansion
// makes them after every rule's day as it falls.
std::optional<DayUnits> BetweenDay(const HolidayRule&, int) {
  return std::nullopt;
}

bool ReadBetween(RuleFields& fields, HolidayRule&) {
  const std::optional<bool> between = fields.Bool("between_holidays");
  if (between && !*between) {
    fields.Error("between_holidays", "\"between_holidays\" must be true (or left out)");
  }
  return between.value_or(false);
}

constexpr std::string_view kFixedKeys[] = {"month", "day"};
constexpr std::string_view kNthWeekdayKeys[] = {"month", "weekday", "nth"};
constexpr std::string_view kEasterKeys[] = {"easter"};
constexpr std::string_view kOrthodoxEasterKeys[] = {"orthodox_easter"};
constexpr std::string_view kOnOrAfterKeys[] = {"weekday", "on_or_after"};
constexpr std::string_view kOnOrBeforeKeys[] = {"weekday", "on_or_before"};
constexpr std::string_view kEquinoxKeys[] = {"equinox"};
constexpr std::string_view kBetweenKeys[] = {"between_holidays"};
constexpr std::string_view kCommonKeys[] = {"observe", "from", "to", "name"};

const RuleKind kKinds[] = {
    {HolidayRule::Kind::kFixed, "a fixed date", "fixed dates", kFixedKeys, true, ReadFixed,
     FixedDay},
    {HolidayRule::Kind::kNthWeekday, "the n-th weekday of a month", "n-th weekdays",
     kNthWeekdayKeys, false, ReadNthWeekday, NthWeekdayDay},
    {HolidayRule::Kind::kEaster, "an offset from Easter Sunday", "offsets from Easter Sunday",
     kEasterKeys, false, ReadEaster, EasterDay},
    {HolidayRule::Kind::kOrthodoxEaster, "an offset from Orthodox Easter Sunday",
     "offsets from Orthodox Easter Sunday", kOrthodoxEasterKeys, false, ReadOrthodoxEaster,
     OrthodoxEasterDay},
    {HolidayRule::Kind::kOnOrAfter, "a weekday on or after a date", "weekdays on or after a date",
     kOnOrAfterKeys, false, ReadOnOrAfter, OnOrAfterDay},
    {HolidayRule::Kind::kOnOrBefore, "a weekday on or before a date",
     "weekdays on or before a date", kOnOrBeforeKeys, false, ReadOnOrBefore, OnOrBeforeDay},
    {HolidayRule::Kind::kEquinox, "an equinox day in Japan", "equinox days", kEquinoxKeys, true,
     ReadEquinox, EquinoxDay},
    {HolidayRule::Kind::kBetween, "a day between two holidays", "days between two holidays",
     kBetweenKeys, false, ReadBetween, BetweenDay},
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

CivilDate JapanEquinox(int year, int month) {
  // day = INT(base + 0.242194 (year - 1980) - INT((year - ybase) / 4)), with base
  // 20.8431 (vernal) or 23.2488 (autumnal) and ybase 1980 for 1980..2099, and
  // 20.8357 or 23.2588 and ybase 1983 for 1900..1979; INT truncates. Done in
  // millionths so that no rounding of a binary fraction moves a day.
  const bool early = year < 1980;
  const int64_t base = month == 3 ? (early ? 20835700 : 20843100) : (early ? 23258800 : 23248800);
  const int64_t leaps = early ? -((1983 - year) / 4) : (year - 1980) / 4;
  const int64_t millionths = base + int64_t{242194} * (year - 1980) - 1000000 * leaps;
  return {year, month, static_cast<int>(millionths / 1000000)};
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

CivilDate OrthodoxEasterSunday(int year) {
  const dates::DateRec d = dates::UnitsToDateRec(UnitsOf(JulianEaster(year)) + 13);
  return {d.Year, d.Month, d.Day};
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

  // Days between two days of the set as they fell, before any is observed.
  for (size_t s = 0; s < sets.size(); ++s) {
    const HolidayRuleSet& set = *sets[s];
    std::set<DayUnits> as_fell;
    for (const Fell& f : fell) {
      if (f.set == s) as_fell.insert(f.day);
    }
    for (size_t r = 0; r < set.rules.size(); ++r) {
      const HolidayRule& rule = set.rules[r];
      if (rule.kind != HolidayRule::Kind::kBetween) continue;
      for (DayUnits before : as_fell) {
        const DayUnits day = before + 1;
        if (as_fell.count(day) != 0 || as_fell.count(day + 1) == 0 || !within(s, day)) continue;
        const int year = dates::UnitsToDateRec(day).Year;
        if ((rule.from && year < *rule.from) || (rule.to && year > *rule.to)) continue;
        keep({s, r, day, false}, day, false);
      }
    }
  }

  for (const Fell& f : fell) {
    const HolidayRuleSet& set = *sets[f.set];
    const HolidayRule& rule = set.rules[f.rule];
    auto weekend = [&](DayUnits d) { return set.weekend[dates::WeekdayOf(d)]; };
    if (rule.observe == Observe::kPerWeekday) {
      const int fell_on = dates::WeekdayOf(f.day);
      const int on = rule.observe_on[static_cast<size_t>(fell_on)];
      if (on < 0) continue;
      int ahead = (on - fell_on + 7) % 7;  // the nearer of the day before and after
      if (ahead > 3) ahead -= 7;
      keep(f, f.day + ahead, true);
      continue;
    }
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
