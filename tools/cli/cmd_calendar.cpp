#include "cmd_calendar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "calendar_commands.h"
#include "calendar_list_cmd.h"
#include "calendar_rules_cmd.h"
#include "calendar_view_cmd.h"
#include "help.h"
#include "holidays_cmd.h"
#include "shipped_calendars.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

constexpr const char* kSourceWarningsHelp =
    "Warnings, on stderr with file:line:column, leave a source valid: a holiday set no\n"
    "calendar uses, weekend = [], a rule whose from/to lie outside its set's years.\n";

constexpr const char* kBuildHelp =
    "A source whose calendars have make-up working days (make_up_days) is refused with 2,\n"
    "nothing written: a calendar file cannot hold them. The working-day commands take\n"
    "the source itself (-f SOURCE.toml).\n";

constexpr const char* kImportHelp =
    "RDATE, EXDATE and RECURRENCE-ID are compared as instants in the event's zone (a\n"
    "TZID is the file's VTIMEZONE, else the system's zone of that name); events with\n"
    "STATUS:CANCELLED give no day; EXRULE is applied; RANGE=THISANDFUTURE and two\n"
    "overrides of one occurrence are warnings. Refused with 2: a content line longer\n"
    "than 1 MiB unfolded, components nested more than 32 deep, more than 200000\n"
    "occurrences or days in all.\n";

constexpr const char* kHolidaysHelp =
    "One line per holiday: date, weekday and name (\"2022-12-27 Tue Christmas Day\n"
    "(observed)\"), no name for a day the source names not; the holidays are those\n"
    "calendar build keeps (none on the calendar's rest days). A calendar file holds\n"
    "no names, so the calendar comes from its source. Its make-up working days (worked\n"
    "days on its rest days) are listed among them, marked: \"2024-02-04 Sun [working day]\".\n";

constexpr const char* kViewHelp =
    "Weeks start on Monday (ISO 8601). A holiday is marked * after its day and a rest\n"
    "day (a weekday the calendar does not work) . after it; in colour a holiday is bold\n"
    "red and a rest day blue. Below each month (each row of months in a year) its\n"
    "holidays with their names, as `holidays` lists them. Colour by default (auto) when\n"
    "standard output is a terminal and NO_COLOR is unset or empty. A year is three\n"
    "months across when COLUMNS (else the terminal's width, else 80) is 80 or more,\n"
    "else one. A calendar file holds no names, so the calendar comes from its source.\n"
    "A make-up working day is no rest day, and is listed below as `holidays` lists it.\n";

// The columns a year may fill: COLUMNS when it is a number, else the terminal's.
int ViewWidth() {
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr && *columns != '\0') {
    char* end = nullptr;
    const long n = std::strtol(columns, &end, 10);
    if (*end == '\0' && n > 0) return n > 1000 ? 1000 : static_cast<int>(n);
  }
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

constexpr const char* kListHelp =
    "The shipped calendars are the sources in share/tallycal/calendars beside the bin\n"
    "folder of tallycal, or in the folder that TALLYCAL_CALENDARS names. Columns: code,\n"
    "name, the years of its holidays, the date its data was checked (as_of). Give a\n"
    "code to --shipped (-s) instead of --file, or take its holiday sets into a source\n"
    "of your own with shipped = [\"CODE\"].\n";

constexpr const char* kShippedHelp =
    "the shipped calendar of CODE (tallycal calendar list) instead of --file";

bool ViewColour(const std::string& mode) {
  if (mode != "auto") return mode == "always";
  const char* no_colour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) && (no_colour == nullptr || *no_colour == '\0');
}

// The source of a command that takes -f SOURCE or -s CODE (one of them).
std::string SourceOf(const std::string& file, const std::string& shipped, const char* command) {
  if (!shipped.empty()) return ShippedSourcePath(shipped);
  if (file.empty()) {
    throw InputError{std::string(command) + " needs -f SOURCE or -s CODE (a shipped calendar)"};
  }
  return file;
}

}  // namespace

CalendarCommands::CalendarCommands(CLI::App& app) {
  calendar_ = app.add_subcommand(
      "calendar", "build, show, check, expand, import, view or list calendar sources and files");
  calendar_->require_subcommand(1);
  calendar_->footer(kExitCodesHelp);
  build_ = calendar_->add_subcommand("build", "build a calendar file from TOML source");
  build_->footer(std::string(kSourceWarningsHelp) + kBuildHelp + kExitCodesHelp);
  build_->add_option("SOURCE", source_, "TOML source file")->required();
  build_
      ->add_option("-o,--output", output_,
                   "calendar file to write, - for standard output; a file that the build "
                   "reads is refused (exit 2)")
      ->required();
  show_ = calendar_->add_subcommand("show", "print a calendar file as TOML source");
  show_->add_option("FILE", file_, "calendar file")->required();
  show_->footer(kExitCodesHelp);
  check_ = calendar_->add_subcommand("check", "check a calendar file's constraints");
  check_->add_option("FILE", file_, "calendar file")->required();
  check_
      ->add_option("--rest-day-holidays", rest_day_holidays_,
                   "holidays on a calendar's non-working weekdays: refuse (a problem, the "
                   "default) or keep (a note, for files built with rest_day_holidays = \"keep\")")
      ->check(CLI::IsMember({"refuse", "keep"}));
  check_->footer(kExitCodesHelp);
  expand_ = calendar_->add_subcommand(
      "expand", "print a source with every holiday set, rule and join expanded to dates");
  expand_->add_option("SOURCE", source_, "TOML source file")->required();
  expand_->footer(std::string(kSourceWarningsHelp) + kExitCodesHelp);
  import_ = calendar_->add_subcommand(
      "import", "print a holiday set (TOML, for `include`) made from an iCalendar file");
  import_->add_option("FILE", ics_, "iCalendar file (.ics)")->required();
  import_->add_option("--set", set_name_, "name of the holiday set to write")->required();
  import_->add_option("--years", years_,
                      "A,B: expand repeating events over the years A to B (default: the years "
                      "the file's own events name)");
  import_->footer(std::string(kImportHelp) + kExitCodesHelp);
  view_ = calendar_->add_subcommand(
      "view", "show a month or a year of a calendar as weeks, its holidays and rest days marked");
  CLI::Option* view_file = view_->add_option("-f,--file", view_source_, "TOML calendar source");
  view_->add_option("-s,--shipped", view_shipped_, kShippedHelp)->excludes(view_file);
  view_->add_option("--calendar", view_code_,
                    "the calendar's code (needed when the source holds more than one)");
  view_->add_option("--color", view_colour_, "always, never or auto (the default: on a terminal)")
      ->check(CLI::IsMember({"always", "never", "auto"}));
  view_->add_option("PERIOD", view_period_, "YEAR (2024) or YYYY-MM (2024-05)")->required();
  view_->footer(std::string(kViewHelp) + kSourceWarningsHelp + kExitCodesHelp);
  list_ = calendar_->add_subcommand("list", "list the shipped calendars: code, name, years, as-of");
  list_->add_option("--format", list_format_, "text (the default) or json")
      ->check(CLI::IsMember({"text", "json"}));
  list_->footer(std::string(kListHelp) + kExitCodesHelp);
  holidays_ = app.add_subcommand(
      "holidays", "list a calendar's holidays in a year or from FROM to TO, with their names");
  CLI::Option* holidays_file =
      holidays_->add_option("-f,--file", holidays_source_, "TOML calendar source");
  holidays_->add_option("-s,--shipped", holidays_shipped_, kShippedHelp)->excludes(holidays_file);
  holidays_->add_option("--calendar", holidays_code_,
                        "the calendar's code (needed when the source holds more than one)");
  holidays_->add_option("RANGE", holidays_range_, "YEAR, or FROM TO (YYYY-MM-DD, both included)")
      ->required()
      ->expected(1, 2);
  holidays_->footer(std::string(kHolidaysHelp) + kSourceWarningsHelp + kExitCodesHelp);
}

std::optional<int> CalendarCommands::Run(std::ostream& out, std::ostream& err) const {
  if (build_->parsed()) return CalendarBuild(source_, output_, out, err);
  if (show_->parsed()) return CalendarShow(file_, out, err);
  if (check_->parsed()) {
    return CalendarCheck(file_, {.keep_rest_day_holidays = rest_day_holidays_ == "keep"}, out);
  }
  if (expand_->parsed()) return RunCalendarExpand(source_, out, err);
  if (import_->parsed()) return RunCalendarImport(ics_, set_name_, years_, out, err);
  if (list_->parsed()) return RunCalendarList(list_format_, out, err);
  if (view_->parsed()) {
    return RunCalendarView(SourceOf(view_source_, view_shipped_, "calendar view"), view_code_,
                           view_period_, {.colour = ViewColour(view_colour_), .width = ViewWidth()},
                           out, err);
  }
  if (holidays_->parsed()) {
    return RunHolidays(SourceOf(holidays_source_, holidays_shipped_, "holidays"), holidays_code_,
                       holidays_range_, out, err);
  }
  return std::nullopt;
}

}  // namespace tallycal::tool
