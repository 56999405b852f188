// The call subcommands on the command line, one for each operation of the table
// (dif, add, sub, the conversions and the conventions): their options and help,
// and the call of the one parsed.
#ifndef TALLYCAL_TOOLS_CMD_CALL_H
#define TALLYCAL_TOOLS_CMD_CALL_H

#include <CLI/CLI.hpp>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "call_command.h"
#include "cmd_conventions.h"

namespace tallycal::tool {

class CallCommands {
 public:
  // Adds a subcommand to `app` for each operation, which keeps pointers to the
  // options' values here.
  explicit CallCommands(CLI::App& app);
  CallCommands(const CallCommands&) = delete;
  CallCommands& operator=(const CallCommands&) = delete;

  // After parsing: the operation of the call subcommand parsed, if one was.
  std::optional<Operation> Parsed() const;

  // Runs the call subcommand parsed (Parsed() has one) and returns its exit code.
  int Run(std::istream& in, std::ostream& out, std::ostream& err);

 private:
  CallOptions call_;
  ConventionArgs convention_args_;
  std::vector<std::pair<CLI::App*, Operation>> calls_;
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CMD_CALL_H
