// The calendar subcommands on the command line (calendar build, show, check,
// expand, import, view and list, and holidays): their options and help, and the call of the
// one parsed.
#ifndef TALLYCAL_TOOLS_CMD_CALENDAR_H
#define TALLYCAL_TOOLS_CMD_CALENDAR_H

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tallycal::tool {

class CalendarCommands {
 public:
  // Adds `calendar` and its subcommands to `app`, which keeps pointers to the
  // options' values here.
  explicit CalendarCommands(CLI::App& app);
  CalendarCommands(const CalendarCommands&) = delete;
  CalendarCommands& operator=(const CalendarCommands&) = delete;

  // After parsing: runs the calendar subcommand parsed and returns its exit code;
  // none when no calendar subcommand was parsed.
  std::optional<int> Run(std::ostream& out, std::ostream& err) const;

 private:
  std::string source_, output_, file_;
  std::string rest_day_holidays_ = "refuse";
  std::string ics_, set_name_, years_;
  std::string holidays_source_, holidays_shipped_, holidays_code_;
  std::vector<std::string> holidays_range_;
  std::string view_source_, view_shipped_, view_code_, view_period_;
  std::string list_format_ = "text";
  std::string view_colour_ = "auto";
  CLI::App* calendar_ = nullptr;
  CLI::App* build_ = nullptr;
  CLI::App* show_ = nullptr;
  CLI::App* check_ = nullptr;
  CLI::App* expand_ = nullptr;
  CLI::App* import_ = nullptr;
  CLI::App* view_ = nullptr;
  CLI::App* list_ = nullptr;
  CLI::App* holidays_ = nullptr;
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CMD_CALENDAR_H
