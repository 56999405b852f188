#include "cmd_hours.h"

#include <ctime>

#include "calendar_rules_cmd.h"
#include "help.h"
#include "shipped_calendars.h"

namespace tallycal::tool {

namespace {

constexpr const char* kHoursHelp =
    "\nWorking hours of a calendar source's calendar (timezone, hours, hours_on,\n"
    "special_hours; see tallycal-source(5)). TIME is RFC 3339 with Z or an offset\n"
    "(2026-03-27T16:00:00+01:00), a local time of the calendar's zone without one\n"
    "(2026-03-27T16:00), or now; times are written in the calendar's zone with their\n"
    "offset (--utc: in UTC with Z). DURATION is H:MM[:SS], 4h30m or PT4H30M, with a\n"
    "sign; written as H:MM:SS (--seconds: seconds). Exit: 0, 1 when there is no\n"
    "answer within the hours (is-open: 1 for no), 2 for a usage or input error.\n";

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
       "the sessions (open and close) of the days from FROM to TO (YYYY-MM-DD)",
       {"FROM", "TO"}},
  };
  for (const Op& op : ops) {
    CLI::App* sub = hours_->add_subcommand(op.name, op.what);
    sub->add_option("-f,--file", request_.source, "TOML calendar source")->required();
    sub->add_option("--calendar", request_.code,
                    "the calendar's code (needed when the source has more than one)");
    for (size_t i = 0; i < op.arguments.size(); ++i) {
      sub->add_option(op.arguments[i], arguments_[i], "")->required();
    }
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
    request.arguments.assign(arguments_.begin(), arguments_.end());
    return RunHours(request, out, err, LoadSourceFile, LoadShippedCalendar,
                    [] { return static_cast<hours::Instant>(std::time(nullptr)); });
  }
  return std::nullopt;
}

}  // namespace tallycal::tool
