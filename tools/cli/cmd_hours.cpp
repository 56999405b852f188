#include "cmd_hours.h"

#include <ctime>
#include <iostream>

#include "calendar_rules_cmd.h"
#include "help.h"
#include "shipped_calendars.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

constexpr const char* kHoursHelp =
    "\nWorking hours of a calendar source's calendar (timezone, hours, hours_on,\n"
    "hours_until, special_hours; see tallycal-source(5)), of --file or of the shipped\n"
    "calendar of -s CODE. TIME is RFC 3339 with Z or an offset\n"
    "(2026-03-27T16:00:00+01:00), a local time of the calendar's zone without one\n"
    "(2026-03-27T16:00), or now; times are written in the calendar's zone with their\n"
    "offset (--utc: in UTC with Z). DURATION is H:MM[:SS], 4h30m or PT4H30M, with a\n"
    "sign; written as H:MM:SS (--seconds: seconds). Exit: 0, 1 when there is no\n"
    "answer within the hours (is-open: 1 for no), 2 for a usage or input error.\n"
    "Batch mode: give - in place of the arguments to read one request per line from\n"
    "standard input (fields split at a TAB, else at blanks) and write one result per\n"
    "line: an empty line for a bad request, with an error naming the line number on\n"
    "standard error (exit: the highest of the bad lines', else 0); sessions on one\n"
    "line as OPEN/CLOSE pairs separated by blanks. With --delimiter the input is CSV\n"
    "and each record is written back with the result as its last column.\n";

}  // namespace

HoursCommands::HoursCommands(CLI::App& app) {
  hours_ = app.add_subcommand("hours",
                              "working time, deadlines and openings of a calendar with "
                              "working hours");
  hours_->require_subcommand(1);
  hours_->footer(kHoursHelp);
  struct Op {
    const char* name;
    const char* what;
    std::vector<const char*> arguments;
  };
  const Op ops[] = {
      {"between", "the working time from FROM to TO", {"FROM", "TO"}},
      {"add", "the instant DURATION of working time after TIME", {"TIME", "DURATION"}},
      {"sub", "the instant DURATION of working time before TIME", {"TIME", "DURATION"}},
      {"is-open", "yes (exit 0) or no (exit 1): is the calendar open at TIME", {"TIME"}},
      {"next-open", "the first opening after TIME", {"TIME"}},
      {"next-close", "the first closing after TIME", {"TIME"}},
      {"sessions",
       "the sessions (open and close) of the days from FROM to TO (YYYY-MM-DD, or today)",
       {"FROM", "TO"}},
  };
  for (const Op& op : ops) {
    CLI::App* sub = hours_->add_subcommand(op.name, op.what);
    CLI::Option* file = sub->add_option("-f,--file", request_.source, "TOML calendar source");
    sub->add_option("-s,--shipped", request_.shipped,
                    "the shipped calendar of CODE (tallycal calendar list), instead of --file")
        ->excludes(file);
    sub->add_option("--calendar", request_.code,
                    "the calendar's code (needed when the source has more than one)");
    std::string names;
    for (const char* a : op.arguments) names += std::string(names.empty() ? "" : " ") + a;
    sub->add_option("ARGS", arguments_, names + ", or - for batch mode")->required();
    sub->add_option("--delimiter", delimiter_,
                    "batch input is CSV (RFC 4180) with this delimiter, for example , or ;");
    sub->add_flag("--header", request_.csv.header,
                  "CSV: the first line names the columns; written back with the result column");
    sub->add_option("--columns", columns_,
                    "CSV: the request's columns by name or 1-based position, comma-separated "
                    "(default: the first ones)");
    sub->add_option("--result-name", request_.csv.result_name,
                    "CSV: the header of the result column (default: result)");
    sub->add_flag("--trim", request_.csv.trim,
                  "CSV: blanks and TABs around a field's value are not part of it");
    if (std::string(op.name) != "between" && std::string(op.name) != "is-open") {
      sub->add_flag("--utc", request_.utc, "write times in UTC with Z");
    }
    if (std::string(op.name) == "between") {
      sub->add_flag("--seconds", request_.seconds, "write the working time in seconds");
    }
    if (std::string(op.name) == "add") {
      sub->add_flag("--roll", request_.roll,
                    "start the clock at the next opening when TIME is closed");
    }
    if (std::string(op.name) == "sessions") {
      sub->add_flag("--inclusive", request_.inclusive, "take TO too");
    }
    sub->footer(std::string(kHoursHelp) + kExitCodesHelp);
    operations_.push_back({sub, op.name});
  }
}

std::optional<int> HoursCommands::Run(std::ostream& out, std::ostream& err) const {
  for (const auto& [sub, name] : operations_) {
    if (!sub->parsed()) continue;
    HoursRequest request = request_;
    request.operation = name;
    request.arguments = arguments_;
    auto usage = [&](const std::string& message) {
      err << "tallycal: " << message << "\n";
      return 2;
    };
    if (request.source.empty() && request.shipped.empty()) {
      return usage("hours " + name + " needs --file SOURCE or --shipped CODE");
    }
    const bool csv_option = sub->count("--header") > 0 || sub->count("--columns") > 0 ||
                            sub->count("--result-name") > 0 || sub->count("--trim") > 0;
    if (sub->count("--delimiter") == 0 && csv_option) {
      return usage("--header, --columns, --result-name and --trim need --delimiter");
    }
    if (sub->count("--delimiter") > 0) {
      if (delimiter_.size() != 1 || delimiter_[0] == '"' || delimiter_[0] == '\r' ||
          delimiter_[0] == '\n') {
        return usage("--delimiter takes one character other than a quote or a line end");
      }
      request.csv.delimiter = delimiter_[0];
    }
    for (size_t start = 0; !columns_.empty();) {
      const size_t comma = columns_.find(',', start);
      request.csv.columns.push_back(columns_.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (!request.shipped.empty()) {
      try {
        request.source = ShippedSourcePath(request.shipped);
      } catch (const InputError& e) {
        return usage(e.message);
      }
    }
    return RunHours(request, std::cin, out, err, LoadSourceFile, LoadShippedCalendar,
                    [] { return static_cast<hours::Instant>(std::time(nullptr)); });
  }
  return std::nullopt;
}

}  // namespace tallycal::tool
