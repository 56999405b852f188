// The `hours` subcommands on the command line: between, add, sub, is-open,
// next-open, next-close and sessions, their options and help.
#ifndef TALLYCAL_TOOLS_CMD_HOURS_H
#define TALLYCAL_TOOLS_CMD_HOURS_H

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hours_cmd.h"

namespace tallycal::tool {

class HoursCommands {
 public:
  explicit HoursCommands(CLI::App& app);
  HoursCommands(const HoursCommands&) = delete;
  HoursCommands& operator=(const HoursCommands&) = delete;

  // After parsing: runs the hours subcommand parsed; none when none was.
  std::optional<int> Run(std::ostream& out, std::ostream& err) const;

 private:
  HoursRequest request_;
  std::vector<std::string> arguments_;  // the operation's TIME, FROM, TO, DURATION, or -
  std::string delimiter_, columns_;     // --delimiter and --columns as given
  CLI::App* hours_ = nullptr;
  std::vector<std::pair<CLI::App*, std::string>> operations_;
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CMD_HOURS_H
