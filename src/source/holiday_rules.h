// Holiday rules: fixed dates with weekend observance, the n-th weekday of a
// month, offsets from Easter Sunday (Western or Orthodox), a weekday on or after
// or on or before a date, Japan's equinox days and days between two holidays,
// expanded to day numbers for a range of years. Pure functions over the civil calendar of
// 1900..2099, where the library's numbering and the Gregorian calendar agree (day
// for day and weekday for weekday up to 2100-02-28).
#ifndef TALLYCAL_SOURCE_HOLIDAY_RULES_H
#define TALLYCAL_SOURCE_HOLIDAY_RULES_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::source {

inline constexpr int kFirstRuleYear = 1900;
inline constexpr int kLastRuleYear = 2099;

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The day of the vernal (`month` 3) or autumnal (9) equinox in Japan's time of
// `year` (1900..2099), by the approximation documented in calendar-source.md.
CivilDate JapanEquinox(int year, int month);

// Easter Sunday of `year` (1900..2099) by the Western (Gregorian) computus.
CivilDate EasterSunday(int year);

// Orthodox Easter Sunday of `year` (1900..2099) by the Julian computus, as a
// Gregorian date (13 days after the Julian one in these years).
CivilDate OrthodoxEasterSunday(int year);

// The nth `weekday` (0 Sunday .. 6 Saturday) of `month` in `year`; nth 1..5 counts
// from the month's first day, -1..-5 from its last. None when the month lacks it.
std::optional<CivilDate> NthWeekday(int year, int month, int weekday, int nth);

// True when month/day is a day of some year (February 29 included).
bool DayEverExists(int month, int day);

// kPerWeekday: the observed day by the weekday the date falls on, from the rule's
// observe_on, whatever the set's weekend.
enum class Observe { kNone, kNearest, kSubstitute, kPerWeekday };

struct HolidayRule {
  // One per row of RuleKinds(), in its order.
  enum class Kind {
    kFixed,
    kNthWeekday,
    kEaster,
    kOrthodoxEaster,
    kOnOrAfter,
    kOnOrBefore,
    kEquinox,
    kBetween
  };
  Kind kind = Kind::kFixed;
  int month = 0;                           // all but kEaster* (kEquinox: 3 or 9)
  int day = 0;                             // kFixed, kOnOrAfter, kOnOrBefore
  int weekday = 0;                         // kNthWeekday, kOnOr*: 0 Sunday .. 6 Saturday
  int nth = 0;                             // kNthWeekday: 1..5 or -1..-5
  int easter_offset = 0;                   // kEaster*: days after (Orthodox) Easter Sunday
  Observe observe = Observe::kNone;        // kFixed and kEquinox only
  std::optional<int> from = std::nullopt;  // nominal years, both included
  std::optional<int> to = std::nullopt;
  // Observe::kPerWeekday: by the weekday the date falls on (0 Sunday .. 6
  // Saturday), the weekday it is observed on, the nearest such day before or
  // after it; -1 for no observed day.
  std::array<int8_t, 7> observe_on{-1, -1, -1, -1, -1, -1, -1};
  std::string name{};  // "Christmas Day"; optional, only the source holds it
};

// The fields of one rule as the source reader gives them to a kind's reader: each
// reads a key of the rule being read and reports its error at the key's place.
class RuleFields {
 public:
  virtual ~RuleFields() = default;
  // The integer at `key` within [low, high]. None when the key is absent, and none
  // with the error "\"KEY\" must be WHAT" when it holds anything else.
  virtual std::optional<int> Int(std::string_view key, int64_t low, int64_t high,
                                 const std::string& what) = 0;
  // The weekday named at `key` (0 Sunday .. 6 Saturday); none, with an error, for
  // anything else.
  virtual std::optional<int> Weekday(std::string_view key) = 0;
  // The text at `key`. None when the key is absent, and none with the error
  // "\"KEY\" must be WHAT" when it holds anything else.
  virtual std::optional<std::string> Text(std::string_view key, const std::string& what) = 0;
  // The boolean at `key`. None when the key is absent, and none with the error
  // "\"KEY\" must be true or false" when it holds anything else.
  virtual std::optional<bool> Bool(std::string_view key) = 0;
  // An error at the place of `key`, which the rule holds.
  virtual void Error(std::string_view key, std::string message) = 0;
};

// A kind of rule: the keys that make a rule of this kind (a rule holds all of them
// and no key of another kind), how its values are checked and read, and the day
// it gives in a year. A new kind is one row of RuleKinds() and its functions; the
// reader, its error texts and the checks of the docs and the fuzz dictionary take
// the kinds from the table.
struct RuleKind {
  HolidayRule::Kind kind;
  std::string_view what;    // in the error that lists the kinds: "a fixed date"
  std::string_view plural;  // where "observe" names the kinds it applies to: "fixed dates"
  std::span<const std::string_view> keys;
  bool observes;  // may take "observe"
  // Reads the kind's keys into `rule`; false when any is wrong (each reported).
  bool (*read)(RuleFields& fields, HolidayRule& rule);
  // The rule's day in nominal `year` (1899..2100) as it falls, in the library's
  // numbering; none when the year lacks it (February 29, a fifth Monday).
  std::optional<int32_t> (*day)(const HolidayRule& rule, int year);
};

// Every kind, in the order of HolidayRule::Kind.
std::span<const RuleKind> RuleKinds();

// The keys every kind takes besides its own: "observe", "from", "to", "name".
std::span<const std::string_view> CommonRuleKeys();

// Every key a rule may hold: the kinds' keys in their order, each once, then the
// common ones.
std::vector<std::string_view> RuleKeys();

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
  // The names of the days of named rules: the rule's name, "NAME (observed)" for
  // an observed day, names of rules that meet on one day joined by "; ".
  std::map<int32_t, std::string> names;
};

// Names `day` `name` in `names`, after any other name it has ("A; B"), once.
void AddName(std::map<int32_t, std::string>& names, int32_t day, const std::string& name);

// Expands the rules over the set's years in two passes. First every rule's date of
// every nominal year is taken as it falls; a kBetween rule then gives every day of
// the set's years (and the rule's) that no rule of its set gives as it falls while
// the days before and after are such days (Japan's citizen's holiday). Then, year
// by year and within a year in the order of the rules, each fixed date or equinox
// day with an observance that falls on a weekend day gets an observed day
// (kPerWeekday: each one whose weekday its observe_on names, on whatever day of the
// week): kNearest the nearest day that is not a weekend day (the later one on a
// tie), kSubstitute the next day that is neither a weekend day, nor a day of the
// set (as it fell or as observed), nor one of `taken` (the other holidays of the
// calendar: one-off dates, its own list). Both the day as it fell and the observed
// day are kept. The years just before and after the set's are expanded too (not
// 1899, before the numbering; 2100 as the civil calendar has it), and their days,
// as they fall or as observed, that lie within the set's years
// (first_year-01-01..last_year-12-31) belong to the set: New Year on a Saturday
// observed on the Friday before the first of January. Rules must be valid (month
// 1..12, a day that exists in some year, weekday 0..6, nth in ±1..5), and the
// weekend must leave at least one day of the week.
RuleExpansion ExpandHolidayRules(const HolidayRuleSet& set, const std::vector<int32_t>& taken = {});

// The sets of one calendar expanded together, one expansion per set in the order
// given: as ExpandHolidayRules, with the observance of each year taken set by set
// in that order, and a substitute skipping the days of every set and `taken`.
std::vector<RuleExpansion> ExpandHolidayRuleSets(const std::vector<const HolidayRuleSet*>& sets,
                                                 const std::vector<int32_t>& taken);

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_HOLIDAY_RULES_H
