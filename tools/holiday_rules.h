// Holiday rules: fixed dates with weekend observance, the n-th weekday of a
// month and offsets from Easter Sunday, expanded to day numbers for a range of
// years. Pure functions over the civil calendar of 1900..2099, where the
// library's numbering and the Gregorian calendar agree (day for day and weekday
// for weekday up to 2100-02-28).
#ifndef TALLYCAL_TOOLS_HOLIDAY_RULES_H
#define TALLYCAL_TOOLS_HOLIDAY_RULES_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallycal::tool {

inline constexpr int kFirstRuleYear = 1900;
inline constexpr int kLastRuleYear = 2099;

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Easter Sunday of `year` (1900..2099) by the Western (Gregorian) computus.
CivilDate EasterSunday(int year);

// The nth `weekday` (0 Sunday .. 6 Saturday) of `month` in `year`; nth 1..5 counts
// from the month's first day, -1..-5 from its last. None when the month lacks it.
std::optional<CivilDate> NthWeekday(int year, int month, int weekday, int nth);

// True when month/day is a day of some year (February 29 included).
bool DayEverExists(int month, int day);

enum class Observe { kNone, kNearest, kSubstitute };

struct HolidayRule {
  enum class Kind { kFixed, kNthWeekday, kEaster };
  Kind kind = Kind::kFixed;
  int month = 0;                           // kFixed, kNthWeekday
  int day = 0;                             // kFixed
  int weekday = 0;                         // kNthWeekday: 0 Sunday .. 6 Saturday
  int nth = 0;                             // kNthWeekday: 1..5 or -1..-5
  int easter_offset = 0;                   // kEaster: days after Easter Sunday
  Observe observe = Observe::kNone;        // kFixed only
  std::optional<int> from = std::nullopt;  // nominal years, both included
  std::optional<int> to = std::nullopt;
};

struct HolidayRuleSet {
  int first_year = kFirstRuleYear;  // nominal years, both included, within 1900..2099
  int last_year = kLastRuleYear;
  std::array<bool, 7> weekend{true, false, false, false, false, false, true};  // Sun..Sat
  std::vector<HolidayRule> rules;
};

struct RuleExpansion {
  std::vector<int32_t> days;  // DayUnits, ascending, each once
  // Rules (by index) that make a day outside 1900-01-01..2100-02-28, where the
  // numbering would no longer be the civil calendar's; such days are left out.
  std::vector<size_t> out_of_range;
  // Rules (by index) that give the set no day at all.
  std::vector<size_t> dayless;
};

// Expands the rules over the set's years in two passes. First every rule's date of
// every nominal year is taken as it falls. Then, year by year and within a year in
// the order of the rules, each fixed date with an observance that falls on a
// weekend day gets an observed day: kNearest the nearest day that is not a weekend
// day (the later one on a tie), kSubstitute the next day that is neither a weekend
// day, nor a day of the set (as it fell or as observed), nor one of `taken` (the
// other holidays of the calendar: one-off dates, its own list). Both the day as it
// fell and the observed day are kept. The years just before and after the set's
// are expanded too (not 1899, before the numbering; 2100 as the civil calendar
// has it), and their days, as they fall or as observed, that lie within the set's
// years (first_year-01-01..last_year-12-31) belong to the set: New Year on a
// Saturday observed on the Friday before the first of January. Rules must be valid (month 1..12, a
// day that exists in some year, weekday 0..6, nth in ±1..5), and the weekend must leave at least
// one day of the week.
RuleExpansion ExpandHolidayRules(const HolidayRuleSet& set, const std::vector<int32_t>& taken = {});

// The sets of one calendar expanded together, one expansion per set in the order
// given: as ExpandHolidayRules, with the observance of each year taken set by set
// in that order, and a substitute skipping the days of every set and `taken`.
std::vector<RuleExpansion> ExpandHolidayRuleSets(const std::vector<const HolidayRuleSet*>& sets,
                                                 const std::vector<int32_t>& taken);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_HOLIDAY_RULES_H
