#include "source/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dates/day_units.h"
#include "dates/sql_date.h"

namespace tallycal::source {

namespace {

using dates::DayUnits;

// Bounds on what one event may cost: occurrences visited and days per occurrence.
constexpr int kMaxOccurrences = 100000;
constexpr int kMaxEventDays = 366;
// Bounds on what the whole file may cost, whatever its number of events: the
// occurrences its rules step through and the days its events give, in all.
constexpr int64_t kMaxFileOccurrences = 200000;
constexpr int64_t kMaxFileDays = 200000;
// Bounds checked on the text before libical reads it: libical's reading of a
// content line grows with the square of its length, and it frees nested
// components recursively.
constexpr size_t kMaxLineBytes = size_t{1} << 20;
constexpr int kMaxDepth = 32;

struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct IteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

// Printable ASCII of a text from the file, for messages and comments.
std::string Printable(const char* text, size_t limit = 60) {
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0' && out.size() < limit; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    out += b >= 0x20 && b < 0x7F ? *p : '?';
  }
  return out;
}

bool IsSetName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool IsName(std::string_view line, std::string_view name) {
  const std::string_view head = line.substr(0, line.find_first_of(":;"));
  return head.size() == name.size() &&
         std::equal(head.begin(), head.end(), name.begin(),
                    [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; });
}

// The error for a text libical must not be given: a content line longer than
// kMaxLineBytes once unfolded, or components nested deeper than kMaxDepth. Lines
// end at LF (a CR before it is dropped) and a line starting with a blank or a
// tab continues the one before, as libical reads them; BEGIN and END are counted
// as libical counts them, whatever the component's name.
std::optional<std::string> ShapeError(std::string_view text) {
  std::string head;  // the start of the current unfolded line, enough for its name
  size_t length = 0;
  size_t line = 0, first_line = 0;
  int depth = 0;
  const auto end_line = [&]() -> std::optional<std::string> {
    if (IsName(head, "BEGIN") && ++depth > kMaxDepth) {
      return "line " + std::to_string(first_line) + ": components nested more than " +
             std::to_string(kMaxDepth) + " deep";
    }
    if (IsName(head, "END") && depth > 0) --depth;
    return std::nullopt;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view physical = text.substr(pos, eol - pos);
    if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    pos = eol + 1;
    ++line;
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && first_line != 0) {
      physical.remove_prefix(1);
    } else {
      if (first_line != 0) {
        if (std::optional<std::string> e = end_line()) return e;
      }
      head.clear();
      length = 0;
      first_line = line;
    }
    length += physical.size();
    if (length > kMaxLineBytes) {
      return "line " + std::to_string(first_line) + ": a content line longer than " +
             std::to_string(kMaxLineBytes) + " bytes (unfolded)";
    }
    if (head.size() < 16) head += physical.substr(0, 16 - head.size());
  }
  if (first_line != 0) return end_line();
  return std::nullopt;
}

// An occurrence: its day in the event's zone and its second of that day, -1 for
// an all-day one (or a DATE among the exceptions, which takes away the day).
using Occurrence = std::pair<DayUnits, int>;

class Importer {
 public:
  Importer(std::optional<YearRange> years, ICalImport& out) : years_(years), out_(out) {}

  // Collects the events, in the order of the file, without recursion.
  void Walk(icalcomponent* root) {
    std::vector<icalcomponent*> stack = {root};
    while (!stack.empty()) {
      icalcomponent* c = stack.back();
      stack.pop_back();
      for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
           p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        out_.warnings.push_back("skipped what libical could not read: " +
                                Printable(icalproperty_get_xlicerror(p), 120));
      }
      switch (icalcomponent_isa(c)) {
        case ICAL_XROOT_COMPONENT:
        case ICAL_VCALENDAR_COMPONENT: {
          const size_t at = stack.size();
          for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
               k != nullptr; k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
            stack.push_back(k);
          }
          std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
          break;
        }
        case ICAL_VEVENT_COMPONENT:
          events_.push_back(c);
          break;
        case ICAL_VTIMEZONE_COMPONENT:
          break;  // the zones of timed events, looked up by their TZID
        default:
          out_.warnings.push_back(std::string("skipped a ") +
                                  Printable(icalcomponent_kind_to_string(icalcomponent_isa(c))) +
                                  " component");
      }
    }
  }

  void Run() {
    for (icalcomponent* e : events_) VetZones(e);
    std::map<std::string, icalcomponent*> masters;
    for (icalcomponent* e : events_) {
      const char* uid = icalcomponent_get_uid(e);
      if (uid != nullptr && !IsOverride(e)) masters.emplace(uid, e);
    }
    // Occurrences that overriding events (RECURRENCE-ID) replace, as instants in
    // the zone of the event they override; of two overrides of one occurrence the
    // one with the higher SEQUENCE (on a tie the later) is taken.
    std::map<std::string, std::map<Occurrence, icalcomponent*>> overrides;
    for (icalcomponent* e : events_) {
      icalproperty* id = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(e);
      if (id == nullptr || uid == nullptr) continue;
      const icaltimetype at = Resolve(id, icalproperty_get_recurrenceid(id), e);
      const auto master = masters.find(uid);
      const std::optional<Occurrence> key =
          KeyIn(at, master == masters.end() ? at : StartOf(master->second));
      if (!key) continue;
      icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER);
      if (range != nullptr && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE) {
        out_.warnings.push_back(Name(e) + ": RANGE=THISANDFUTURE is not applied; only the " +
                                Describe(*key) +
                                " occurrence is replaced, the later ones are taken as the "
                                "series gives them");
      }
      const auto [slot, inserted] = overrides[uid].emplace(*key, e);
      if (inserted) continue;
      icalcomponent* kept = slot->second;
      icalcomponent* left = e;
      if (icalcomponent_get_sequence(e) >= icalcomponent_get_sequence(kept)) std::swap(kept, left);
      slot->second = kept;
      dropped_.insert(left);
      out_.warnings.push_back(Name(e) + ": two overrides of the " + Describe(*key) +
                              " occurrence; took the one with SEQUENCE " +
                              std::to_string(icalcomponent_get_sequence(kept)) +
                              " (the later on a tie), left out the other");
    }
    for (const auto& [uid, by_occurrence] : overrides) {
      for (const auto& [key, e] : by_occurrence) replaced_[uid].insert(key);
    }
    for (icalcomponent* e : events_) {
      if (failed_) return;
      if (dropped_.count(e) == 0) Event(e);
    }
  }

  std::map<DayUnits, std::set<std::string>> days;  // with the events' summaries

 private:
  static bool IsOverride(icalcomponent* e) {
    return icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
  }

  std::optional<DayUnits> DayOf(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 ||
        t.day < 1 || t.day > 31) {
      return std::nullopt;
    }
    return dates::DateRecToUnits({.Year = static_cast<int16_t>(t.year),
                                  .Month = static_cast<int16_t>(t.month),
                                  .Day = static_cast<int16_t>(t.day)});
  }

  // Looking a TZID up in the system's zone data opens the file of that name below
  // the zone folder: a name such as ../../tmp/fifo could block or read any file.
  // A TZID that is no VTIMEZONE of the file and no zone name (letters, digits,
  // "_", "+" and "-" between single slashes, as in America/Argentina/Salta; also
  // behind libical's own /freeassociation.sourceforge.net/ prefix) is taken off
  // every property of the event before libical reads one, with a warning.
  void VetZones(icalcomponent* e) {
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_ANY_PROPERTY)) {
      icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
      const char* tzid = param == nullptr ? nullptr : icalparameter_get_tzid(param);
      if (tzid == nullptr || InFile(e, tzid) || IsZoneName(tzid)) continue;
      UnknownZone(tzid);
      icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    }
  }

  static bool IsZoneName(std::string_view name) {
    constexpr std::string_view kPrefix = "/freeassociation.sourceforge.net/";
    if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string_view::npos) {
      return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '_' || c == '+' || c == '-' || c == '/';
    });
  }

  static icaltimezone* InFile(icalcomponent* e, const char* tzid) {
    icaltimezone* zone = nullptr;
    for (icalcomponent* c = icalcomponent_get_parent(e); c != nullptr && zone == nullptr;
         c = icalcomponent_get_parent(c)) {
      zone = icalcomponent_get_timezone(c, tzid);
    }
    return zone;
  }

  void UnknownZone(const char* tzid) {
    if (!unknown_zones_.insert(tzid).second) return;
    out_.warnings.push_back("TZID \"" + Printable(tzid) +
                            "\" is neither a VTIMEZONE of the file nor a known zone; its times "
                            "are taken as written");
  }

  // The zone of a time with a TZID: the file's VTIMEZONE of that name, else the
  // system's zone data of that name (libical's), else none (taken as written,
  // with a warning).
  icaltimetype Resolve(icalproperty* p, icaltimetype t, icalcomponent* e) {
    if (t.is_date || t.zone != nullptr) return t;
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* tzid = param == nullptr ? nullptr : icalparameter_get_tzid(param);
    if (tzid == nullptr) return t;  // floating
    icaltimezone* zone = InFile(e, tzid);
    if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid);
    if (zone == nullptr) {
      UnknownZone(tzid);
      return t;
    }
    return icaltime_set_timezone(&t, zone);
  }

  icaltimetype StartOf(icalcomponent* e) {
    icalproperty* p = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    return p == nullptr ? icaltime_null_time() : Resolve(p, icalproperty_get_dtstart(p), e);
  }

  // `t` as an occurrence of an event starting at `start`: converted to the
  // event's zone when both have one; a floating time is taken in the event's zone.
  std::optional<Occurrence> KeyIn(icaltimetype t, const icaltimetype& start) {
    if (icaltime_is_null_time(t)) return std::nullopt;
    const bool whole_day = t.is_date || start.is_date;
    if (!whole_day && t.zone != nullptr && start.zone != nullptr && t.zone != start.zone) {
      t = icaltime_convert_to_zone(t, const_cast<icaltimezone*>(start.zone));
    }
    const std::optional<DayUnits> day = DayOf(t);
    if (!day) return std::nullopt;
    return Occurrence{*day, whole_day ? -1 : t.hour * 3600 + t.minute * 60 + t.second};
  }

  static std::string Describe(const Occurrence& o) {
    std::string text(dates::FormatSqlDate(o.first).View());
    if (o.second >= 0) {
      char time[16];
      std::snprintf(time, sizeof time, " %02d:%02d:%02d", o.second / 3600, o.second / 60 % 60,
                    o.second % 60);
      text += time;
    }
    return text;
  }

  std::string Name(icalcomponent* e) {
    const char* summary = icalcomponent_get_summary(e);
    const char* uid = icalcomponent_get_uid(e);
    std::string name = "event \"" + Printable(summary) + "\"";
    if (uid != nullptr) name += " (UID " + Printable(uid) + ")";
    return name;
  }

  void Fail(const std::string& error) {
    if (!failed_) out_.errors.push_back(error);
    failed_ = true;
  }

  std::string OverYears() const {
    if (!years_) return "";
    return " over the years " + std::to_string(years_->first) + "," + std::to_string(years_->last);
  }

  // Counts one occurrence visited against the file's bound.
  bool Visit() {
    if (++occurrences_ <= kMaxFileOccurrences) return true;
    Fail("the events give more than " + std::to_string(kMaxFileOccurrences) +
         " occurrences in all" + OverYears() +
         "; import fewer events or fewer years (--years FIRST,LAST)");
    return false;
  }

  // Days of one occurrence starting on `start`, `length` days long.
  void Add(DayUnits start, int length, const std::string& summary, const std::string& name) {
    const DayUnits first = dates::DateRecToUnits({1900, 1, 1});
    const DayUnits last = dates::DateRecToUnits({2100, 2, 28});
    for (int k = 0; k < length; ++k) {
      if (++days_taken_ > kMaxFileDays) {
        Fail("the events give more than " + std::to_string(kMaxFileDays) + " days in all" +
             OverYears() + "; import fewer events or fewer years (--years FIRST,LAST)");
        return;
      }
      const DayUnits d = start + k;
      if (years_) {
        const int year = dates::UnitsToDateRec(d).Year;
        if (year < years_->first || year > years_->last) continue;
      }
      if (d < first || d > last) {
        if (!range_warned_.insert(name).second) continue;
        out_.warnings.push_back(name + ": left out its days outside 1900-01-01..2100-02-28");
        continue;
      }
      days[d].insert(summary);
    }
  }

  void Event(icalcomponent* e) {
    if (icalcomponent_get_status(e) == ICAL_STATUS_CANCELLED) return;  // no day, nor replaced one
    const std::string name = Name(e);
    const std::string summary = Printable(icalcomponent_get_summary(e));
    const icaltimetype start = StartOf(e);
    const std::optional<DayUnits> first = DayOf(start);
    if (!first) {
      out_.warnings.push_back(name + ": skipped, it has no start date from 1900 to 9999");
      return;
    }
    int length = 1;
    if (start.is_date) {
      length = Length(e, *first, name);
    } else {
      out_.warnings.push_back(name + ": has a time; taken on the date it starts, " +
                              std::string(dates::FormatSqlDate(*first).View()));
    }

    std::set<Occurrence> starts = {*KeyIn(start, start)};
    if (!Visit()) return;
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
      const icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
      if (!Visit()) return;
      if (const std::optional<Occurrence> o = KeyIn(Resolve(p, t, e), start)) starts.insert(*o);
    }
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY)) {
      Recur(icalproperty_get_rrule(p), start, name, "RRULE", std::nullopt, starts);
      if (failed_) return;
    }

    // Exceptions, as instants in the event's zone (a DATE takes away the day).
    std::set<Occurrence> excluded;
    const char* uid = icalcomponent_get_uid(e);
    if (uid != nullptr && !IsOverride(e)) {
      const auto it = replaced_.find(uid);
      if (it != replaced_.end()) excluded = it->second;
    }
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY)) {
      if (const std::optional<Occurrence> o =
              KeyIn(Resolve(p, icalproperty_get_exdate(p), e), start))
        excluded.insert(*o);
    }
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_EXRULE_PROPERTY)) {
      Recur(icalproperty_get_exrule(p), start, name, "EXRULE", starts.rbegin()->first, excluded);
      if (failed_) return;
    }

    std::set<DayUnits> kept;
    for (const Occurrence& s : starts) {
      if (excluded.count(s) == 0 && excluded.count({s.first, -1}) == 0) kept.insert(s.first);
    }
    for (DayUnits d : kept) {
      Add(d, length, summary, name);
      if (failed_) return;
    }
  }

  int Length(icalcomponent* e, DayUnits first, const std::string& name) {
    int length = 1;
    if (icalproperty* end = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY)) {
      const std::optional<DayUnits> last = DayOf(icalproperty_get_dtend(end));
      if (last && *last > first)
        length = static_cast<int>(std::min<int64_t>(*last - first, 1 << 30));
    } else if (icalproperty* d = icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY)) {
      const icaldurationtype dur = icalproperty_get_duration(d);
      if (!dur.is_neg && !icaldurationtype_is_bad_duration(dur)) {
        const int64_t seconds = int64_t{dur.weeks} * 7 * 86400 + int64_t{dur.days} * 86400 +
                                int64_t{dur.hours} * 3600 + int64_t{dur.minutes} * 60 + dur.seconds;
        length = static_cast<int>(std::clamp<int64_t>((seconds + 86399) / 86400, 1, 1 << 30));
      }
    }
    if (length > kMaxEventDays) {
      out_.warnings.push_back(name + ": lasts " + std::to_string(length) +
                              " days; only its first " + std::to_string(kMaxEventDays) +
                              " are taken");
      length = kMaxEventDays;
    }
    return length;
  }

  // The occurrences of an RRULE (or an EXRULE, which ends no later than `last`,
  // the day of the event's last occurrence) into `into`.
  void Recur(const icalrecurrencetype& rule, const icaltimetype& start, const std::string& name,
             const char* kind, std::optional<DayUnits> last, std::set<Occurrence>& into) {
    if (rule.freq == ICAL_NO_RECURRENCE) {
      out_.warnings.push_back(name + ": skipped an " + kind + " that libical could not read");
      return;
    }
    const bool bounded = rule.count > 0 || !icaltime_is_null_time(rule.until);
    if (!bounded && !years_ && !last) {
      out_.errors.push_back(name +
                            ": repeats without end (an RRULE with neither COUNT nor UNTIL); give "
                            "the years to expand it over (--years FIRST,LAST)");
      return;
    }
    std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, start));
    if (!it) {
      out_.warnings.push_back(name + ": skipped an " + kind + " that libical could not expand");
      return;
    }
    if (years_ && rule.count == 0 && start.year < years_->first - 1) {
      // Straight to the year before the first asked (an occurrence may run into the next).
      icaltimetype from = start;
      from.year = years_->first - 1;
      from.month = 1;
      from.day = 1;
      icalrecur_iterator_set_start(it.get(), from);
    }
    for (int n = 0;; ++n) {
      const icaltimetype t = icalrecur_iterator_next(it.get());
      if (icaltime_is_null_time(t)) break;
      if ((years_ && t.year > years_->last) || t.year > 9999) break;
      if (n == kMaxOccurrences) {
        out_.warnings.push_back(name + ": stopped after " + std::to_string(kMaxOccurrences) +
                                " occurrences of an " + kind);
        break;
      }
      if (!Visit()) return;
      if (years_ && t.year < years_->first - 1) continue;  // an occurrence may run into the next
      const std::optional<Occurrence> o = KeyIn(t, start);
      if (o && last && o->first > *last) break;
      if (o) into.insert(*o);
    }
  }

  std::optional<YearRange> years_;
  ICalImport& out_;
  std::vector<icalcomponent*> events_;
  std::map<std::string, std::set<Occurrence>> replaced_;
  std::set<icalcomponent*> dropped_;
  std::set<std::string> range_warned_;
  std::set<std::string> unknown_zones_;
  int64_t occurrences_ = 0;
  int64_t days_taken_ = 0;
  bool failed_ = false;
};

}  // namespace

ICalImport ImportICalendar(std::string_view text, std::string_view set_name,
                           std::optional<YearRange> years) {
  ICalImport out;
  if (!IsSetName(set_name)) {
    out.errors.push_back("set name \"" + Printable(std::string(set_name).c_str()) +
                         "\" may hold only letters, digits, \"_\" and \"-\"");
  }
  if (years && (years->first > years->last || years->first < 1900 || years->last > 2099)) {
    out.errors.push_back("years " + std::to_string(years->first) + "," +
                         std::to_string(years->last) +
                         " must be two years in order within 1900..2099");
  }
  if (!out.errors.empty()) return out;

  icalerror_set_errors_are_fatal(0);
  const std::string copy(text.substr(0, text.find('\0')));
  if (const std::optional<std::string> shape = ShapeError(copy)) {
    out.errors.push_back(*shape);
    return out;
  }
  std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(copy.c_str()));
  icalerror_clear_errno();
  if (!root) {
    out.errors.push_back("no iCalendar data (expected BEGIN:VCALENDAR ... END:VCALENDAR)");
    return out;
  }
  Importer importer(years, out);
  importer.Walk(root.get());
  importer.Run();
  if (!out.errors.empty()) return out;

  out.source = "# The holiday set \"" + std::string(set_name) +
               "\", imported from an iCalendar file by `tallycal calendar import`.\n\n"
               "[holidays." +
               std::string(set_name) + "]\ndates = [";
  for (const auto& [day, summaries] : importer.days) {
    out.source += "\n  " + std::string(dates::FormatSqlDate(day).View()) + ",";
    std::string names;
    for (const std::string& s : summaries) {
      if (!s.empty()) names += (names.empty() ? "" : "; ") + s;
    }
    if (!names.empty()) out.source += "  # " + names;
  }
  out.source += importer.days.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace tallycal::source
