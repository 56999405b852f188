// The command-line options of the conventions and of CSV batch input, kept apart
// from the rest of the command line: --convention, --inclusive, --delimiter,
// --header, --columns, --result-name, --comment, --empty, --trim.
#ifndef TALLYCAL_TOOLS_CMD_CONVENTIONS_H
#define TALLYCAL_TOOLS_CMD_CONVENTIONS_H

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "call_command.h"

namespace tallycal::tool {

// The options' texts as given, turned into CallOptions by FinishConventionOptions.
struct ConventionArgs {
  std::string delimiter;
  std::string comment;
  std::string columns;
  std::string empty;
};

void AddConventionOptions(CLI::App& sub, const OperationDescription& described, CallOptions& call,
                          ConventionArgs& args);

// Fills `call` from `args` after parsing; throws InputError for options that do not
// go together (CSV options without --delimiter or without -, a code column with
// --code, --format json without -).
void FinishConventionOptions(const CLI::App& sub, const ConventionArgs& args, CallOptions& call);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CMD_CONVENTIONS_H
