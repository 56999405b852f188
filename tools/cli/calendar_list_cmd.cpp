#include "calendar_list_cmd.h"

#include <algorithm>
#include <vector>

#include "calendar_rules_cmd.h"
#include "engine/date_text.h"
#include "quoting.h"
#include "shipped_calendars.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

struct Listed {
  std::string code, name, years, as_of;
  int first_year = 0, last_year = 0;  // 0: no holidays
};

// The calendar of the shipped source `code`: the one of that code, else its first.
bool ReadShipped(const std::string& folder, const std::string& code, Listed& listed,
                 std::ostream& err) {
  const std::string path = folder + "/" + code + ".toml";
  const SourceFile file = LoadSourceFile(path);
  if (!file.found) {
    Warn(err, "cannot read " + path + ": " + file.error);
    return false;
  }
  SourceResult read = ReadCalendarSource(file.text, path, LoadSourceFile, LoadShippedCalendar);
  for (const SourceError& e : read.errors) Warn(err, FormatError(e));
  if (!read.errors.empty()) return false;
  LeaveOutRestDayHolidays(read.calendars);
  const SourceCalendar* cal = read.calendars.empty() ? nullptr : &read.calendars.front();
  for (const SourceCalendar& c : read.calendars) {
    if (c.code == code) cal = &c;
  }
  listed.code = code;
  listed.as_of = read.about.as_of;
  if (cal == nullptr) return true;
  listed.name = cal->name;
  if (!cal->holidays.empty()) {
    listed.first_year = std::stoi(engine::UnitsToSql(cal->holidays.front()).substr(0, 4));
    listed.last_year = std::stoi(engine::UnitsToSql(cal->holidays.back()).substr(0, 4));
    listed.years = std::to_string(listed.first_year) + "-" + std::to_string(listed.last_year);
  }
  return true;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

}  // namespace

int RunCalendarList(const std::string& format, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::string folder = ShippedFolder(why);
  if (folder.empty()) throw InputError{why};
  const std::vector<std::string> codes = ShippedCodes(folder, why);
  if (!why.empty()) throw InputError{why};
  std::vector<Listed> calendars;
  bool failed = false;
  for (const std::string& code : codes) {
    Listed listed;
    if (ReadShipped(folder, code, listed, err)) {
      calendars.push_back(std::move(listed));
    } else {
      failed = true;
    }
  }
  if (format == "json") {
    std::string text = "[";
    for (size_t i = 0; i < calendars.size(); ++i) {
      const Listed& c = calendars[i];
      auto year = [](int y) { return y == 0 ? std::string("null") : std::to_string(y); };
      text += std::string(i ? ",\n " : "") + "{\"code\": " + JsonString(c.code) +
              ", \"name\": " + (c.name.empty() ? "null" : JsonString(c.name)) +
              ", \"first_year\": " + year(c.first_year) + ", \"last_year\": " + year(c.last_year) +
              ", \"as_of\": " + (c.as_of.empty() ? "null" : JsonString(c.as_of)) + "}";
    }
    out << text << "]\n";
  } else {
    size_t code_width = 0, name_width = 0, years_width = 1;
    for (const Listed& c : calendars) {
      code_width = std::max(code_width, c.code.size());
      name_width = std::max(name_width, OrDash(c.name).size());
      years_width = std::max(years_width, c.years.size());
    }
    for (const Listed& c : calendars) {
      out << Padded(c.code, code_width) << "  " << Padded(OrDash(c.name), name_width) << "  "
          << Padded(OrDash(c.years), years_width) << "  " << OrDash(c.as_of) << '\n';
    }
  }
  out.flush();
  if (!out) {
    err << "tallycal: cannot write the output\n";
    return kExitFailed;
  }
  return failed ? kExitUsage : kExitOk;
}

}  // namespace tallycal::tool
