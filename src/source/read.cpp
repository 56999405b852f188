// Reading a calendar source: the TOML reader and its includes, into the drafts of
// calendars and holiday sets that resolve.cpp makes calendars of.
#include "source/toml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "calendar/file_format.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "source/draft.h"
#include "source/holiday_rules.h"
#include "source/read_hours.h"
#include "source/source.h"
#include "source/source_bounds.h"

namespace tallycal::source {

namespace {

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// toml++ 3.3 reaches an "unreachable" point (undefined behaviour) when its
// whitespace test meets a code point of U+00A1..U+0499, U+2CEE..U+30E7 (not
// U+3000) or U+FBD6..U+FEFE, as after "a = 1 é". Such a code point is TOML only in
// a comment or a string, where this reader accepts no non-ASCII anyway, so each
// (in valid UTF-8) becomes U+FFFD, of the same kind, before parsing: the result
// and every place (counted in code points) stay the same; an error message shows
// U+FFFD for it.
bool ReachesUnreachable(uint32_t c) {
  if (c <= 0xA0 || c >= 0xFEFF || c == 0x3000) return false;
  const uint32_t block = (c - 0xA0) / 0x3FA;  // toml++'s lookup blocks
  return block == 0 || block == 11 || block == 63;
}

std::string ReplaceUnreachableCodePoints(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 1;
    uint32_t c = lead & (n == 2 ? 0x1Fu : 0x0Fu);
    bool whole = n > 1 && i + n <= text.size();
    for (size_t k = 1; whole && k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3Fu);
    }
    // Only the shortest form is a code point; toml++ refuses any other.
    if (whole && c >= (n == 2 ? 0x80u : 0x800u) && ReachesUnreachable(c)) {
      out += "\xEF\xBF\xBD";
      i += n;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

// "a, b or c" (`last` " or "), or "a, b, c" (`last` ", ").
template <typename Texts>
std::string Listed(const Texts& texts, std::string_view last) {
  std::string out;
  for (size_t i = 0; i < std::size(texts); ++i) {
    if (i > 0) out += i + 1 == std::size(texts) ? last : ", ";
    out += std::string(texts[i]);
  }
  return out;
}

bool IsSetName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string DayText(int32_t units) {
  return std::string(dates::FormatSqlDate(units).View());
}

// The path of an included file: relative to the folder of the file naming it.
std::string IncludePath(const std::string& from, const std::string& path) {
  const std::filesystem::path p(path);
  if (p.is_absolute()) return p.lexically_normal().generic_string();
  return (std::filesystem::path(from).parent_path() / p).lexically_normal().generic_string();
}

// What a file is to the source being built: the source itself, a file it includes
// (holiday sets and more includes), or a shipped calendar's source, of which only
// the holiday sets are taken.
enum class FileRole { kMain, kIncluded, kShipped };

class Reader {
 public:
  Reader(const SourceLoader* load, const ShippedLoader* shipped) : load_(load), shipped_(shipped) {}

  SourceResult Read(std::string_view text, std::string_view file_name) {
    main_file_ = file_name;
    ReadFile(text, main_file_, FileRole::kMain);
    if (!main_parsed_) return std::move(result_);
    ResolveDrafts(drafts_, sets_, set_order_, main_file_, result_);
    return std::move(result_);
  }

 private:
  Place At(const toml::source_region& where) const {
    return {file_, static_cast<int>(where.begin.line), static_cast<int>(where.begin.column)};
  }
  void Error(const Place& place, std::string message) {
    result_.errors.push_back({place.file, place.line, place.column, std::move(message)});
  }
  void Error(const toml::source_region& where, std::string message) {
    Error(At(where), std::move(message));
  }
  void Warning(const Place& place, std::string message) {
    result_.warnings.push_back({place.file, place.line, place.column, std::move(message)});
  }

  // Reads one file of the source. `owned_text`, when given, holds `text` and is
  // released once the text is parsed: while the file's includes are read, only the
  // parsed trees of the files being read are kept (bounded by kMaxSourceValues).
  void ReadFile(std::string_view text, const std::string& file, FileRole role,
                std::string* owned_text = nullptr) {
    const std::string outer = file_;
    file_ = file;
    const std::string normal = std::filesystem::path(file).lexically_normal().generic_string();
    loaded_.insert(normal);
    stack_.push_back(normal);
    // Bounded before toml++ sees it, whose recursion only the stack bounds and whose
    // tree costs some hundred bytes a value.
    if (std::optional<SourceError> unbounded = CheckSourceBounds(text, file, values_)) {
      result_.errors.push_back(std::move(*unbounded));
    } else {
      std::string safe = ReplaceUnreachableCodePoints(text);
      if (owned_text != nullptr) std::string().swap(*owned_text);
      toml::parse_result parsed = toml::parse(safe, file);
      std::string().swap(safe);
      if (!parsed) {
        Error(parsed.error().source(), std::string(parsed.error().description()));
      } else {
        if (role == FileRole::kMain) main_parsed_ = true;
        ReadRoot(parsed.table(), role);
      }
    }
    stack_.pop_back();
    file_ = outer;
  }

  void ReadRoot(const toml::table& root, FileRole role) {
    const bool main = role == FileRole::kMain;
    for (auto&& [key, node] : root) {
      const std::string_view k = key.str();
      if (k == "calendar" && role == FileRole::kIncluded) {
        Error(node.source(),
              "[[calendar]] tables belong in the source being built; an included file holds "
              "holiday sets");
      } else if (k != "calendar" && k != "include" && k != "shipped" && k != "holidays" &&
                 k != "about") {
        Error(node.source(), "unknown key \"" + std::string(k) +
                                 "\" (expected include, shipped, [about], [holidays.NAME] and "
                                 "[[calendar]] tables)");
      }
    }
    // Of a shipped calendar only the sets are taken: its [about] and calendars are
    // its own.
    if (const toml::node* about = root.get("about"); about && role != FileRole::kShipped) {
      ReadAbout(*about, main);
    }
    if (const toml::node* include = root.get("include")) ReadIncludes(*include);
    if (const toml::node* shipped = root.get("shipped")) ReadShipped(*shipped);
    if (const toml::node* sets = root.get("holidays")) ReadSets(*sets);
    if (!main) return;
    const toml::node* list = root.get("calendar");
    if (list == nullptr) {
      result_.errors.push_back({file_, 0, 0, "no [[calendar]] table"});
      return;
    }
    const toml::array* tables = list->as_array();
    if (tables == nullptr || !tables->is_array_of_tables()) {
      Error(list->source(), "\"calendar\" must be an array of tables ([[calendar]])");
      return;
    }
    if (tables->size() > calendar::kEntryCount) {
      Error((*tables)[calendar::kEntryCount].source(),
            "more than 8 calendars (a file holds at most 8)");
    }
    std::set<std::string> codes;
    for (const toml::node& element : *tables) {
      drafts_.push_back(ReadCalendar(*element.as_table(), codes));
    }
  }

  // [about]: as_of = DATE, sources = ["document", ...]. Only the source being
  // built gives the result its about; an included file's is checked and dropped.
  void ReadAbout(const toml::node& node, bool main) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      Error(node.source(), "\"about\" must be a table ([about])");
      return;
    }
    SourceAbout about;
    for (auto&& [key, value] : *table) {
      const std::string_view k = key.str();
      if (k == "as_of") {
        const toml::date* date = value.as_date() ? &value.as_date()->get() : nullptr;
        if (date == nullptr) {
          Error(value.source(), "\"as_of\" must be a date (YYYY-MM-DD)");
          continue;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date->year),
                      static_cast<int>(date->month), static_cast<int>(date->day));
        about.as_of = text;
      } else if (k == "sources") {
        const toml::array* list = value.as_array();
        if (list == nullptr) {
          Error(value.source(), "\"sources\" must be an array of texts");
          continue;
        }
        for (const toml::node& element : *list) {
          const toml::value<std::string>* text = element.as_string();
          if (text == nullptr || text->get().empty()) {
            Error(element.source(), "a source must be a non-empty text naming a document");
            continue;
          }
          about.sources.push_back(text->get());
        }
      } else {
        Error(value.source(),
              "unknown key \"" + std::string(k) + "\" in [about] (expected as_of and sources)");
      }
    }
    if (main) result_.about = std::move(about);
  }

  // include = ["path", ...]
  void ReadIncludes(const toml::node& node) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      Error(node.source(), "\"include\" must be an array of file paths");
      return;
    }
    for (const toml::node& element : *list) {
      const toml::value<std::string>* text = element.as_string();
      if (text == nullptr || text->get().empty()) {
        Error(element.source(), "an include must be a file path (a non-empty string)");
        continue;
      }
      const std::string path = IncludePath(file_, text->get());
      if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
        Error(element.source(), "include cycle: " + Chain(path) + path);
        continue;
      }
      if (loaded_.count(path) != 0) continue;  // already read through another include
      if (stack_.size() > kMaxIncludeDepth) {
        std::string chain;
        for (const std::string& f : stack_) chain += f + " -> ";
        Error(element.source(), "includes nested more than " + std::to_string(kMaxIncludeDepth) +
                                    " deep: " + chain + path);
        continue;
      }
      loaded_.insert(path);
      if (load_ == nullptr || !*load_) {
        Error(element.source(), "cannot include \"" + path + "\" here (no files can be read)");
        continue;
      }
      SourceFile loaded = (*load_)(path);
      if (!loaded.found) {
        Error(element.source(), "cannot read \"" + path + "\": " + loaded.error);
        continue;
      }
      ReadFile(loaded.text, path, FileRole::kIncluded, &loaded.text);
    }
  }

  // "a -> b -> " from `path` (being read) to the file being read now.
  std::string Chain(const std::string& path) const {
    std::string chain;
    for (auto it = std::find(stack_.begin(), stack_.end(), path); it != stack_.end(); ++it) {
      chain += *it + " -> ";
    }
    return chain;
  }

  // shipped = ["CODE", ...]: the holiday sets of the shipped calendars of those
  // codes, found through the host's loader. A shipped calendar is read once, and
  // one that comes round to a file being read is a cycle, as with includes.
  void ReadShipped(const toml::node& node) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      Error(node.source(), "\"shipped\" must be an array of calendar codes ([\"GB-EAW\"])");
      return;
    }
    for (const toml::node& element : *list) {
      const toml::value<std::string>* text = element.as_string();
      if (text == nullptr || text->get().empty() ||
          text->get().size() > static_cast<size_t>(calendar::kCodeLength)) {
        Error(element.source(),
              "a shipped calendar is named by its code, 1 to 8 characters (\"GB-EAW\")");
        continue;
      }
      std::string code = text->get();
      for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
      }
      if (shipped_ == nullptr || !*shipped_) {
        Error(element.source(), "cannot take the shipped calendar \"" + code +
                                    "\" here (no shipped calendars can be read)");
        continue;
      }
      ShippedFile found = (*shipped_)(code);
      if (!found.found) {
        if (!found.error.empty()) {
          Error(element.source(),
                "cannot read the shipped calendar \"" + code + "\": " + found.error);
          continue;
        }
        std::sort(found.codes.begin(), found.codes.end());
        Error(element.source(), "no shipped calendar \"" + code + "\" (shipped: " +
                                    (found.codes.empty() ? "none" : Listed(found.codes, ", ")) +
                                    ")");
        continue;
      }
      const std::string path =
          std::filesystem::path(found.file).lexically_normal().generic_string();
      if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
        Error(element.source(), "shipped cycle: " + Chain(path) + path);
        continue;
      }
      if (loaded_.count(path) != 0) continue;  // already read through another file
      if (stack_.size() > kMaxIncludeDepth) {
        std::string chain;
        for (const std::string& f : stack_) chain += f + " -> ";
        Error(element.source(), "shipped calendars nested more than " +
                                    std::to_string(kMaxIncludeDepth) + " deep: " + chain + path);
        continue;
      }
      loaded_.insert(path);
      ReadFile(found.text, found.file, FileRole::kShipped, &found.text);
    }
  }

  // [holidays.NAME] tables.
  void ReadSets(const toml::node& node) {
    const toml::table* sets = node.as_table();
    if (sets == nullptr) {
      Error(node.source(), "\"holidays\" must be a table of holiday sets ([holidays.NAME])");
      return;
    }
    for (auto&& [key, value] : *sets) {
      const std::string name(key.str());
      const toml::table* table = value.as_table();
      if (!IsSetName(name)) {
        Error(value.source(),
              "holiday set name \"" + name + "\" may hold only letters, digits, \"_\" and \"-\"");
        continue;
      }
      if (table == nullptr) {
        Error(value.source(),
              "holiday set \"" + name + "\" must be a table ([holidays." + name + "])");
        continue;
      }
      HolidaySet set = ReadSet(*table);
      const auto [it, fresh] = sets_.emplace(name, set);
      if (!fresh) {
        Error(set.place, "holiday set \"" + name + "\" is defined twice (first at " +
                             it->second.place.file + ":" + std::to_string(it->second.place.line) +
                             ":" + std::to_string(it->second.place.column) + ")");
      } else {
        set_order_.push_back(name);
      }
    }
  }

  HolidaySet ReadSet(const toml::table& table) {
    HolidaySet set;
    set.place = At(table.source());
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k != "years" && k != "weekend" && k != "dates" && k != "omit" && k != "rules" &&
          k != "make_up_days") {
        Error(node.source(), "unknown key \"" + std::string(k) +
                                 "\" in a holiday set (expected years, weekend, dates, omit, "
                                 "rules, make_up_days)");
      }
    }
    HolidayRuleSet& rules = set.rules;
    const toml::node* years = table.get("years");
    const bool years_ok = years != nullptr && ReadYears(*years, rules);
    if (const toml::node* weekend = table.get("weekend")) {
      std::array<bool, 7> days{};
      if (ReadWeekdays(*weekend, "weekend", "weekend day", days)) {
        if (std::all_of(days.begin(), days.end(), [](bool b) { return b; })) {
          Error(weekend->source(), "a weekend of all seven days leaves no day to observe on");
        } else {
          rules.weekend = days;
        }
        if (std::none_of(days.begin(), days.end(), [](bool b) { return b; })) {
          Warning(At(weekend->source()),
                  "weekend = [] holds no weekend day, so \"observe\" never moves a day");
        }
      }
    }
    bool rules_ok = true;
    if (const toml::node* list = table.get("rules")) {
      const toml::array* array = list->as_array();
      if (array == nullptr) {
        Error(list->source(), "\"rules\" must be an array of rules ({ month = 1, day = 1 }, ...)");
        rules_ok = false;
      } else {
        for (const toml::node& element : *array) {
          std::optional<HolidayRule> rule = ReadRule(element);
          if (!rule) {
            rules_ok = false;
            continue;
          }
          rules.rules.push_back(*rule);
          set.rule_places.push_back(At(element.source()));
        }
      }
      if (years == nullptr) {
        Error(list->source(),
              "a set with rules needs the years to expand them for "
              "(years = [FIRST, LAST])");
      }
    }
    // The one-off dates first: a substitute day skips them.
    if (const toml::node* dates = table.get("dates")) {
      for (const Day& day : ReadDays(*dates, "dates", "a date", true)) {
        set.dates.push_back(day.units);
        if (!day.name.empty()) AddName(set.date_names, day.units, day.name);
      }
    }
    const bool has_rules = table.get("rules") != nullptr;
    bool can_expand = rules_ok && (years_ok || (years == nullptr && !has_rules));
    if (has_rules && can_expand && !CountRuleDays(rules)) {
      Error(table.get("rules")->source(),
            "the rules make more than " + std::to_string(kMaxRuleDays) +
                " days (each rule counted once for each of the set's years it applies in)");
      can_expand = false;
    }
    std::set<int32_t> made;
    if (has_rules && can_expand) {
      set.expands = true;
      set.substitutes =
          std::any_of(rules.rules.begin(), rules.rules.end(),
                      [](const HolidayRule& r) { return r.observe == Observe::kSubstitute; });
      const RuleExpansion expansion = ExpandHolidayRules(rules, set.dates);
      for (size_t r : expansion.out_of_range) {
        Error(set.rule_places[r],
              "the rule makes a day outside 1900-01-01..2100-02-28, where rules apply");
        set.out_of_range_named.insert(r);
      }
      for (size_t r : expansion.dayless) {
        const HolidayRule& rule = rules.rules[r];
        if ((rule.from && *rule.from > rules.last_year) ||
            (rule.to && *rule.to < rules.first_year)) {
          Warning(set.rule_places[r],
                  "the rule's years (" + RuleYearsText(rule) + ") lie outside the set's years [" +
                      std::to_string(rules.first_year) + ", " + std::to_string(rules.last_year) +
                      "], so it gives no day");
        }
      }
      made.insert(expansion.days.begin(), expansion.days.end());
      set.names = expansion.names;
    }
    if (const toml::node* omit = table.get("omit")) {
      for (const Day& day : ReadDays(*omit, "omit", "an omitted day")) {
        if (made.erase(day.units) == 0 && can_expand && set.omit.count(day.units) == 0) {
          Error(day.place, "omit " + DayText(day.units) + ": no rule of the set makes this day");
        }
        set.omit.insert(day.units);
      }
    }
    if (const toml::node* make_up = table.get("make_up_days"))
      set.make_up = ReadMakeUpDays(*make_up);
    made.insert(set.dates.begin(), set.dates.end());
    set.days.assign(made.begin(), made.end());
    for (int32_t day : set.omit) {
      if (std::binary_search(set.days.begin(), set.days.end(), day)) continue;
      set.names.erase(day);
    }
    for (const auto& [day, name] : set.date_names) AddName(set.names, day, name);
    return set;
  }

  // make_up_days = [2024-02-04, { date = 2024-02-18, name = "..." }]: the dates as
  // holidays take them, each once.
  std::vector<MakeUpDay> ReadMakeUpDays(const toml::node& node) {
    std::vector<MakeUpDay> out;
    std::set<int32_t> seen;
    for (Day& day : ReadDays(node, "make_up_days", "a make-up day", true)) {
      if (!seen.insert(day.units).second) {
        Error(day.place, "make-up day " + DayText(day.units) + " is listed twice");
        continue;
      }
      out.push_back({day.units, day.place, std::move(day.name)});
    }
    return out;
  }

  static std::string RuleYearsText(const HolidayRule& rule) {
    if (rule.from && rule.to) return std::to_string(*rule.from) + " to " + std::to_string(*rule.to);
    if (rule.from) return "from " + std::to_string(*rule.from);
    return "to " + std::to_string(*rule.to);
  }

  // Adds the days that `rules` make as they fall (a rule once for each of its
  // years) to those of the sets read before; false when they are more than
  // kMaxRuleDays.
  bool CountRuleDays(const HolidayRuleSet& rules) {
    for (const HolidayRule& rule : rules.rules) {
      const int first = std::max(rules.first_year, rule.from.value_or(rules.first_year));
      const int last = std::min(rules.last_year, rule.to.value_or(rules.last_year));
      if (first <= last) rule_days_ += static_cast<size_t>(last - first + 1);
      if (rule_days_ > kMaxRuleDays) return false;
    }
    return true;
  }

  // years = [FIRST, LAST] within 1900..2099.
  bool ReadYears(const toml::node& node, HolidayRuleSet& rules) {
    const toml::array* pair = node.as_array();
    const toml::value<int64_t>* a = nullptr;
    const toml::value<int64_t>* b = nullptr;
    if (pair != nullptr && pair->size() == 2) {
      a = (*pair)[0].as_integer();
      b = (*pair)[1].as_integer();
    }
    if (a == nullptr || b == nullptr || a->get() > b->get()) {
      Error(node.source(), "\"years\" must be [FIRST, LAST], two years in order");
      return false;
    }
    if (a->get() < kFirstRuleYear || b->get() > kLastRuleYear) {
      Error(node.source(), "years [" + std::to_string(a->get()) + ", " + std::to_string(b->get()) +
                               "] reach outside 1900..2099, where rules can be expanded (the "
                               "numbering leaves the civil calendar in 2100)");
      return false;
    }
    rules.first_year = static_cast<int>(a->get());
    rules.last_year = static_cast<int>(b->get());
    return true;
  }

  // An integer value of a rule, or an error when it is not one within [low, high].
  std::optional<int> RuleInt(const toml::table& rule, std::string_view key, int64_t low,
                             int64_t high, const std::string& what) {
    const toml::node* node = rule.get(key);
    if (node == nullptr) return std::nullopt;
    const toml::value<int64_t>* value = node->as_integer();
    if (value == nullptr || value->get() < low || value->get() > high) {
      Error(node->source(), "\"" + std::string(key) + "\" must be " + what);
      return std::nullopt;
    }
    return static_cast<int>(value->get());
  }

  // The fields of one rule table for a kind's reader.
  class TableFields : public RuleFields {
   public:
    TableFields(Reader& reader, const toml::table& rule) : reader_(reader), rule_(rule) {}
    std::optional<int> Int(std::string_view key, int64_t low, int64_t high,
                           const std::string& what) override {
      return reader_.RuleInt(rule_, key, low, high, what);
    }
    std::optional<int> Weekday(std::string_view key) override {
      std::array<bool, 7> day{};
      if (!reader_.ReadWeekdayName(*rule_.get(key), key, day)) return std::nullopt;
      return static_cast<int>(std::find(day.begin(), day.end(), true) - day.begin());
    }
    std::optional<std::string> Text(std::string_view key, const std::string& what) override {
      const toml::node* node = rule_.get(key);
      if (node == nullptr) return std::nullopt;
      const toml::value<std::string>* text = node->as_string();
      if (text == nullptr) {
        reader_.Error(node->source(), "\"" + std::string(key) + "\" must be " + what);
        return std::nullopt;
      }
      return text->get();
    }
    std::optional<bool> Bool(std::string_view key) override {
      const toml::node* node = rule_.get(key);
      if (node == nullptr) return std::nullopt;
      const toml::value<bool>* value = node->as_boolean();
      if (value == nullptr) {
        reader_.Error(node->source(), "\"" + std::string(key) + "\" must be true or false");
        return std::nullopt;
      }
      return value->get();
    }
    void Error(std::string_view key, std::string message) override {
      reader_.Error(rule_.get(key)->source(), std::move(message));
    }

   private:
    Reader& reader_;
    const toml::table& rule_;
  };

  std::optional<HolidayRule> ReadRule(const toml::node& element) {
    const toml::table* rule = element.as_table();
    if (rule == nullptr) {
      Error(element.source(), "a rule must be a table ({ month = 1, day = 1 }, ...)");
      return std::nullopt;
    }
    const std::vector<std::string_view> keys = RuleKeys();
    bool ok = true;
    for (auto&& [key, node] : *rule) {
      if (std::find(keys.begin(), keys.end(), key.str()) == keys.end()) {
        Error(node.source(), "unknown key \"" + std::string(key.str()) + "\" in a rule (expected " +
                                 Listed(keys, ", ") + ")");
        ok = false;
      }
    }
    auto has = [&](std::string_view k) { return rule->get(k) != nullptr; };
    // The kind whose keys the rule holds, all of them and none of another kind's.
    const RuleKind* kind = nullptr;
    for (const RuleKind& candidate : RuleKinds()) {
      const auto own = [&](std::string_view k) {
        return std::find(candidate.keys.begin(), candidate.keys.end(), k) != candidate.keys.end();
      };
      bool fits = std::all_of(candidate.keys.begin(), candidate.keys.end(), has);
      for (const RuleKind& other : RuleKinds()) {
        for (std::string_view k : other.keys) fits = fits && (own(k) || !has(k));
      }
      if (fits) kind = &candidate;
    }
    if (kind == nullptr) {
      std::vector<std::string> kinds;
      for (const RuleKind& k : RuleKinds()) {
        kinds.push_back(std::string(k.what) + " (" + Listed(k.keys, ", ") + ")");
      }
      Error(element.source(), "a rule must be " + Listed(kinds, " or "));
      return std::nullopt;
    }
    HolidayRule out;
    out.kind = kind->kind;
    TableFields fields(*this, *rule);
    ok = kind->read(fields, out) && ok;
    if (const toml::node* observe = rule->get("observe")) {
      const toml::value<std::string>* text = observe->as_string();
      const std::string how = text == nullptr ? "" : text->get();
      const toml::table* by_weekday = observe->as_table();
      if (!kind->observes) {
        std::vector<std::string> observing;
        for (const RuleKind& k : RuleKinds()) {
          if (k.observes)
            observing.push_back(std::string(k.plural) + " (" + Listed(k.keys, ", ") + ")");
        }
        Error(observe->source(), "\"observe\" applies to " + Listed(observing, " or ") + " only");
        ok = false;
      } else if (by_weekday != nullptr) {
        out.observe = Observe::kPerWeekday;
        ok = ReadObserveByWeekday(*by_weekday, out.observe_on) && ok;
      } else if (how == "none") {
        out.observe = Observe::kNone;
      } else if (how == "nearest") {
        out.observe = Observe::kNearest;
      } else if (how == "substitute") {
        out.observe = Observe::kSubstitute;
      } else {
        Error(observe->source(), "\"observe\" must be \"none\", \"nearest\" or \"substitute\"");
        ok = false;
      }
    }
    const bool from_given = has("from"), to_given = has("to");
    out.from = RuleInt(*rule, "from", 0, 9999, "a year");
    out.to = RuleInt(*rule, "to", 0, 9999, "a year");
    ok = ok && (out.from || !from_given) && (out.to || !to_given);
    if (out.from && out.to && *out.from > *out.to) {
      Error(rule->get("to")->source(), "\"to\" is before \"from\"");
      ok = false;
    }
    if (const toml::node* name = rule->get("name")) {
      std::optional<std::string> text = NameText(*name);
      ok = ok && text.has_value();
      out.name = text.value_or("");
    }
    if (!ok) return std::nullopt;
    return out;
  }

  // The weekday named `name`, in any case; none for anything else.
  static std::optional<int8_t> WeekdayNamed(std::string_view name) {
    for (int8_t d = 0; d < 7; ++d) {
      if (EqualsIgnoringCase(name, kWeekdayNames[d])) return d;
    }
    return std::nullopt;
  }

  // observe = { Sat = "Fri", Sun = "Mon" }: by the weekday a date falls on, the
  // weekday it is observed on, or "none".
  bool ReadObserveByWeekday(const toml::table& table, std::array<int8_t, 7>& on) {
    const std::string names = "\"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" \"Fri\" \"Sat\"";
    bool ok = true;
    std::array<bool, 7> seen{};
    if (table.empty()) {
      Error(table.source(),
            "\"observe\" by weekday must name at least one weekday ({ Sat = "
            "\"Fri\", Sun = \"Mon\" })");
      return false;
    }
    for (auto&& [key, node] : table) {
      const std::optional<int8_t> from = WeekdayNamed(key.str());
      if (!from) {
        Error(key.source(), "a key of \"observe\" must be a weekday, one of " + names);
        ok = false;
        continue;
      }
      if (seen[*from]) {
        Error(key.source(),
              std::string("\"observe\" names \"") + kWeekdayNames[*from] + "\" twice");
        ok = false;
      }
      seen[*from] = true;
      const toml::value<std::string>* text = node.as_string();
      const std::optional<int8_t> to = text == nullptr ? std::nullopt : WeekdayNamed(text->get());
      if (text != nullptr && text->get() == "none") {
        on[*from] = -1;
      } else if (!to) {
        Error(node.source(), "an observed day must be \"none\" or a weekday, one of " + names);
        ok = false;
      } else if (*to == *from) {
        Error(node.source(), std::string("a day on ") + kWeekdayNames[*from] +
                                 " cannot be observed on the same weekday (\"none\" for no "
                                 "observed day)");
        ok = false;
      } else {
        on[*from] = *to;
      }
    }
    return ok;
  }

  // One weekday name ("Mon") into `days`.
  bool ReadWeekdayName(const toml::node& node, std::string_view key, std::array<bool, 7>& days) {
    const toml::value<std::string>* name = node.as_string();
    for (int d = 0; name != nullptr && d < 7; ++d) {
      if (EqualsIgnoringCase(name->get(), kWeekdayNames[d])) {
        days[d] = true;
        return true;
      }
    }
    Error(node.source(), "a " + std::string(key) +
                             " must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" \"Fri\" "
                             "\"Sat\"");
    return false;
  }

  // An array of weekday names, each at most once.
  bool ReadWeekdays(const toml::node& node, std::string_view key, std::string_view item,
                    std::array<bool, 7>& days) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      Error(node.source(), "\"" + std::string(key) + "\" must be an array of weekday names");
      return false;
    }
    bool ok = true;
    for (const toml::node& day : *list) {
      std::array<bool, 7> one{};
      if (!ReadWeekdayName(day, item, one)) {
        ok = false;
        continue;
      }
      const int d = static_cast<int>(std::find(one.begin(), one.end(), true) - one.begin());
      if (days[d]) {
        Error(day.source(), std::string(item) + " \"" + kWeekdayNames[d] + "\" listed twice");
        ok = false;
      }
      days[d] = true;
    }
    return ok;
  }

  struct Day {
    int32_t units;
    Place place;
    std::string name;  // empty when the day has none
  };

  // An array of TOML dates or quoted "YYYY-MM-DD" texts, with the place of each;
  // with `named`, an element may also be a table { date = 2024-12-25, name = "..." }.
  std::vector<Day> ReadDays(const toml::node& node, std::string_view key, std::string_view noun,
                            bool named = false) {
    std::vector<Day> out;
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      Error(node.source(), "\"" + std::string(key) + "\" must be an array of dates");
      return out;
    }
    for (const toml::node& element : *list) {
      const toml::node* h = &element;
      std::string name;
      if (const toml::table* table = element.as_table(); table != nullptr && named) {
        bool ok = true;
        for (auto&& [k, v] : *table) {
          if (k.str() != "date" && k.str() != "name") {
            Error(v.source(), "unknown key \"" + std::string(k.str()) + "\" in " +
                                  std::string(noun) + " (expected date, name)");
            ok = false;
          }
        }
        h = table->get("date");
        if (h == nullptr) {
          Error(element.source(), std::string(noun) + " given as a table needs a \"date\"");
          continue;
        }
        if (const toml::node* n = table->get("name")) {
          std::optional<std::string> text = NameText(*n);
          ok = ok && text.has_value();
          name = text.value_or("");
        }
        if (!ok) continue;
      }
      std::string text;
      if (const toml::value<toml::date>* d = h->as_date()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d->get().year, d->get().month,
                      d->get().day);
        text = buffer;
      } else if (const toml::value<std::string>* str = h->as_string()) {
        text = str->get();
      } else {
        Error(h->source(),
              std::string(noun) + " must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\"");
        continue;
      }
      dates::DayUnits units = 0;
      if (!IsSqlShape(text) || !dates::ParseSqlDate(text::ShortText::Of(text), units)) {
        Error(h->source(), std::string(noun.substr(noun.find(' ') + 1)) + " \"" + text +
                               "\" is not a date from 1900-01-01 to 9999-12-31");
        continue;
      }
      out.push_back({units, At(h->source()), std::move(name)});
    }
    return out;
  }

  CalendarDraft ReadCalendar(const toml::table& table, std::set<std::string>& codes) {
    CalendarDraft draft;
    draft.place = At(table.source());
    SourceCalendar& cal = draft.cal;
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k != "code" && k != "name" && k != "workdays" && k != "holidays" && k != "use" &&
          k != "join" && k != "rest_day_holidays" && k != "make_up_days" && !IsHoursKey(k)) {
        Error(node.source(), "unknown key \"" + std::string(k) +
                                 "\" in a calendar (expected code, name, workdays, holidays, "
                                 "make_up_days, use, join, rest_day_holidays, " +
                                 HoursKeyList() + ")");
      }
    }
    if (const toml::node* rest = table.get("rest_day_holidays")) {
      const toml::value<std::string>* text = rest->as_string();
      if (text != nullptr && (text->get() == "keep" || text->get() == "leave-out")) {
        cal.keep_rest_day_holidays = text->get() == "keep";
      } else {
        Error(rest->source(), "\"rest_day_holidays\" must be \"keep\" or \"leave-out\"");
      }
    }
    ReadCode(table, codes, cal);
    ReadName(table, cal);
    if (const toml::node* join = table.get("join")) {
      draft.joins = true;
      draft.join_place = At(join->source());
      draft.join = ReadNames(*join, "join", "calendar codes");
      if (draft.join.empty()) Error(join->source(), "\"join\" must name at least one calendar");
      for (Reference& r : draft.join) {
        for (char& c : r.name) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        }
      }
    }
    const toml::node* workdays = table.get("workdays");
    if (workdays != nullptr) {
      if ((ReadWeekdays(*workdays, "workdays", "workday", cal.work_day) || workdays->is_array()) &&
          std::none_of(cal.work_day.begin(), cal.work_day.end(), [](bool b) { return b; })) {
        Error(workdays->source(), "no working weekday");
      }
    } else if (draft.joins) {
      cal.work_day.fill(true);  // the joined calendars' common weekdays
    } else {
      Error(table.source(), "calendar has no \"workdays\"");
    }
    if (const toml::node* holidays = table.get("holidays")) {
      for (const Day& day : ReadDays(*holidays, "holidays", "a holiday", true)) {
        cal.holidays.push_back(day.units);
        if (!day.name.empty()) AddName(cal.holiday_names, day.units, day.name);
      }
    }
    if (const toml::node* use = table.get("use")) {
      draft.use = ReadNames(*use, "use", "holiday set names");
    }
    if (const toml::node* make_up = table.get("make_up_days")) {
      draft.make_up = ReadMakeUpDays(*make_up);
    }
    ReadCalendarHours(table, draft.joins, cal,
                      [this](const toml::source_region& where, std::string message) {
                        Error(where, std::move(message));
                      });
    return draft;
  }

  std::vector<Reference> ReadNames(const toml::node& node, std::string_view key,
                                   std::string_view what) {
    std::vector<Reference> out;
    const toml::array* list = node.as_array();
    if (list == nullptr) {
      Error(node.source(), "\"" + std::string(key) + "\" must be an array of " + std::string(what));
      return out;
    }
    for (const toml::node& element : *list) {
      const toml::value<std::string>* text = element.as_string();
      if (text == nullptr) {
        Error(element.source(),
              "\"" + std::string(key) + "\" must be an array of " + std::string(what));
        continue;
      }
      out.push_back({text->get(), At(element.source())});
    }
    return out;
  }

  void ReadName(const toml::table& table, SourceCalendar& cal) {
    const toml::node* node = table.get("name");
    if (node == nullptr) return;
    cal.name = NameText(*node).value_or("");
  }

  // A "name" of a calendar, a rule or a day: none, with an error, unless a text of
  // at most 200 printable ASCII characters.
  std::optional<std::string> NameText(const toml::node& node) {
    const toml::value<std::string>* text = node.as_string();
    bool ok = text != nullptr && text->get().size() <= 200;
    for (size_t i = 0; ok && i < text->get().size(); ++i) {
      const auto b = static_cast<unsigned char>(text->get()[i]);
      ok = b >= 0x20 && b < 0x7F;
    }
    if (!ok) {
      Error(node.source(), "\"name\" must be a text of at most 200 printable ASCII characters");
      return std::nullopt;
    }
    return text->get();
  }

  void ReadCode(const toml::table& table, std::set<std::string>& codes, SourceCalendar& cal) {
    const toml::node* node = table.get("code");
    if (node == nullptr) {
      Error(table.source(), "calendar has no \"code\"");
      return;
    }
    const toml::value<std::string>* text = node->as_string();
    if (text == nullptr) {
      Error(node->source(), "\"code\" must be a string");
      return;
    }
    std::string code = text->get();
    if (code.empty() || code.size() > static_cast<size_t>(calendar::kCodeLength)) {
      Error(node->source(), "code \"" + code + "\" must be 1 to 8 characters long");
      return;
    }
    for (char& c : code) {
      const auto b = static_cast<unsigned char>(c);
      if (b <= 0x20 || b >= 0x7F) {
        Error(node->source(),
              "code \"" + code + "\" may hold only printable ASCII characters without blanks");
        return;
      }
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);  // as the lookup does
    }
    if (!codes.insert(code).second) {
      Error(node->source(), "duplicate code \"" + code + "\"");
      return;
    }
    cal.code = code;
  }

  // Exactly "DDDD-DD-DD": the library's reader skips the separators and anything
  // after position 10, which a source should not rely on.
  static bool IsSqlShape(std::string_view t) {
    if (t.size() != 10) return false;
    for (size_t i = 0; i < t.size(); ++i) {
      if (i == 4 || i == 7) {
        if (t[i] != '-') return false;
      } else if (t[i] < '0' || t[i] > '9') {
        return false;
      }
    }
    return true;
  }

  const SourceLoader* load_;
  const ShippedLoader* shipped_;
  std::string main_file_;           // the source being built
  std::string file_;                // the file being read
  std::vector<std::string> stack_;  // the files being read, outermost first
  std::set<std::string> loaded_;    // every file read or being read
  size_t values_ = 0;               // counted by CheckSourceBounds in the files read so far
  size_t rule_days_ = 0;            // counted by CountRuleDays in the sets read so far
  bool main_parsed_ = false;
  std::map<std::string, HolidaySet> sets_;
  std::vector<std::string> set_order_;  // the sets as defined
  std::vector<CalendarDraft> drafts_;
  SourceResult result_;
};

}  // namespace

SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name,
                                const SourceLoader& load, const ShippedLoader& shipped) {
  return Reader(&load, &shipped).Read(text, file_name);
}

SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name,
                                const SourceLoader& load) {
  return Reader(&load, nullptr).Read(text, file_name);
}

SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name) {
  return Reader(nullptr, nullptr).Read(text, file_name);
}

}  // namespace tallycal::source
