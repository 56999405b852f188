// A calendar file held in memory for a host: its bytes, their checks, the image
// index the arithmetic searches, the selection of a calendar by its code, and the
// counts, moves and conventions on each of its calendars. Immutable once made, so
// one object may serve any number of threads at once. It touches none of the
// exports' library-wide state, so it shares a process with libtallycal.so.1.
//
// Made from a file's bytes, or from a calendar source (its text and an injected
// loader of included files) through the source compiler (src/source/), giving the
// bytes `tallycal calendar build` writes.
#ifndef TALLYCAL_ENGINE_CALENDAR_H
#define TALLYCAL_ENGINE_CALENDAR_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/arithmetic.h"
#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "engine/conventions.h"
#include "engine/select.h"
#include "hours/hours.h"
#include "source/source.h"

namespace tallycal::engine {

// One entry of the file, resolved for the arithmetic.
class Entry {
 public:
  // The holiday run lies inside the file: the arithmetic may be used (the
  // exports make no working-day call on any other entry).
  bool usable() const { return usable_; }
  bool has_working_weekday() const { return has_working_weekday_; }
  // WorkDaysPerWeek equals the number of working weekday flags.
  bool consistent() const { return consistent_; }
  // The stored code, blank padding dropped.
  const std::string& code() const { return code_; }
  // The years the calendar lists holidays for, from 1 January of its first
  // holiday's year to 31 December of its last one's; none without holidays.
  bool has_holidays() const { return has_holidays_; }
  int32_t horizon_first() const { return horizon_first_; }
  int32_t horizon_last() const { return horizon_last_; }
  // The lowest and highest holiday (when it has holidays).
  int32_t first_holiday() const { return first_holiday_; }
  int32_t last_holiday() const { return last_holiday_; }
  // The holiday run in file order: holiday(0) .. holiday(holiday_count() - 1).
  int32_t holiday_count() const { return work_.holiday_count; }
  int32_t holiday(int32_t i) const { return work_.Holiday(i); }

  // The make-up working days of a calendar made from a source (days on a
  // non-working weekday that are worked), ascending; none for a file.
  const std::vector<int32_t>& make_up_days() const { return make_up_; }
  // The names a source gives the holidays and make-up days; none for a file.
  const std::map<int32_t, std::string>& holiday_names() const { return holiday_names_; }
  const std::map<int32_t, std::string>& make_up_names() const { return make_up_names_; }
  // The name a source gives the calendar (`name = "..."`); empty for a file.
  const std::string& name() const { return name_; }

  // Precondition for these: usable(). Each make-up day is a working day, counted
  // as one; without make-up days the results are the exports'.
  // Working days in [from, to), negated when to < from; exact (not 16-bit).
  int64_t Count(int32_t from, int32_t to) const;
  bool IsWorkingDay(int32_t day) const;
  // `day` moved by `count` (-32767..32767) working days as DCALADD (forward) or
  // DCALSUB move it on this calendar; false when the move gives no result (no
  // working weekday, no end of the stepping, or a day outside 1900-01-01 to
  // 32767-12-31). With make-up days, as DCALADD and DCALSUB move on a calendar
  // made from a source: forward (a negative count moves back) the working days
  // from `day` on are counted and the result is the first working day after the
  // count-th; back, `day` itself is not counted and the result is the count-th
  // working day before it (count 0: the last working day on or before `day`).
  bool Move(int32_t day, int count, bool forward, int32_t& result) const;

 private:
  friend class Calendar;
  // Move on a calendar with make-up days, by searches on the count.
  bool MoveWithMakeUpDays(int32_t day, int count, bool forward, int32_t& result) const;
  // Make-up days in [lo, hi).
  int64_t MakeUpDaysIn(int32_t lo, int32_t hi) const;
  // The count of the file's calendar alone.
  int64_t FileCount(int32_t from, int32_t to) const;
  // Builds the count's tables below.
  void BuildCountTables();
  // Holidays less than `day`, from `below_`: days before the run clamp to its
  // first entry (0), days after it to its last (all of them).
  int32_t Below(int32_t day) const;

  calendar::WorkCalendar work_{};
  // On an ascending run (where the arithmetic's holiday walk is the difference of
  // two lower bounds) the count takes the number of holidays below a day from a
  // table over the run's span instead of two binary searches, and the working
  // weekdays of a partial week from `partial_`: the same results, fewer branches.
  bool tabled_ = false;
  int32_t below_first_ = 0;     // the smallest holiday
  std::vector<int32_t> below_;  // below_[d - below_first_]: holidays less than day d
  int64_t partial_[7][7] = {};  // working flags in `rest` days from weekday wd
  const calendar::MoveLevels* moves_ = nullptr;
  bool usable_ = false;
  bool has_working_weekday_ = false;
  bool consistent_ = false;
  bool has_holidays_ = false;
  std::string code_;
  std::vector<int32_t> make_up_;  // ascending; none for a file
  std::map<int32_t, std::string> holiday_names_, make_up_names_;
  std::string name_;
  int32_t horizon_first_ = 0, horizon_last_ = 0;
  int32_t first_holiday_ = 0, last_holiday_ = 0;
};

// The primitives of the conventions answered by one entry in process, with the
// results that DCALADD, DCALSUB and DCALDIF give on it.
class EntryMoves final : public DayMoves {
 public:
  explicit EntryMoves(const Entry& entry) : entry_(entry) {}
  std::optional<int32_t> Move(int32_t day, int count, bool forward, std::string& error) override;
  std::optional<int64_t> Count(int32_t from, int32_t to, std::string& error) override;

 private:
  const Entry& entry_;
};

class Calendar;

// What Calendar::FromSource makes of a source.
struct SourceCalendar {
  std::unique_ptr<Calendar> calendar;  // null when there is any error
  // What the compiler says, as `tallycal calendar build` prints it: the errors
  // ("file:line:column: message"), the warnings (the source is still valid) and
  // the holidays the rest-day policy left out ("file: calendar ...: left out ...").
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  // The names of each calendar's holidays, by its code, as the built file keeps
  // the holidays (none on rest days): the file has no place for them.
  std::map<std::string, std::map<int32_t, std::string>> holiday_names;
  // Whether any calendar has make-up working days: the calendar answers them, but
  // its bytes (the file `calendar build` would write) cannot hold them.
  bool make_up_days = false;
};

// The problems of a calendar file that refuse it (the checks' notes left out),
// as `tallycal calendar check` words them, without "note: " or severity.
std::vector<std::string> RefusingProblems(std::span<const uint8_t> bytes);

class Calendar {
 public:
  // Null when `bytes` is shorter than 176 bytes or longer than 65,535 (no
  // calendar file), or when memory runs out. The file is taken as it is: its
  // problems are for the host to ask (Problems, ProblemsForUse), as a forced use
  // takes the file regardless.
  static std::unique_ptr<Calendar> FromBytes(std::vector<uint8_t> bytes);

  // The same with make-up working days by entry (each ascending, each once), as
  // FromSource gives them: what a host restores of a calendar it made from a
  // source (a pickle). A day on a working weekday or a holiday of its entry, which
  // no source gives, is left out; so are the days of an entry whose holidays lie
  // outside the file.
  static std::unique_ptr<Calendar> FromBytes(
      std::vector<uint8_t> bytes,
      const std::array<std::vector<int32_t>, calendar::kEntryCount>& make_up_days);

  // A calendar compiled from a source, as `tallycal calendar build` compiles it
  // (CompileCalendarSource: the rest-day policy applied), with the names and the
  // make-up working days that only the source holds, the included files read
  // through `load` (an empty loader refuses every include) and the shipped
  // calendars it names through `shipped` (empty: refused). `file_name` names the
  // source in the messages and is the folder includes are resolved against.
  static SourceCalendar FromSource(std::string_view text, std::string_view file_name,
                                   const source::SourceLoader& load,
                                   const source::ShippedLoader& shipped = {});

  std::span<const uint8_t> bytes() const { return bytes_; }

  // Select() of these bytes.
  Selection Select(std::string_view code) const { return engine::Select(bytes_, code); }
  const Entry& entry(calendar::CalendarIndex index) const { return entries_[index]; }
  // The as-of date of the source's [about] ("YYYY-MM-DD"); empty for a file.
  const std::string& as_of() const { return as_of_; }

  // Every problem of the file (the checks of `tallycal calendar check`).
  std::vector<calendar::Problem> Problems(const calendar::CheckOptions& options = {}) const;
  // The refusing problems that a working-day use of entry `index` meets (the
  // tool's gate before it uses a file).
  std::vector<calendar::Problem> ProblemsForUse(calendar::CalendarIndex index) const;

  // The working hours of entry `index`, over its working days; null when it has
  // none (only a calendar made from a source can have them: hours_calendar.cpp).
  const hours::Schedule* hours(calendar::CalendarIndex index) const { return hours_[index].get(); }

 private:
  friend void AttachHours(Calendar& calendar, std::vector<source::SourceCalendar>& calendars);
  explicit Calendar(std::vector<uint8_t> bytes);
  std::vector<uint8_t> bytes_;
  std::unique_ptr<calendar::ImageIndex> index_;
  std::array<Entry, calendar::kEntryCount> entries_{};
  std::string as_of_;
  std::array<std::unique_ptr<const hours::Schedule>, calendar::kEntryCount> hours_{};
};

// Gives each entry of `calendar` the hours of the source calendar of its code
// (taken out of `calendars`), over the entry's working days.
void AttachHours(Calendar& calendar, std::vector<source::SourceCalendar>& calendars);

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_CALENDAR_H
