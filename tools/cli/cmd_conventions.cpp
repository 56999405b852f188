#include "cmd_conventions.h"

#include <algorithm>

#include "conventions.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

char OneByte(const std::string& text, const char* option) {
  if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n') {
    throw InputError{std::string(option) + " takes one character other than a quote or a line end"};
  }
  return text[0];
}

}  // namespace

void AddConventionOptions(CLI::App& sub, const OperationDescription& described, CallOptions& call,
                          ConventionArgs& args) {
  const Operation op = described.operation;
  if (op == Operation::kRoll || op == Operation::kAdd || op == Operation::kSub) {
    std::vector<std::string> names(RollConventions().begin(), RollConventions().end());
    sub.add_option("--convention", call.conventions.roll,
                   op == Operation::kRoll
                       ? "following (default), preceding, modified-following or modified-preceding"
                       : "roll DATE onto a working day by this convention first, then move")
        ->check(CLI::IsMember(names));
  }
  if (op == Operation::kDif || op == Operation::kList) {
    sub.add_flag("--inclusive", call.conventions.inclusive, "take TO too: [FROM, TO]");
  }
  sub.add_option("--delimiter", args.delimiter,
                 "batch input is CSV (RFC 4180) with this delimiter, for example , or ;");
  sub.add_flag("--header", call.csv.header,
               "CSV: the first line names the columns; written back with the result column");
  sub.add_option("--columns", args.columns,
                 std::string("CSV: the request's columns by name or 1-based position, comma-"
                             "separated (default: the first ones)") +
                     (described.needs_calendar ? "; one more names the calendar code column" : ""));
  sub.add_option("--result-name", call.csv.result_name,
                 "CSV: the header of the result column (default: result)");
  sub.add_option("--comment", args.comment, "CSV: lines starting with this character pass through");
  sub.add_option("--empty", args.empty,
                 "CSV: a request field that is empty gives an empty result (blank, the "
                 "default) or is an error (error)")
      ->check(CLI::IsMember({"blank", "error"}));
  sub.add_flag("--trim", call.csv.trim,
               "CSV: blanks and TABs around a field's value are not part of it");
}

void FinishConventionOptions(const CLI::App& sub, const ConventionArgs& args, CallOptions& call) {
  const bool batch = call.args.size() == 1 && call.args[0] == "-";
  if (sub.count("--format") > 0 && !batch) {
    throw InputError{"--format applies to batch mode only: give - in place of the arguments"};
  }
  const bool csv_option = sub.count("--header") > 0 || sub.count("--columns") > 0 ||
                          sub.count("--result-name") > 0 || sub.count("--comment") > 0 ||
                          sub.count("--empty") > 0 || sub.count("--trim") > 0;
  if (sub.count("--delimiter") == 0) {
    if (csv_option) {
      throw InputError{
          "--header, --columns, --result-name, --comment, --empty and --trim need --delimiter"};
    }
    return;
  }
  if (!batch)
    throw InputError{
        "--delimiter applies to batch mode only: give - in place of the "
        "arguments"};
  call.csv.delimiter = OneByte(args.delimiter, "--delimiter");
  if (sub.count("--comment") > 0) call.csv.comment = OneByte(args.comment, "--comment");
  call.csv.empty_error = args.empty == "error";
  call.csv.columns.clear();
  if (!args.columns.empty()) {
    size_t start = 0;
    while (true) {
      const size_t comma = args.columns.find(',', start);
      call.csv.columns.push_back(args.columns.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const size_t fields = DescriptionOf(call.operation).fields.size();
  if (call.csv.columns.size() == fields + 1 && DescriptionOf(call.operation).needs_calendar &&
      sub.count("--code") > 0) {
    throw InputError{"--columns names a calendar code column: --code cannot be given too"};
  }
}

}  // namespace tallycal::tool
