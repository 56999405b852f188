#include "calendar_view_cmd.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "engine/date_text.h"
#include "engine/gregorian.h"
#include "holidays_cmd.h"

namespace tallycal::tool {

namespace {

constexpr int kWriteFailed = 1;
constexpr int kInputError = 2;
constexpr int kMonthWidth = 21;  // seven days of three columns
constexpr const char* kGap = "  ";
constexpr const char* kHoliday = "\033[1;31m";
constexpr const char* kRestDay = "\033[34m";
constexpr const char* kReset = "\033[0m";
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DaysInMonth(int year, int month) {
  constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && engine::IsGregorianLeapYear(year) ? 29 : kLength[month - 1];
}

// One month as lines of kMonthWidth visible columns (the colour codes take none),
// and its holidays' lines for the legend.
struct MonthBlock {
  std::vector<std::string> lines;
  std::vector<std::string> legend;
};

std::string Centred(const std::string& title) {
  const size_t left = (kMonthWidth - 1 - title.size()) / 2;
  return std::string(left, ' ') + title + std::string(kMonthWidth - left - title.size(), ' ');
}

MonthBlock Month(const SourceCalendar& cal, int year, int month, bool with_year, bool colour) {
  MonthBlock block;
  std::string title = kMonths[month - 1];
  if (with_year) title += " " + std::to_string(year);
  block.lines.push_back(Centred(title));
  block.lines.push_back("Mo Tu We Th Fr Sa Su ");
  const int32_t first = engine::UnitsOf(year, month, 1);
  const int sunday_based = ((first % 7) + 7) % 7;
  std::string row(static_cast<size_t>((sunday_based + 6) % 7) * 3, ' ');
  int column = (sunday_based + 6) % 7;
  const int days = DaysInMonth(year, month);
  for (int d = 1; d <= days; ++d) {
    const int32_t day = first + d - 1;
    const int weekday = ((day % 7) + 7) % 7;
    const bool holiday = std::binary_search(cal.holidays.begin(), cal.holidays.end(), day);
    // A make-up working day is worked: no rest day, and in the legend as
    // `holidays` lists it.
    const bool make_up = std::binary_search(cal.make_up_days.begin(), cal.make_up_days.end(), day);
    const bool rest = !cal.work_day[static_cast<size_t>(weekday)] && !make_up;
    std::string number = (d < 10 ? " " : "") + std::to_string(d);
    if (colour && (holiday || rest)) {
      row += (holiday ? kHoliday : kRestDay) + number + kReset + " ";
    } else {
      row += number + (colour ? ' ' : holiday ? '*' : rest ? '.' : ' ');
    }
    if (holiday || make_up) {
      std::string line = engine::UnitsToSql(day) + ' ' + kWeekdays[weekday];
      if (make_up) line += " [working day]";
      const std::map<int32_t, std::string>& names = make_up ? cal.make_up_names : cal.holiday_names;
      const auto name = names.find(day);
      if (name != names.end()) line += ' ' + name->second;
      block.legend.push_back(line);
    }
    if (++column == 7 || d == days) {
      row += std::string(static_cast<size_t>(7 - column) * 3, ' ');
      block.lines.push_back(row);
      row.clear();
      column = 0;
    }
  }
  // Six week rows in every month, so that months side by side line up.
  while (block.lines.size() < 8) block.lines.emplace_back(kMonthWidth, ' ');
  return block;
}

std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Months side by side, then their legends one after another, then a blank line.
void WriteRow(const std::vector<MonthBlock>& row, std::ostream& out) {
  for (size_t k = 0; k < row.front().lines.size(); ++k) {
    std::string line;
    for (size_t m = 0; m < row.size(); ++m) line += (m ? kGap : "") + row[m].lines[k];
    out << Trimmed(line) << '\n';
  }
  for (const MonthBlock& month : row) {
    for (const std::string& line : month.legend) out << line << '\n';
  }
}

}  // namespace

int RunCalendarView(const std::string& source, const std::string& code, const std::string& period,
                    const ViewOptions& options, std::ostream& out, std::ostream& err,
                    const SourceLoader& load) {
  int year = 0, month = 0;
  const bool year_shape = period.size() == 4 && AllDigits(period);
  const bool month_shape = period.size() == 7 && period[4] == '-' &&
                           AllDigits(period.substr(0, 4)) && AllDigits(period.substr(5));
  if (year_shape || month_shape) {
    year = std::stoi(period.substr(0, 4));
    if (month_shape) month = std::stoi(period.substr(5));
  }
  if (year < 1900 || (month_shape && (month < 1 || month > 12))) {
    err << "tallycal: \"" << period
        << "\" must be a year 1900 to 9999 (2024) or a month YYYY-MM (2024-05)\n";
    return kInputError;
  }
  const std::optional<SourceCalendar> cal = ReadNamedCalendar(source, code, err, load);
  if (!cal) return kInputError;

  if (month != 0) {
    WriteRow({Month(*cal, year, month, true, options.colour)}, out);
  } else {
    const size_t across = options.width >= 80 ? 3 : 1;
    const std::string heading = std::to_string(year);
    const size_t width = across * kMonthWidth + (across - 1) * 2 - 1;
    out << std::string((width - heading.size()) / 2, ' ') << heading << "\n\n";
    for (int m = 1; m <= 12; m += static_cast<int>(across)) {
      std::vector<MonthBlock> row;
      for (size_t k = 0; k < across; ++k) {
        row.push_back(Month(*cal, year, m + static_cast<int>(k), false, options.colour));
      }
      if (m > 1) out << '\n';
      WriteRow(row, out);
    }
  }
  out.flush();
  if (out) return 0;
  err << "tallycal: cannot write the output\n";
  return kWriteFailed;
}

}  // namespace tallycal::tool
