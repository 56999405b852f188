// Resolving a read source: the sets each calendar uses and the calendars it joins
// into its holidays, and the rest-day policy that `calendar build` applies after.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "source/draft.h"

namespace tallycal::source {

namespace {

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

class Resolver {
 public:
  Resolver(std::vector<CalendarDraft>& drafts, std::map<std::string, HolidaySet>& sets,
           const std::vector<std::string>& set_order, const std::string& main_file,
           SourceResult& result)
      : drafts_(drafts),
        sets_(sets),
        set_order_(set_order),
        main_file_(main_file),
        result_(result) {}

  // Joins and sets into calendars; warnings for sets no calendar uses.
  void Resolve() {
    for (CalendarDraft& draft : drafts_) {
      std::set<std::string> used;  // a set named twice is merged once
      for (const Reference& r : draft.use) {
        if (!used.insert(r.name).second) continue;
        const auto it = sets_.find(r.name);
        if (it == sets_.end()) {
          Error(r.place, "holiday set \"" + r.name + "\" is not defined");
          continue;
        }
        it->second.used = true;
        if (std::find(draft.sets.begin(), draft.sets.end(), &it->second) == draft.sets.end()) {
          draft.sets.push_back(&it->second);
        }
      }
    }
    for (CalendarDraft& draft : drafts_) Finish(draft);
    size_t holidays = 0;
    for (CalendarDraft& draft : drafts_) {
      std::vector<int32_t>& h = draft.cal.holidays;
      std::sort(h.begin(), h.end());
      h.erase(std::unique(h.begin(), h.end()), h.end());
      holidays += h.size();
      result_.calendars.push_back(std::move(draft.cal));
    }
    for (const std::string& name : set_order_) {
      const HolidaySet& set = sets_.at(name);
      if (!set.used) {
        result_.warnings.push_back({set.place.file, set.place.line, set.place.column,
                                    "holiday set \"" + name + "\" is not used by any calendar"});
      }
    }
    const size_t size = calendar::kHeaderSize + 4 * holidays;
    if (size > calendar::kMaxFileSize) {
      result_.errors.push_back({main_file_, 0, 0,
                                "the file would be " + std::to_string(size) + " bytes (" +
                                    std::to_string(holidays) +
                                    " holidays), more than 65535 (at most 16339 holidays)"});
    }
  }

  // A joined calendar works where each calendar it joins works: the common working
  // weekdays, and every holiday of any of them. The calendar's sets come after its
  // joins, so that a substitute day skips the joined holidays too.
  void Finish(CalendarDraft& draft) {
    if (draft.state != 0) return;
    draft.state = 1;
    std::set<std::string> joined;  // a calendar named twice is joined once
    std::vector<const CalendarDraft*> joined_drafts;
    for (const Reference& r : draft.join) {
      if (!joined.insert(r.name).second) continue;
      auto it = std::find_if(drafts_.begin(), drafts_.end(), [&](const CalendarDraft& d) {
        return !d.cal.code.empty() && d.cal.code == r.name;
      });
      if (it == drafts_.end()) {
        Error(r.place, "calendar \"" + r.name + "\" is not defined in this source");
        continue;
      }
      if (it->state == 1) {
        Error(r.place,
              "calendar \"" + draft.cal.code + "\" joins itself through \"" + r.name + "\"");
        continue;
      }
      Finish(*it);
      joined_drafts.push_back(&*it);
      for (int d = 0; d < 7; ++d)
        draft.cal.work_day[d] = draft.cal.work_day[d] && it->cal.work_day[d];
      draft.cal.holidays.insert(draft.cal.holidays.end(), it->cal.holidays.begin(),
                                it->cal.holidays.end());
      for (const auto& [day, name] : it->cal.holiday_names) {
        AddName(draft.cal.holiday_names, day, name);
      }
    }
    if (draft.joins && std::none_of(draft.cal.work_day.begin(), draft.cal.work_day.end(),
                                    [](bool b) { return b; })) {
      Error(draft.join_place, "the joined calendars have no working weekday in common");
    }
    UseSets(draft);
    // Once each, so that calendars joining this one take no day twice.
    std::vector<int32_t>& h = draft.cal.holidays;
    std::sort(h.begin(), h.end());
    h.erase(std::unique(h.begin(), h.end()), h.end());
    TakeMakeUpDays(draft, joined_drafts);
    draft.state = 2;
  }

  // The calendar's make-up working days: its own and its sets', each on one of its
  // non-working weekdays and none a holiday of it; and, for a joined calendar, each
  // make-up day of a calendar it joins on which every calendar it joins works (a
  // joined calendar works where each of them works) and that is no holiday of its
  // own. Precondition: the holidays are final, ascending.
  void TakeMakeUpDays(CalendarDraft& draft, const std::vector<const CalendarDraft*>& joined) {
    SourceCalendar& cal = draft.cal;
    const auto rest_day = [](const SourceCalendar& c, int32_t day) {
      return !c.work_day[static_cast<size_t>(dates::WeekdayOf(day))];
    };
    const auto holiday = [](const SourceCalendar& c, int32_t day) {
      return std::binary_search(c.holidays.begin(), c.holidays.end(), day);
    };
    std::set<int32_t> days;
    const auto take = [&](int32_t day, const std::string& name) {
      days.insert(day);
      if (!name.empty()) AddName(cal.make_up_names, day, name);
    };
    std::vector<const MakeUpDay*> given;
    for (const MakeUpDay& m : draft.make_up) given.push_back(&m);
    for (const HolidaySet* set : draft.sets) {
      for (const MakeUpDay& m : set->make_up) given.push_back(&m);
    }
    for (const MakeUpDay* m : given) {
      const std::string text = DayText(m->day);
      if (holiday(cal, m->day)) {
        Error(m->place, "make-up day " + text + " is also a holiday of calendar \"" + cal.code +
                            "\"; a day is either worked or not");
      } else if (!rest_day(cal, m->day)) {
        Warning(m->place, "make-up day " + text + " falls on a " +
                              kWeekdayNames[dates::WeekdayOf(m->day)] + ", which calendar \"" +
                              cal.code + "\" works anyway; it is left out");
      } else {
        take(m->day, m->name);
      }
    }
    for (const CalendarDraft* j : joined) {
      for (const int32_t day : j->cal.make_up_days) {
        if (days.count(day) != 0 || holiday(cal, day) || !rest_day(cal, day)) continue;
        const bool all_work =
            std::all_of(joined.begin(), joined.end(), [&](const CalendarDraft* k) {
              const SourceCalendar& c = k->cal;
              return std::binary_search(c.make_up_days.begin(), c.make_up_days.end(), day) ||
                     (!rest_day(c, day) && !holiday(c, day));
            });
        if (!all_work) continue;
        const auto name = j->cal.make_up_names.find(day);
        take(day, name != j->cal.make_up_names.end() ? name->second : std::string());
      }
    }
    if (!days.empty() && cal.keep_rest_day_holidays) {
      Error(draft.place, "calendar \"" + cal.code +
                             "\" has make-up working days, which rest_day_holidays = \"keep\" "
                             "cannot go with (it keeps a calendar file's counts, and a file "
                             "holds no make-up days)");
    }
    cal.make_up_days.assign(days.begin(), days.end());
  }

  // The days of the calendar's sets into its holidays. Where a set observes by
  // substitute, the sets are expanded again together, so that a substitute day
  // skips every holiday of the calendar: the days of all its sets, their one-off
  // dates, its own holidays and those of the calendars it joins.
  void UseSets(CalendarDraft& draft) {
    std::vector<int32_t>& holidays = draft.cal.holidays;
    const bool substitutes = std::any_of(draft.sets.begin(), draft.sets.end(),
                                         [](const HolidaySet* set) { return set->substitutes; });
    std::map<int32_t, std::string>& names = draft.cal.holiday_names;
    auto name_all = [&](const std::map<int32_t, std::string>& from) {
      for (const auto& [day, name] : from) AddName(names, day, name);
    };
    if (!substitutes) {
      for (const HolidaySet* set : draft.sets) {
        holidays.insert(holidays.end(), set->days.begin(), set->days.end());
        name_all(set->names);
      }
      return;
    }
    std::vector<int32_t> taken = holidays;
    std::vector<HolidaySet*> expanded;
    std::vector<const HolidayRuleSet*> rules;
    for (HolidaySet* set : draft.sets) {
      taken.insert(taken.end(), set->dates.begin(), set->dates.end());
      if (set->expands) {
        expanded.push_back(set);
        rules.push_back(&set->rules);
      } else {
        holidays.insert(holidays.end(), set->days.begin(), set->days.end());
        name_all(set->names);
      }
    }
    const std::vector<RuleExpansion> expansions = ExpandHolidayRuleSets(rules, taken);
    for (size_t k = 0; k < expanded.size(); ++k) {
      HolidaySet& set = *expanded[k];
      for (size_t r : expansions[k].out_of_range) {
        if (set.out_of_range_named.insert(r).second) {
          Error(set.rule_places[r],
                "the rule makes a day outside 1900-01-01..2100-02-28, where "
                "rules apply (observed around the holidays of calendar \"" +
                    draft.cal.code + "\")");
        }
      }
      for (int32_t day : expansions[k].days) {
        if (set.omit.count(day) != 0) continue;
        holidays.push_back(day);
        if (const auto n = expansions[k].names.find(day); n != expansions[k].names.end()) {
          AddName(names, day, n->second);
        }
      }
      holidays.insert(holidays.end(), set.dates.begin(), set.dates.end());
      name_all(set.date_names);
    }
  }

 private:
  void Error(const Place& place, std::string message) {
    result_.errors.push_back({place.file, place.line, place.column, std::move(message)});
  }
  void Warning(const Place& place, std::string message) {
    result_.warnings.push_back({place.file, place.line, place.column, std::move(message)});
  }
  static std::string DayText(int32_t day) { return std::string(dates::FormatSqlDate(day).View()); }

  std::vector<CalendarDraft>& drafts_;
  std::map<std::string, HolidaySet>& sets_;
  const std::vector<std::string>& set_order_;
  const std::string& main_file_;
  SourceResult& result_;
};

}  // namespace

void ResolveDrafts(std::vector<CalendarDraft>& drafts, std::map<std::string, HolidaySet>& sets,
                   const std::vector<std::string>& set_order, const std::string& main_file,
                   SourceResult& result) {
  Resolver(drafts, sets, set_order, main_file, result).Resolve();
}

std::vector<LeftOutHolidays> LeaveOutRestDayHolidays(std::vector<SourceCalendar>& calendars) {
  std::vector<LeftOutHolidays> out;
  for (SourceCalendar& cal : calendars) {
    if (cal.keep_rest_day_holidays) continue;
    LeftOutHolidays left{.code = cal.code, .days = {}};
    std::erase_if(cal.holidays, [&](int32_t day) {
      const bool rest = !cal.work_day[static_cast<size_t>(dates::WeekdayOf(day))];
      if (rest) {
        left.days.push_back(day);
        cal.holiday_names.erase(day);
      }
      return rest;
    });
    if (!left.days.empty()) out.push_back(std::move(left));
  }
  return out;
}

bool HasMakeUpDays(const std::vector<SourceCalendar>& calendars) {
  return std::any_of(calendars.begin(), calendars.end(),
                     [](const SourceCalendar& c) { return !c.make_up_days.empty(); });
}

std::string MakeUpDaysRefusal(const std::vector<SourceCalendar>& calendars,
                              std::string_view source_name) {
  std::string out;
  for (const SourceCalendar& cal : calendars) {
    if (cal.make_up_days.empty()) continue;
    out += std::string(out.empty() ? "" : "; ") + "calendar \"" + cal.code + "\" has " +
           std::to_string(cal.make_up_days.size()) + " make-up working " +
           (cal.make_up_days.size() == 1 ? "day" : "days") + " (" +
           calendar::ListDays(cal.make_up_days, 3) + ")";
  }
  return out + ", which a calendar file cannot hold; nothing written. Use the source itself (-f " +
         std::string(source_name) + ")";
}

CompiledSource CompileCalendarSource(std::string_view text, std::string_view file_name,
                                     const SourceLoader& load, const ShippedLoader& shipped) {
  SourceResult read = ReadCalendarSource(text, file_name, load, shipped);
  CompiledSource out{.calendars = {},
                     .errors = std::move(read.errors),
                     .warnings = std::move(read.warnings),
                     .left_out = {},
                     .file = {},
                     .about = std::move(read.about)};
  if (!out.errors.empty()) return out;
  out.calendars = std::move(read.calendars);
  out.left_out = LeaveOutRestDayHolidays(out.calendars);
  out.file = WriteCalendarFile(out.calendars);
  return out;
}

}  // namespace tallycal::source
