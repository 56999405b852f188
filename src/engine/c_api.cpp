// The C interface of include/tallycal_engine.h over the engine's calendar. Every
// function that can meet an exception catches it here: none crosses into C.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "calendar/file_check.h"
#include "engine/c_api_calendar.h"
#include "engine/calendar.h"
#include "engine/conventions.h"
#include "engine/date_text.h"
#include "engine/gregorian.h"
#include "tallycal_engine.h"

namespace {

namespace cal = tallycal::calendar;
namespace engine = tallycal::engine;
using engine::EntryOf;
using engine::Guarded;

bool IsConventionDay(int32_t day) {
  return day >= engine::kFirstUnits && day <= engine::kLastSqlUnits;
}

// Lines joined by '\n' into a malloc'd text; null for none.
tce_status JoinLines(const std::vector<std::string>& lines, char** out) {
  *out = nullptr;
  if (lines.empty()) return TCE_OK;
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return TCE_NO_MEMORY;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return TCE_OK;
}

// The problems as the check prints them, into a malloc'd text.
tce_status Report(const std::vector<cal::Problem>& problems, char** messages, int* count,
                  int* refusing) {
  *messages = nullptr;
  int refuse = 0;
  std::string text;
  for (const cal::Problem& p : problems) {
    if (!text.empty()) text += '\n';
    text += cal::FormatProblemWithSeverity(p);
    refuse += cal::IsRefusing(p) ? 1 : 0;
  }
  if (!problems.empty()) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return TCE_NO_MEMORY;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *messages = copy;
  }
  if (count != nullptr) *count = static_cast<int>(problems.size());
  if (refusing != nullptr) *refusing = refuse;
  return TCE_OK;
}

tce_status CheckBytes(std::span<const uint8_t> bytes, int entry, char** messages, int* count,
                      int* refusing) {
  if (entry < -1 || entry >= static_cast<int>(cal::kEntryCount)) return TCE_BAD_ARGUMENT;
  return Report(entry < 0 ? cal::CheckCalendarFile(bytes)
                          : cal::ProblemsForUse(bytes, static_cast<cal::CalendarIndex>(entry)),
                messages, count, refusing);
}

// The first `capacity` of `days` with their names into `out`; returns how many
// days there are.
size_t NamedDays(const std::vector<int32_t>& days, const std::map<int32_t, std::string>& names,
                 tce_holiday* out, size_t capacity) {
  for (size_t i = 0; i < days.size() && i < capacity; ++i) {
    const auto name = names.find(days[i]);
    out[i] = {days[i], name != names.end() ? name->second.c_str() : nullptr};
  }
  return days.size();
}

}  // namespace

extern "C" {

const char* tce_status_text(int status) {
  switch (status) {
    case TCE_OK:
      return "ok";
    case TCE_NOT_A_CALENDAR_FILE:
      return "not a calendar file (fewer than 176 or more than 65535 bytes)";
    case TCE_UNKNOWN_CODE:
      return "no calendar of the file has that code";
    case TCE_HOLIDAYS_OUTSIDE:
      return "the calendar's holiday list lies outside its file";
    case TCE_NO_RESULT:
      return "no working day answers that";
    case TCE_BAD_ARGUMENT:
      return "an argument lies outside its range";
    case TCE_NO_MEMORY:
      return "out of memory";
    case TCE_SOURCE_ERROR:
      return "the calendar source has errors";
    case TCE_NO_HOURS:
      return "the calendar has no working hours";
    case TCE_FAILED:
      break;
  }
  return "failed";
}

tce_status tce_open(const uint8_t* bytes, size_t size, tce_calendar** out) {
  return Guarded([&] {
    if (size < cal::kHeaderSize || size > cal::kMaxFileSize) return TCE_NOT_A_CALENDAR_FILE;
    auto made = std::make_unique<tce_calendar>();
    made->calendar = engine::Calendar::FromBytes(std::vector<uint8_t>(bytes, bytes + size));
    if (made->calendar == nullptr) return TCE_NO_MEMORY;
    *out = made.release();
    return TCE_OK;
  });
}

tce_status tce_open_source(const char* text, size_t length, const char* file_name,
                           tce_source_loader loader, void* user_data, tce_calendar** out,
                           char** messages) {
  return tce_open_source_shipped(text, length, file_name, loader, user_data, nullptr, nullptr, out,
                                 messages);
}

tce_status tce_open_source_shipped(const char* text, size_t length, const char* file_name,
                                   tce_source_loader loader, void* user_data,
                                   tce_shipped_loader shipped, void* shipped_data,
                                   tce_calendar** out, char** messages) {
  *messages = nullptr;
  return Guarded([&] {
    tallycal::source::SourceLoader load;
    if (loader != nullptr) {
      load = [loader, user_data](const std::string& path) {
        const char* file = nullptr;
        const char* error = nullptr;
        size_t size = 0;
        tallycal::source::SourceFile f;
        if (loader(user_data, path.c_str(), &file, &size, &error) == 1) {
          f.found = true;
          f.text.assign(file, size);
        } else {
          f.error = error != nullptr ? error : "cannot be read";
        }
        return f;
      };
    }
    tallycal::source::ShippedLoader find;
    if (shipped != nullptr) {
      find = [shipped, shipped_data](const std::string& code) {
        const char* name = nullptr;
        const char* source = nullptr;
        const char* message = nullptr;
        size_t size = 0;
        tallycal::source::ShippedFile f;
        const int found = shipped(shipped_data, code.c_str(), &name, &source, &size, &message);
        if (found == 1) {
          f.found = true;
          f.file = name != nullptr ? name : code;
          f.text.assign(source, size);
        } else if (found == 0) {
          // ", "-joined codes.
          for (std::string_view rest = message != nullptr ? message : ""; !rest.empty();) {
            const size_t comma = rest.find(", ");
            f.codes.emplace_back(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? "" : rest.substr(comma + 2);
          }
        } else {
          f.error = message != nullptr ? message : "cannot be read";
        }
        return f;
      };
    }
    engine::SourceCalendar made =
        engine::Calendar::FromSource(std::string_view(text, length), file_name, load, find);
    if (made.calendar == nullptr) {
      const tce_status s = JoinLines(made.errors, messages);
      return s != TCE_OK ? s : TCE_SOURCE_ERROR;
    }
    auto c = std::make_unique<tce_calendar>();
    c->calendar = std::move(made.calendar);
    if (const tce_status s = JoinLines(made.warnings, messages); s != TCE_OK) return s;
    *out = c.release();
    return TCE_OK;
  });
}

void tce_close(tce_calendar* calendar) {
  delete calendar;
}

const uint8_t* tce_bytes(const tce_calendar* calendar, size_t* size) {
  *size = calendar->calendar->bytes().size();
  return calendar->calendar->bytes().data();
}

tce_status tce_select(const tce_calendar* calendar, const char* code, size_t length, int* entry) {
  if (calendar == nullptr) return TCE_BAD_ARGUMENT;
  const engine::Selection s = calendar->calendar->Select(std::string_view(code, length));
  if (s.outcome != engine::SelectOutcome::kSelected) return TCE_UNKNOWN_CODE;
  *entry = s.index;
  return calendar->calendar->entry(s.index).usable() ? TCE_OK : TCE_HOLIDAYS_OUTSIDE;
}

size_t tce_codes(const tce_calendar* calendar, int selectable_only, char* out, size_t capacity) {
  try {
    const std::span<const uint8_t> bytes = calendar->calendar->bytes();
    std::string text;
    for (const std::string& c :
         selectable_only ? engine::SelectableCodes(bytes) : engine::StoredCodes(bytes)) {
      text += (text.empty() ? "" : ", ") + c;
    }
    if (capacity > 0) {
      const size_t n = std::min(text.size(), capacity - 1);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
    }
    return text.size();
  } catch (...) {
    if (capacity > 0) out[0] = '\0';
    return 0;
  }
}

tce_status tce_entry(const tce_calendar* calendar, int entry, tce_entry_info* info) {
  if (calendar == nullptr || entry < 0 || entry >= static_cast<int>(cal::kEntryCount)) {
    return TCE_BAD_ARGUMENT;
  }
  const engine::Entry& e = calendar->calendar->entry(static_cast<cal::CalendarIndex>(entry));
  tce_entry_info i{};
  std::memcpy(i.code, e.code().data(), std::min<size_t>(e.code().size(), 8));
  i.usable = e.usable();
  i.has_working_weekday = e.has_working_weekday();
  i.consistent = e.consistent();
  i.has_holidays = e.has_holidays();
  i.first_holiday = e.first_holiday();
  i.last_holiday = e.last_holiday();
  i.horizon_first = e.horizon_first();
  i.horizon_last = e.horizon_last();
  *info = i;
  return TCE_OK;
}

tce_status tce_describe(const tce_calendar* calendar, int entry, const char** name,
                        const char** as_of) {
  if (calendar == nullptr || entry < 0 || entry >= static_cast<int>(cal::kEntryCount)) {
    return TCE_BAD_ARGUMENT;
  }
  *name = calendar->calendar->entry(static_cast<cal::CalendarIndex>(entry)).name().c_str();
  *as_of = calendar->calendar->as_of().c_str();
  return TCE_OK;
}

tce_status tce_problems(const tce_calendar* calendar, int entry, char** messages, int* count,
                        int* refusing) {
  if (calendar == nullptr) return TCE_BAD_ARGUMENT;
  return Guarded(
      [&] { return CheckBytes(calendar->calendar->bytes(), entry, messages, count, refusing); });
}

tce_status tce_check_bytes(const uint8_t* bytes, size_t size, int entry, char** messages,
                           int* count, int* refusing) {
  return Guarded([&] {
    if (size < cal::kHeaderSize && entry > 0) entry = 0;
    return CheckBytes(std::span<const uint8_t>(bytes, size), entry, messages, count, refusing);
  });
}

void tce_free(void* text) {
  std::free(text);
}

tce_status tce_count(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                     int64_t* count) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  *count = e->Count(from, to);
  return TCE_OK;
}

tce_status tce_is_working_day(const tce_calendar* calendar, int entry, int32_t day, int* yes) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  *yes = e->IsWorkingDay(day) ? 1 : 0;
  return TCE_OK;
}

tce_status tce_move(const tce_calendar* calendar, int entry, int32_t day, int32_t count,
                    int direction, int32_t* result) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (count < -32767 || count > 32767 || (direction != 1 && direction != -1)) {
    return TCE_BAD_ARGUMENT;
  }
  int32_t moved = 0;
  if (!e->Move(day, count, direction > 0, moved)) return TCE_NO_RESULT;
  *result = moved;
  return TCE_OK;
}

tce_status tce_roll(const tce_calendar* calendar, int entry, int32_t day, int convention,
                    int32_t* result) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (!IsConventionDay(day) || convention < TCE_FOLLOWING || convention > TCE_MODIFIED_PRECEDING) {
    return TCE_BAD_ARGUMENT;
  }
  return Guarded([&] {
    engine::EntryMoves moves(*e);
    engine::Conventions conventions(moves);
    const std::optional<int32_t> rolled =
        conventions.RollBy(day, static_cast<engine::RollConvention>(convention));
    if (!rolled) return TCE_NO_RESULT;
    *result = *rolled;
    return TCE_OK;
  });
}

tce_status tce_is_workday(const tce_calendar* calendar, int entry, int32_t day, int* yes) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (!IsConventionDay(day)) return TCE_BAD_ARGUMENT;
  return Guarded([&] {
    engine::EntryMoves moves(*e);
    *yes = engine::Conventions(moves).IsWorkday(day) ? 1 : 0;
    return TCE_OK;
  });
}

tce_status tce_count_inclusive(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                               int64_t* count) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (!IsConventionDay(from) || !IsConventionDay(to)) return TCE_BAD_ARGUMENT;
  return Guarded([&] {
    engine::EntryMoves moves(*e);
    *count = engine::Conventions(moves).InclusiveCount(e->Count(from, to), from, to);
    return TCE_OK;
  });
}

tce_status tce_nth(const tce_calendar* calendar, int entry, int n, int year, int month,
                   int32_t* result, int64_t* working) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (n == 0 || n < -32767 || n > 32767 || year < 1900 || year > 9999 || month < 1 || month > 12) {
    return TCE_BAD_ARGUMENT;
  }
  return Guarded([&] {
    engine::EntryMoves moves(*e);
    engine::Conventions conventions(moves);
    const engine::NthDay nth = conventions.Nth(n, year, month);
    if (working != nullptr && nth.outcome != engine::NthDay::Outcome::kFailed) {
      *working = nth.working;
    }
    if (nth.outcome == engine::NthDay::Outcome::kFound) {
      *result = nth.day;
      return TCE_OK;
    }
    return TCE_NO_RESULT;
  });
}

tce_status tce_list(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                    int inclusive, int32_t* days, size_t capacity, size_t* total) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  if (!IsConventionDay(from) || !IsConventionDay(to)) return TCE_BAD_ARGUMENT;
  return Guarded([&] {
    engine::EntryMoves moves(*e);
    const std::vector<int32_t> list = engine::Conventions(moves).List(from, to, inclusive != 0);
    // `days` may be null with capacity 0.
    const size_t n = std::min(capacity, list.size());
    if (n > 0) std::memcpy(days, list.data(), n * sizeof(int32_t));
    *total = list.size();
    return TCE_OK;
  });
}

tce_status tce_holidays(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                        tce_holiday* holidays, size_t capacity, size_t* total) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  return Guarded([&] {
    // A file's run may be in any order and repeat a day.
    std::vector<int32_t> days;
    for (int32_t i = 0; i < e->holiday_count(); ++i) {
      const int32_t day = e->holiday(i);
      if (day >= from && day <= to) days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    *total = NamedDays(days, e->holiday_names(), holidays, capacity);
    return TCE_OK;
  });
}

tce_status tce_make_up_days(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                            tce_holiday* days, size_t capacity, size_t* total) {
  const engine::Entry* e = nullptr;
  if (const tce_status s = EntryOf(calendar, entry, e); s != TCE_OK) return s;
  return Guarded([&] {
    const std::vector<int32_t>& all = e->make_up_days();
    const std::vector<int32_t> inside(std::lower_bound(all.begin(), all.end(), from),
                                      std::upper_bound(all.begin(), all.end(), to));
    *total = NamedDays(inside, e->make_up_names(), days, capacity);
    return TCE_OK;
  });
}

tce_status tce_sql_to_units(const char* text, size_t length, int32_t* units) {
  int32_t u = 0;
  if (!engine::SqlToUnits(std::string_view(text, length), u)) return TCE_BAD_ARGUMENT;
  *units = u;
  return TCE_OK;
}

tce_status tce_art_to_units(const char* text, size_t length, int32_t* units) {
  int32_t u = 0;
  if (!engine::ArtToUnits(std::string_view(text, length), u)) return TCE_BAD_ARGUMENT;
  *units = u;
  return TCE_OK;
}

int tce_units_to_sql(int32_t units, char* out) {
  const std::string t = engine::UnitsToSql(units);
  std::memcpy(out, t.c_str(), t.size() + 1);
  return static_cast<int>(t.size());
}

int tce_units_to_art(int32_t units, char* out) {
  const std::string t = engine::UnitsToArt(units);
  std::memcpy(out, t.c_str(), t.size() + 1);
  return static_cast<int>(t.size());
}

int tce_is_library_date(int year, int month, int day) {
  return engine::IsLibraryDate(year, month, day) ? 1 : 0;
}

int32_t tce_units_of(int year, int month, int day) {
  return engine::UnitsOf(year, month, day);
}

void tce_date_of(int32_t units, int* year, int* month, int* day) {
  const engine::YearMonthDay d = engine::DateOf(units);
  *year = d.year;
  *month = d.month;
  *day = d.day;
}

int tce_is_gregorian_leap_year(int year) {
  return engine::IsGregorianLeapYear(year) ? 1 : 0;
}

int tce_is_gregorian_date(int year, int month, int day) {
  return engine::IsGregorianDate(year, month, day) ? 1 : 0;
}

}  // extern "C"
