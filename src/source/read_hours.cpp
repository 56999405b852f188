// The hours keys of a calendar.
#include "source/toml.h"

#include "source/read_hours.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "dates/sql_date.h"
#include "source/holiday_rules.h"
#include "zone/zone.h"

namespace tallycal::source {
namespace {

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kHoursKeys[] = {"timezone", "hours", "hours_on", "special_hours",
                                           "hours_until"};

// "HH:MM" or "HH:MM:SS" at `text`; 24:00[:00] only when `end`.
std::optional<int32_t> ReadClock(std::string_view text, bool end) {
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  auto digits = [&](size_t at) -> int {
    if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
      return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  int h = digits(0), m = text[2] == ':' ? digits(3) : -1, s = 0;
  if (text.size() == 8) s = text[5] == ':' ? digits(6) : -1;
  if (h < 0 || m < 0 || s < 0 || m > 59 || s > 59) return std::nullopt;
  int32_t seconds = h * 3600 + m * 60 + s;
  if (h > 24 || (h == 24 && (!end || seconds != 24 * 3600))) return std::nullopt;
  return seconds;
}

class HoursReader {
 public:
  HoursReader(const HoursErrorAt& error) : error_(error) {}

  // One day's intervals: an array of "HH:MM-HH:MM" texts, in any order, none
  // overlapping another. `may_close`: an empty array closes the day.
  std::optional<hours::DayHours> Day(const toml::node& node, std::string_view key, bool may_close) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      error_(node.source(),
             "\"" + std::string(key) + "\" must be an array of intervals (\"08:30-12:30\", ...)");
      return std::nullopt;
    }
    if (list->empty() && !may_close) {
      error_(node.source(), "\"" + std::string(key) +
                                "\" gives a working weekday no hours (a weekday that never "
                                "opens is left out of \"workdays\")");
      return std::nullopt;
    }
    std::vector<std::pair<hours::Interval, const toml::node*>> read;
    bool ok = true;
    for (const toml::node& element : *list) {
      const toml::value<std::string>* text = element.as_string();
      std::string_view t = text == nullptr ? std::string_view{} : std::string_view(text->get());
      size_t dash = t.find('-');
      std::optional<int32_t> open, close;
      if (dash != std::string_view::npos) {
        open = ReadClock(t.substr(0, dash), false);
        close = ReadClock(t.substr(dash + 1), true);
      }
      if (!open || !close) {
        error_(element.source(),
               "an interval must be \"HH:MM-HH:MM\" or \"HH:MM:SS-HH:MM:SS\" from 00:00 to 24:00 "
               "(\"08:30-12:30\", \"22:00-06:00\" past midnight)");
        ok = false;
        continue;
      }
      if (*open == *close || (*open == 0 && *close == 0)) {
        error_(element.source(), "interval \"" + std::string(t) +
                                     "\" has no length (a day open throughout is \"00:00-24:00\")");
        ok = false;
        continue;
      }
      // An end at or before the start is on the next day.
      int32_t end = *close <= *open ? *close + 86400 : *close;
      read.push_back({hours::Interval{*open, end}, &element});
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return a.first.open < b.first.open; });
    for (size_t i = 1; i < read.size(); ++i) {
      if (read[i].first.open < read[i - 1].first.close) {
        error_(read[i].second->source(), "interval \"" + read[i].second->as_string()->get() +
                                             "\" overlaps \"" +
                                             read[i - 1].second->as_string()->get() + "\"");
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    hours::DayHours out;
    for (const auto& [interval, node] : read) out.push_back(interval);
    return out;
  }

  // A date of 1900-01-01..2099-12-31, written as a TOML date or "YYYY-MM-DD".
  std::optional<dates::DayUnits> Date(const toml::node& node, std::string_view key = "date") {
    std::string text;
    if (const toml::value<toml::date>* d = node.as_date()) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(d->get().year),
                    static_cast<int>(d->get().month), static_cast<int>(d->get().day));
      text = buffer;
    } else if (const toml::value<std::string>* s = node.as_string()) {
      text = s->get();
    }
    dates::DayUnits units = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !dates::ParseSqlDate(text::ShortText::Of(text), units) || units < hours::kFirstHoursDay ||
        units > hours::kLastHoursDay) {
      error_(node.source(), "\"" + std::string(key) +
                                "\" must be a date from 1900-01-01 to 2099-12-31 (2026-03-02)");
      return std::nullopt;
    }
    return units;
  }

  // A special-hours entry that is a rule: the days it gives from 1900 to 2099.
  bool Rule(const toml::table& entry, std::vector<dates::DayUnits>& days) {
    for (auto&& [key, node] : entry) {
      bool known = key.str() == "hours" || key.str() == "from" || key.str() == "to";
      for (const RuleKind& k : RuleKinds()) {
        known = known || (k.kind != HolidayRule::Kind::kBetween &&
                          std::find(k.keys.begin(), k.keys.end(), key.str()) != k.keys.end());
      }
      if (!known) {
        error_(node.source(), "unknown key \"" + std::string(key.str()) +
                                  "\" in a special-hours entry (a date, or a rule's keys with "
                                  "from and to, and hours)");
        return false;
      }
    }
    auto has = [&](std::string_view k) { return entry.get(k) != nullptr; };
    const RuleKind* kind = nullptr;
    for (const RuleKind& candidate : RuleKinds()) {
      auto own = [&](std::string_view k) {
        return std::find(candidate.keys.begin(), candidate.keys.end(), k) != candidate.keys.end();
      };
      bool fits = std::all_of(candidate.keys.begin(), candidate.keys.end(), has);
      for (const RuleKind& other : RuleKinds()) {
        for (std::string_view k : other.keys) fits = fits && (own(k) || !has(k));
      }
      if (fits && candidate.kind != HolidayRule::Kind::kBetween) kind = &candidate;
    }
    if (kind == nullptr) {
      std::string kinds;
      for (const RuleKind& k : RuleKinds()) {
        if (k.kind == HolidayRule::Kind::kBetween) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += std::string(k.what);
      }
      error_(entry.source(), "a special-hours entry must have a \"date\" or be a rule: " + kinds);
      return false;
    }
    Fields fields(*this, entry);
    HolidayRule rule;
    rule.kind = kind->kind;
    if (!kind->read(fields, rule)) return false;
    int from = fields.Int("from", 1900, 2099, "a year from 1900 to 2099").value_or(1900);
    int to = fields.Int("to", 1900, 2099, "a year from 1900 to 2099").value_or(2099);
    if (fields.failed) return false;
    for (int year = from; year <= to; ++year) {
      std::optional<int32_t> day = kind->day(rule, year);
      if (day && *day >= hours::kFirstHoursDay && *day <= hours::kLastHoursDay) {
        days.push_back(*day);
      }
    }
    return true;
  }

 private:
  // The fields of a rule entry for a kind's reader.
  class Fields : public RuleFields {
   public:
    Fields(HoursReader& reader, const toml::table& entry) : reader_(reader), entry_(entry) {}
    std::optional<int> Int(std::string_view key, int64_t low, int64_t high,
                           const std::string& what) override {
      const toml::node* node = entry_.get(key);
      if (node == nullptr) return std::nullopt;
      const toml::value<int64_t>* value = node->as_integer();
      if (value == nullptr || value->get() < low || value->get() > high) {
        Error(key, "\"" + std::string(key) + "\" must be " + what);
        return std::nullopt;
      }
      return static_cast<int>(value->get());
    }
    std::optional<int> Weekday(std::string_view key) override {
      const toml::value<std::string>* name = entry_.get(key)->as_string();
      for (int d = 0; name != nullptr && d < 7; ++d) {
        if (name->get() == kWeekdays[d]) return d;
      }
      Error(key, "\"" + std::string(key) +
                     "\" must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" \"Fri\" \"Sat\"");
      return std::nullopt;
    }
    std::optional<std::string> Text(std::string_view key, const std::string& what) override {
      const toml::node* node = entry_.get(key);
      if (node == nullptr) return std::nullopt;
      if (const toml::value<std::string>* text = node->as_string()) return text->get();
      Error(key, "\"" + std::string(key) + "\" must be " + what);
      return std::nullopt;
    }
    std::optional<bool> Bool(std::string_view key) override {
      const toml::node* node = entry_.get(key);
      if (node == nullptr) return std::nullopt;
      if (const toml::value<bool>* value = node->as_boolean()) return value->get();
      Error(key, "\"" + std::string(key) + "\" must be true or false");
      return std::nullopt;
    }
    void Error(std::string_view key, std::string message) override {
      failed = true;
      reader_.error_(entry_.get(key)->source(), std::move(message));
    }
    bool failed = false;

   private:
    HoursReader& reader_;
    const toml::table& entry_;
  };

  const HoursErrorAt& error_;
};

// The regular hours of every working weekday from the `hours` and `hours_on` of
// `table` (the calendar's, or an hours_until entry's: `where` names it in errors).
std::optional<hours::WeekHours> ReadWeek(const toml::table& table, const SourceCalendar& cal,
                                         HoursReader& read, const HoursErrorAt& error,
                                         const std::string& where) {
  const toml::node* hours_node = table.get("hours");
  const toml::node* on_node = table.get("hours_on");
  hours::WeekHours week{};
  bool ok = true;
  std::optional<hours::DayHours> every;
  if (hours_node != nullptr) {
    every = read.Day(*hours_node, "hours", false);
    ok = ok && every.has_value();
  }
  if (on_node != nullptr) {
    if (const toml::table* on = on_node->as_table()) {
      for (auto&& [key, node] : *on) {
        int wd = static_cast<int>(std::find(std::begin(kWeekdays), std::end(kWeekdays), key.str()) -
                                  std::begin(kWeekdays));
        if (wd == 7) {
          error(node.source(),
                "\"hours_on\" must name weekdays: \"Sun\" \"Mon\" \"Tue\" \"Wed\" "
                "\"Thu\" \"Fri\" \"Sat\"");
          ok = false;
        } else if (!cal.work_day[static_cast<size_t>(wd)]) {
          error(node.source(), "\"hours_on\" gives hours to " + std::string(key.str()) +
                                   ", which is not in \"workdays\"");
          ok = false;
        } else if (auto day = read.Day(node, "hours_on", false)) {
          week[static_cast<size_t>(wd)] = std::move(*day);
        } else {
          ok = false;
        }
      }
    } else {
      error(on_node->source(), "\"hours_on\" must be a table of weekdays ({ Fri = [...] })");
      ok = false;
    }
  }
  for (size_t wd = 0; wd < 7 && ok; ++wd) {
    if (!cal.work_day[wd] || week[wd]) continue;
    if (every) {
      week[wd] = every;
    } else {
      error(table.source(), std::string("working weekday ") + kWeekdays[wd] + " has no hours" +
                                where + " (from \"hours\" or \"hours_on\")");
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return week;
}

// `hours_until`: an array of { until = DATE, hours = [...], hours_on = {...} },
// each the regular hours up to and including its date since the entry before it;
// the dates in increasing order.
bool ReadEarlier(const toml::node& node, const SourceCalendar& cal, HoursReader& read,
                 const HoursErrorAt& error, std::vector<hours::EarlierHours>& out) {
  const toml::array* list = node.as_array();
  if (list == nullptr) {
    error(node.source(),
          "\"hours_until\" must be an array of tables ({ until = 2024-11-04, hours = [...] })");
    return false;
  }
  bool ok = true;
  std::optional<dates::DayUnits> previous;  // the last date read, also of a bad entry
  for (const toml::node& element : *list) {
    const toml::table* entry = element.as_table();
    if (entry == nullptr) {
      error(element.source(),
            "an \"hours_until\" entry must be a table with \"until\" and "
            "\"hours\" or \"hours_on\"");
      ok = false;
      continue;
    }
    bool keys_ok = true;
    for (auto&& [key, value] : *entry) {
      if (key.str() != "until" && key.str() != "hours" && key.str() != "hours_on") {
        error(value.source(), "unknown key \"" + std::string(key.str()) +
                                  "\" in an \"hours_until\" entry (until, hours, hours_on)");
        keys_ok = false;
      }
    }
    const toml::node* until = entry->get("until");
    if (until == nullptr || (entry->get("hours") == nullptr && entry->get("hours_on") == nullptr)) {
      error(entry->source(),
            "an \"hours_until\" entry must have \"until\" and \"hours\" or "
            "\"hours_on\"");
      ok = false;
      continue;
    }
    std::optional<dates::DayUnits> day = read.Date(*until, "until");
    if (!day || !keys_ok) {
      ok = false;
      continue;
    }
    const std::string date(dates::FormatSqlDate(*day).View());
    if (previous && *day <= *previous) {
      error(until->source(), "\"hours_until\" dates must increase: " + date + " is not after " +
                                 std::string(dates::FormatSqlDate(*previous).View()));
      ok = false;
      continue;
    }
    previous = day;
    if (std::optional<hours::WeekHours> week =
            ReadWeek(*entry, cal, read, error, " until " + date)) {
      out.push_back({*day, std::move(*week)});
    } else {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

std::string HoursKeyList() {
  std::string out;
  for (std::string_view key : kHoursKeys) (out += out.empty() ? "" : ", ") += key;
  return out;
}

bool IsHoursKey(std::string_view key) {
  return std::find(std::begin(kHoursKeys), std::end(kHoursKeys), key) != std::end(kHoursKeys);
}

void ReadCalendarHours(const toml::table& table, bool joins, SourceCalendar& cal,
                       const HoursErrorAt& error) {
  const toml::node* zone_node = table.get("timezone");
  const toml::node* hours_node = table.get("hours");
  const toml::node* on_node = table.get("hours_on");
  const toml::node* special_node = table.get("special_hours");
  const toml::node* until_node = table.get("hours_until");
  if (zone_node == nullptr && hours_node == nullptr && on_node == nullptr &&
      special_node == nullptr && until_node == nullptr) {
    return;
  }
  if (joins) {
    error(table.source(), "a joined calendar cannot have working hours");
    return;
  }
  HoursReader read(error);
  CalendarHours out;
  bool ok = true;
  if (zone_node == nullptr) {
    error(table.source(), "a calendar with working hours needs a \"timezone\"");
    ok = false;
  } else if (const toml::value<std::string>* name = zone_node->as_string()) {
    std::string why;
    if (std::optional<hours::ZoneRules> zone = zone::LoadZone(name->get(), why)) {
      out.zone = std::move(*zone);
    } else {
      error(zone_node->source(), why);
      ok = false;
    }
  } else {
    error(zone_node->source(), "\"timezone\" must be a zone name (\"Europe/London\")");
    ok = false;
  }
  if (std::optional<hours::WeekHours> week = ReadWeek(table, cal, read, error, "")) {
    out.data.weekday = std::move(*week);
  } else {
    ok = false;
  }
  if (until_node != nullptr && !ReadEarlier(*until_node, cal, read, error, out.data.earlier)) {
    ok = false;
  }
  if (special_node != nullptr) {
    const toml::array* list = special_node->as_array();
    if (list == nullptr) {
      error(special_node->source(),
            "\"special_hours\" must be an array of tables ({ date = ..., hours = [...] })");
      ok = false;
    }
    for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
      const toml::table* entry = (*list)[i].as_table();
      if (entry == nullptr || entry->get("hours") == nullptr) {
        error((*list)[i].source(), "a special-hours entry must be a table with \"hours\"");
        ok = false;
        continue;
      }
      std::optional<hours::DayHours> day = read.Day(*entry->get("hours"), "hours", true);
      ok = ok && day.has_value();
      if (const toml::node* date = entry->get("date")) {
        if (entry->size() != 2) {
          error(entry->source(), "a dated special-hours entry holds \"date\" and \"hours\" only");
          ok = false;
          continue;
        }
        std::optional<dates::DayUnits> units = read.Date(*date);
        if (units && day && !out.data.dated.emplace(*units, *day).second) {
          error(date->source(), "special hours for " +
                                    std::string(dates::FormatSqlDate(*units).View()) +
                                    " are given twice");
          ok = false;
        }
        ok = ok && units.has_value();
        continue;
      }
      std::vector<dates::DayUnits> days;
      ok = read.Rule(*entry, days) && ok;
      // The first entry that gives a day its hours keeps it.
      for (dates::DayUnits d : days) {
        if (day) out.data.by_rule.emplace(d, *day);
      }
    }
  }
  if (ok) cal.hours = std::move(out);
}

std::vector<std::string> HoursInFileRefusals(const std::vector<SourceCalendar>& calendars) {
  std::vector<std::string> out;
  for (const SourceCalendar& cal : calendars) {
    if (cal.hours) {
      out.push_back("calendar \"" + cal.code +
                    "\" has working hours, which a calendar file cannot hold (the hosts read it "
                    "from its source)");
    }
  }
  return out;
}

}  // namespace tallycal::source
