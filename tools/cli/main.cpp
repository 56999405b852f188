// tallycal: builds, prints and checks calendar files, converts dates and does
// working-day arithmetic through the library's exports. This file makes the
// command line of the families of subcommands (cmd_calendar, cmd_call), runs the
// one parsed and maps its errors to exit codes.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cmd_calendar.h"
#include "cmd_call.h"
#include "cmd_hours.h"
#include "conventions.h"
#include "help.h"
#include "nearest_name.h"
#include "stdout.h"
#include "tool_status.h"

#ifndef TALLYCAL_VERSION
#define TALLYCAL_VERSION "0"
#endif

namespace {

using namespace tallycal::tool;

int Main(int argc, char** argv) {
  CLI::App app{"tallycal: working-day calendars and date texts"};
  app.name("tallycal");
  app.set_version_flag("--version", "tallycal " TALLYCAL_VERSION);
  app.require_subcommand(1);
  app.footer(kExitCodesHelp);
  CalendarCommands calendar(app);
  CallCommands calls(app);
  HoursCommands hours(app);
  app.positionals_at_end(false);

  // A mistyped subcommand: the nearest one.
  if (argc > 1 && argv[1][0] != '-') {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    if (std::find(names.begin(), names.end(), argv[1]) == names.end()) {
      const std::string nearest = NearestName(argv[1], names);
      if (!nearest.empty()) {
        Warn(std::cerr,
             "no subcommand " + Quoted(argv[1]) + "; did you mean " + Quoted(nearest) + "?");
        Warn(std::cerr, "run tallycal --help for the usage");
        return kExitUsage;
      }
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return FinishStdout(app.exit(e));
    Warn(std::cerr, e.what());
    Warn(std::cerr, "run tallycal --help for the usage");
    return kExitUsage;
  }

  StdoutBuffer stdout_buffer;
  std::ostream out(&stdout_buffer);
  bool yes_or_no = false;  // is-workday and nth: every error exits 2
  auto dispatch = [&]() -> int {
    if (const std::optional<int> code = calendar.Run(out, std::cerr)) return *code;
    if (const std::optional<int> code = hours.Run(out, std::cerr)) return *code;
    if (const std::optional<Operation> operation = calls.Parsed()) {
      yes_or_no = AnswersYesOrNo(*operation);
      if (yes_or_no) StdoutBuffer::failure_code = kExitUsage;
      return calls.Run(std::cin, out, std::cerr);
    }
    return kExitUsage;
  };
  int code = kExitUsage;
  try {
    code = dispatch();
  } catch (const InputError& e) {
    Warn(std::cerr, e.message);
    code = kExitUsage;
  } catch (const CallError& e) {
    Warn(std::cerr, e.message);
    code = yes_or_no ? kExitUsage : kExitFailed;
  } catch (const std::bad_alloc&) {
    Warn(std::cerr, "out of memory");
    code = kExitUsage;
  }
  out.flush();  // a failed final write ends the process with kExitFailed
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);  // std::cin reads batch input through its own buffer
  return Main(argc, argv);
}
