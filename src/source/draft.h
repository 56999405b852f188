// What the reader makes of a source before its sets and joins are resolved: the
// drafts of its calendars and its holiday sets, each with its place for errors.
#ifndef TALLYCAL_SOURCE_DRAFT_H
#define TALLYCAL_SOURCE_DRAFT_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/holiday_rules.h"
#include "source/source.h"

namespace tallycal::source {

// A place in one of the source's files.
struct Place {
  std::string file;
  int line = 0;
  int column = 0;
};

// A make-up working day as read, with its place for the checks of the calendars
// that take it.
struct MakeUpDay {
  int32_t day = 0;
  Place place;
  std::string name;  // empty when it has none
};

struct HolidaySet {
  Place place;
  std::vector<int32_t> days;  // the set on its own: ascending, each once
  bool used = false;
  // What a calendar needs to observe the rules around its other holidays.
  bool expands = false;      // valid rules and years
  bool substitutes = false;  // a rule observes by substitute
  HolidayRuleSet rules;
  std::vector<Place> rule_places;
  std::vector<int32_t> dates;  // one-off
  std::set<int32_t> omit;
  std::map<int32_t, std::string> date_names;  // of the one-off dates that have one
  std::map<int32_t, std::string> names;       // of `days` that have one
  std::set<size_t> out_of_range_named;        // rules already named in an error
  std::vector<MakeUpDay> make_up;             // make_up_days, as read
};

struct Reference {  // a set named by `use`, or a calendar by `join`
  std::string name;
  Place place;
};

struct CalendarDraft {
  SourceCalendar cal;
  std::vector<Reference> use;
  std::vector<HolidaySet*> sets;  // the sets `use` names, each once
  std::vector<Reference> join;
  std::vector<MakeUpDay> make_up;  // the calendar's own make_up_days
  Place place;                     // of its [[calendar]] table
  bool joins = false;
  Place join_place;
  int state = 0;  // while joins and sets are resolved: 0 not yet, 1 under way, 2 done
};

// Joins and sets into the calendars of `result` (each draft's holidays ascending,
// each once), with the errors and warnings of resolving them: sets that are not
// defined or not used, joins of calendars not in the source or in a cycle, rule
// days out of range once observed around a calendar's holidays, a file too large.
void ResolveDrafts(std::vector<CalendarDraft>& drafts, std::map<std::string, HolidaySet>& sets,
                   const std::vector<std::string>& set_order, const std::string& main_file,
                   SourceResult& result);

}  // namespace tallycal::source

#endif  // TALLYCAL_SOURCE_DRAFT_H
