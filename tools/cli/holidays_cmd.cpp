#include "holidays_cmd.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

#include "engine/date_text.h"
#include "engine/gregorian.h"
#include "shipped_calendars.h"

namespace tallycal::tool {

namespace {

constexpr int kWriteFailed = 1;
constexpr int kInputError = 2;
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A SQL date text "YYYY-MM-DD" exactly, as a day number.
std::optional<int32_t> DateArgument(const std::string& text) {
  int32_t units = 0;
  const bool shape = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                     std::all_of(text.begin(), text.end(),
                                 [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  if (!shape || !engine::SqlToUnits(text, units)) return std::nullopt;
  return units;
}

// A year 1900..9999 as written: four digits.
std::optional<int> YearArgument(const std::string& text) {
  if (text.size() != 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int year = std::stoi(text);
  if (year < 1900) return std::nullopt;
  return year;
}

}  // namespace

std::optional<SourceCalendar> ReadNamedCalendar(const std::string& source, const std::string& code,
                                                std::ostream& err, const SourceLoader& load) {
  const SourceFile file = load(source);
  if (!file.found) {
    err << "tallycal: cannot read " << source << ": " << file.error << "\n";
    return std::nullopt;
  }
  SourceResult read = ReadCalendarSource(file.text, source, load, LoadShippedCalendar);
  for (SourceError w : read.warnings) {
    w.message = "warning: " + w.message;
    err << "tallycal: " << FormatError(w) << "\n";
  }
  for (const SourceError& e : read.errors) err << "tallycal: " << FormatError(e) << "\n";
  if (!read.errors.empty()) return std::nullopt;
  // The holidays as the built file has them.
  LeaveOutRestDayHolidays(read.calendars);
  std::string codes;
  for (const SourceCalendar& cal : read.calendars) codes += (codes.empty() ? "" : ", ") + cal.code;
  const SourceCalendar* cal = nullptr;
  if (code.empty()) {
    if (read.calendars.size() != 1) {
      err << "tallycal: " << source << " holds " << read.calendars.size()
          << " calendars; name one with --calendar (" << codes << ")\n";
      return std::nullopt;
    }
    cal = &read.calendars.front();
  } else {
    std::string upper = code;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    for (const SourceCalendar& c : read.calendars) {
      if (c.code == upper) cal = &c;
    }
    if (cal == nullptr) {
      err << "tallycal: " << source << " has no calendar \"" << code << "\" (it has " << codes
          << ")\n";
      return std::nullopt;
    }
  }
  return *cal;
}

int RunHolidays(const std::string& source, const std::string& code,
                const std::vector<std::string>& range, std::ostream& out, std::ostream& err,
                const SourceLoader& load) {
  int32_t from = 0, to = 0;
  if (range.size() == 1) {
    const std::optional<int> year = YearArgument(range[0]);
    if (!year) {
      err << "tallycal: year \"" << range[0] << "\" must be a year 1900 to 9999 (2024)\n";
      return kInputError;
    }
    from = engine::UnitsOf(*year, 1, 1);
    to = engine::UnitsOf(*year, 12, 31);
  } else if (range.size() == 2) {
    const std::optional<int32_t> first = DateArgument(range[0]);
    const std::optional<int32_t> last = DateArgument(range[1]);
    for (size_t k = 0; k < 2; ++k) {
      if (!(k == 0 ? first : last)) {
        err << "tallycal: \"" << range[k] << "\" must be a date YYYY-MM-DD from 1900-01-01\n";
        return kInputError;
      }
    }
    if (*last < *first) {
      err << "tallycal: " << range[1] << " is before " << range[0] << "\n";
      return kInputError;
    }
    from = *first;
    to = *last;
  } else {
    err << "tallycal: holidays takes a YEAR or two dates FROM TO\n";
    return kInputError;
  }

  const std::optional<SourceCalendar> cal = ReadNamedCalendar(source, code, err, load);
  if (!cal) return kInputError;
  // The make-up working days among them, in date order, marked "[working day]".
  std::map<int32_t, bool> days;  // day: is a make-up day
  for (const int32_t day : cal->holidays) days.emplace(day, false);
  for (const int32_t day : cal->make_up_days) days.emplace(day, true);
  for (const auto& [day, make_up] : days) {
    if (day < from || day > to) continue;
    out << engine::UnitsToSql(day) << ' ' << kWeekdays[((day % 7) + 7) % 7];
    if (make_up) out << " [working day]";
    const std::map<int32_t, std::string>& names = make_up ? cal->make_up_names : cal->holiday_names;
    const auto name = names.find(day);
    if (name != names.end()) out << ' ' << name->second;
    out << '\n';
  }
  out.flush();
  if (out) return 0;
  err << "tallycal: cannot write the output\n";
  return kWriteFailed;
}

}  // namespace tallycal::tool
