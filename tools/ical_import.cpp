#include "ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dates/day_units.h"
#include "dates/sql_date.h"

namespace tallycal::tool {

namespace {

using dates::DayUnits;

// Bounds on what one event may cost: occurrences visited and days per occurrence.
constexpr int kMaxOccurrences = 100000;
constexpr int kMaxEventDays = 366;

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

class Importer {
 public:
  Importer(std::optional<YearRange> years, ICalImport& out) : years_(years), out_(out) {}

  void Walk(icalcomponent* c) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
      out_.warnings.push_back("skipped what libical could not read: " +
                              Printable(icalproperty_get_xlicerror(p), 120));
    }
    switch (icalcomponent_isa(c)) {
      case ICAL_XROOT_COMPONENT:
      case ICAL_VCALENDAR_COMPONENT:
        for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
             k != nullptr; k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
          Walk(k);
        }
        break;
      case ICAL_VEVENT_COMPONENT:
        events_.push_back(c);
        break;
      case ICAL_VTIMEZONE_COMPONENT:
        break;  // the zones of timed events; their dates are taken as written
      default:
        out_.warnings.push_back(std::string("skipped a ") +
                                Printable(icalcomponent_kind_to_string(icalcomponent_isa(c))) +
                                " component");
    }
  }

  void Run() {
    // Occurrences that overriding events (RECURRENCE-ID) replace.
    for (icalcomponent* e : events_) {
      icalproperty* id = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(e);
      if (id == nullptr || uid == nullptr) continue;
      const std::optional<DayUnits> day = DayOf(icalproperty_get_recurrenceid(id));
      if (day) replaced_[uid].insert(*day);
    }
    for (icalcomponent* e : events_) Event(e);
  }

  std::map<DayUnits, std::set<std::string>> days;  // with the events' summaries

 private:
  std::optional<DayUnits> DayOf(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 ||
        t.day < 1 || t.day > 31) {
      return std::nullopt;
    }
    return dates::DateRecToUnits({.Year = static_cast<int16_t>(t.year),
                                  .Month = static_cast<int16_t>(t.month),
                                  .Day = static_cast<int16_t>(t.day)});
  }

  std::string Name(icalcomponent* e) {
    const char* summary = icalcomponent_get_summary(e);
    const char* uid = icalcomponent_get_uid(e);
    std::string name = "event \"" + Printable(summary) + "\"";
    if (uid != nullptr) name += " (UID " + Printable(uid) + ")";
    return name;
  }

  // Days of one occurrence starting on `start`, `length` days long.
  void Add(DayUnits start, int length, const std::string& summary, const std::string& name) {
    const DayUnits first = dates::DateRecToUnits({1900, 1, 1});
    const DayUnits last = dates::DateRecToUnits({2100, 2, 28});
    for (int k = 0; k < length; ++k) {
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
    const std::string name = Name(e);
    const std::string summary = Printable(icalcomponent_get_summary(e));
    icalproperty* start_prop = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    const icaltimetype start =
        start_prop == nullptr ? icaltime_null_time() : icalproperty_get_dtstart(start_prop);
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

    std::set<DayUnits> excluded;
    const char* uid = icalcomponent_get_uid(e);
    const bool override_event =
        icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (uid != nullptr && !override_event) {
      const auto it = replaced_.find(uid);
      if (it != replaced_.end()) excluded = it->second;
    }
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY)) {
      if (const std::optional<DayUnits> d = DayOf(icalproperty_get_exdate(p))) excluded.insert(*d);
    }

    std::set<DayUnits> starts = {*first};
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
      const icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
      if (const std::optional<DayUnits> d = DayOf(t)) starts.insert(*d);
    }
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY)) {
      Recur(icalproperty_get_rrule(p), start, name, starts);
    }
    for (DayUnits s : starts) {
      if (excluded.count(s) == 0) Add(s, length, summary, name);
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

  void Recur(const icalrecurrencetype& rule, const icaltimetype& start, const std::string& name,
             std::set<DayUnits>& starts) {
    if (rule.freq == ICAL_NO_RECURRENCE) {
      out_.warnings.push_back(name + ": skipped an RRULE that libical could not read");
      return;
    }
    const bool bounded = rule.count > 0 || !icaltime_is_null_time(rule.until);
    if (!bounded && !years_) {
      out_.errors.push_back(name +
                            ": repeats without end (an RRULE with neither COUNT nor UNTIL); give "
                            "the years to expand it over (--years FIRST,LAST)");
      return;
    }
    std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, start));
    if (!it) {
      out_.warnings.push_back(name + ": skipped an RRULE that libical could not expand");
      return;
    }
    for (int n = 0;; ++n) {
      const icaltimetype t = icalrecur_iterator_next(it.get());
      if (icaltime_is_null_time(t)) break;
      if ((years_ && t.year > years_->last) || t.year > 9999) break;
      if (n == kMaxOccurrences) {
        out_.warnings.push_back(name + ": stopped after " + std::to_string(kMaxOccurrences) +
                                " occurrences");
        break;
      }
      if (years_ && t.year < years_->first - 1) continue;  // an occurrence may run into the next
      if (const std::optional<DayUnits> d = DayOf(t)) starts.insert(*d);
    }
  }

  std::optional<YearRange> years_;
  ICalImport& out_;
  std::vector<icalcomponent*> events_;
  std::map<std::string, std::set<DayUnits>> replaced_;
  std::set<std::string> range_warned_;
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

}  // namespace tallycal::tool
