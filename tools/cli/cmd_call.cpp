#include "cmd_call.h"

#include "conventions.h"
#include "help.h"
#include "tool_status.h"
#include "writers.h"

namespace tallycal::tool {

namespace {

constexpr const char* kBatchHelp =
    "Batch mode: give - in place of the arguments to read one request per line from\n"
    "standard input and write one result per line (an empty line for a bad request,\n"
    "with an error naming the line number on standard error). Fields are separated by\n"
    "a TAB when the line has one (a final TAB ends the last field), else by runs of\n"
    "blanks; a trailing CR is dropped.";

}  // namespace

CallCommands::CallCommands(CLI::App& app) {
  // The batch formats of the table: --format's values, its help, the batch help.
  std::vector<std::string> format_names;
  std::string batch_help = kBatchHelp;
  for (const BatchFormatRow& row : BatchFormats()) {
    format_names.emplace_back(row.name);
    if (*row.help != '\0') batch_help.append(" ").append(row.help);
  }
  batch_help += "\n";

  for (const OperationDescription& described : AllOperations()) {
    CLI::App* sub = app.add_subcommand(described.name, described.help);
    std::string fields;
    for (const char* f : described.fields) {
      std::string upper = f;
      for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
      fields += " " + upper;
    }
    sub->footer(ConventionHelp(described.operation) + batch_help + "Batch fields:" + fields +
                "\nExample: " + described.example + "\n\n" + kExitCodesHelp);
    sub->add_option("ARGS", call_.args, ("the arguments" + fields + ", or -").c_str())->required();
    if (described.needs_calendar) {
      CLI::Option* file =
          sub->add_option("-f,--file", call_.file,
                          "calendar file, or a calendar source (a name ending in .toml, compiled "
                          "as calendar build compiles it, make-up working days included) "
                          "(default: the file that the environment variable "
                          "TALLYCAL_FILE names, else the sample calendar installed with tallycal, "
                          "named by a warning)");
      sub->add_option("-s,--shipped", call_.shipped,
                      "the shipped calendar of CODE (tallycal calendar list), answered as its "
                      "source is with --file, instead of --file")
          ->excludes(file);
      sub->add_option("-c,--code", call_.code,
                      "calendar code, upper-cased and blank-padded to 8 characters (default: "
                      "the empty code, which selects the file's first calendar); a code the "
                      "file does not hold is refused, also in a file of one calendar");
      sub->add_flag("--force", call_.force,
                    "use a calendar file that the file checks refuse, as the library would");
    }
    if (described.operation == Operation::kDif) {
      sub->add_flag("--wrap", call_.flags.wrap,
                    "print the library's 16-bit count, wrapped, for a count outside "
                    "-32768..32767");
    }
    if (described.operation == Operation::kAdd || described.operation == Operation::kSub ||
        described.operation == Operation::kToSql || described.operation == Operation::kToArt) {
      sub->add_flag("--raw", call_.flags.raw,
                    "print the library's text for a day after 9999-12-31 or before "
                    "1900-01-01 (and take any 32-bit UNITS)");
    }
    sub->add_flag("-q,--quiet", call_.quiet,
                  "no warnings (dates after 2100-02-28, dates outside the calendar's holiday "
                  "years, the sample calendar in use)");
    sub->add_option("--format", call_.format, "batch output: " + BatchFormatNames())
        ->check(CLI::IsMember(format_names));
    AddConventionOptions(*sub, described, call_, convention_args_);
    calls_.emplace_back(sub, described.operation);
  }
}

std::optional<Operation> CallCommands::Parsed() const {
  for (const auto& [sub, operation] : calls_) {
    if (sub->parsed()) return operation;
  }
  return std::nullopt;
}

int CallCommands::Run(std::istream& in, std::ostream& out, std::ostream& err) {
  for (const auto& [sub, operation] : calls_) {
    if (sub->parsed()) {
      call_.operation = operation;
      FinishConventionOptions(*sub, convention_args_, call_);
      return RunCall(call_, in, out, err);
    }
  }
  return kExitUsage;
}

}  // namespace tallycal::tool
