// tallycal: builds, prints and checks calendar files, converts dates and does
// working-day arithmetic through the library's exports. This file wires the
// command line to the subcommands and maps their errors to exit codes.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "calendar_rules_cmd.h"
#include "commands.h"
#include "convention_options.h"
#include "conventions.h"
#include "requests.h"
#include "tool_status.h"
#include "writers.h"

#ifndef TALLYCAL_VERSION
#define TALLYCAL_VERSION "0"
#endif

namespace {

using namespace tallycal::tool;

// Standard output through stdio, every write checked: a reader that went away
// (broken pipe) ends the process quietly with success; any other failure (a full
// disk, a closed descriptor) ends it with one message and kExitFailed, as output
// that is lost is no success.
class StdoutBuffer : public std::streambuf {
 public:
  // The exit code of a failed write: kExitFailed, or kExitUsage for is-workday and
  // nth, whose 1 means "no".
  static inline int failure_code = kExitFailed;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Write(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      Write(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (std::fflush(stdout) != 0) Fail();
    return 0;
  }

 private:
  static void Write(const char* s, size_t n) {
    if (std::fwrite(s, 1, n, stdout) != n) Fail();
  }
  [[noreturn]] static void Fail() {
    if (errno == EPIPE) _exit(kExitOk);
    Warn(std::cerr, std::string("cannot write standard output: ") + std::strerror(errno));
    _exit(failure_code);
  }
};

// The help and version texts, written by CLI11 to std::cout, checked the same way.
int FinishStdout(int code) {
  std::cout.flush();
  if (std::cout.bad() && errno != EPIPE) {
    Warn(std::cerr, std::string("cannot write standard output: ") + std::strerror(errno));
    return kExitFailed;
  }
  return code;
}

constexpr const char* kExitCodesHelp =
    "Exit codes: 0 success; 1 a calendar file refused by the checks or not loaded, an\n"
    "unknown code, an export that returned 0, a result that is not a date, a count\n"
    "outside 16 bits, problems found by show or check, output that could not be\n"
    "written; 2 input rejected before any call (usage, a bad DATE, COUNT or UNITS, a\n"
    "missing, unreadable, non-regular or oversized file, a malformed source). In batch\n"
    "mode, the highest code of any line. A broken pipe ends quietly with 0.\n"
    "is-workday and nth answer by their code: 0 yes (found), 1 no (none), 2 any error.\n";

constexpr const char* kSourceWarningsHelp =
    "Warnings, on stderr with file:line:column, leave a source valid: a holiday set no\n"
    "calendar uses, weekend = [], a rule whose from/to lie outside its set's years.\n";

constexpr const char* kImportHelp =
    "RDATE, EXDATE and RECURRENCE-ID are compared as instants in the event's zone (a\n"
    "TZID is the file's VTIMEZONE, else the system's zone of that name); events with\n"
    "STATUS:CANCELLED give no day; EXRULE is applied; RANGE=THISANDFUTURE and two\n"
    "overrides of one occurrence are warnings. Refused with 2: a content line longer\n"
    "than 1 MiB unfolded, components nested more than 32 deep, more than 200000\n"
    "occurrences or days in all.\n";

constexpr const char* kBatchHelp =
    "Batch mode: give - in place of the arguments to read one request per line from\n"
    "standard input and write one result per line (an empty line for a bad request,\n"
    "with an error naming the line number on standard error). Fields are separated by\n"
    "a TAB when the line has one (a final TAB ends the last field), else by runs of\n"
    "blanks; a trailing CR is dropped.";

int Main(int argc, char** argv) {
  CLI::App app{"tallycal: working-day calendars and date texts"};
  app.name("tallycal");
  app.set_version_flag("--version", "tallycal " TALLYCAL_VERSION);
  app.require_subcommand(1);
  app.footer(kExitCodesHelp);

  std::string source, output, file;
  CLI::App* calendar = app.add_subcommand(
      "calendar", "build, show, check, expand or import calendar sources and files");
  calendar->require_subcommand(1);
  calendar->footer(kExitCodesHelp);
  CLI::App* build = calendar->add_subcommand("build", "build a calendar file from TOML source");
  build->footer(std::string(kSourceWarningsHelp) + kExitCodesHelp);
  build->add_option("SOURCE", source, "TOML source file")->required();
  build
      ->add_option("-o,--output", output,
                   "calendar file to write, - for standard output; a file that the build "
                   "reads is refused (exit 2)")
      ->required();
  CLI::App* show = calendar->add_subcommand("show", "print a calendar file as TOML source");
  show->add_option("FILE", file, "calendar file")->required();
  show->footer(kExitCodesHelp);
  CLI::App* check = calendar->add_subcommand("check", "check a calendar file's constraints");
  check->add_option("FILE", file, "calendar file")->required();
  std::string rest_day_holidays = "refuse";
  check
      ->add_option("--rest-day-holidays", rest_day_holidays,
                   "holidays on a calendar's non-working weekdays: refuse (a problem, the "
                   "default) or keep (a note, for files built with rest_day_holidays = \"keep\")")
      ->check(CLI::IsMember({"refuse", "keep"}));
  check->footer(kExitCodesHelp);
  CLI::App* expand = calendar->add_subcommand(
      "expand", "print a source with every holiday set, rule and join expanded to dates");
  expand->add_option("SOURCE", source, "TOML source file")->required();
  expand->footer(std::string(kSourceWarningsHelp) + kExitCodesHelp);
  std::string ics, set_name, years;
  CLI::App* import = calendar->add_subcommand(
      "import", "print a holiday set (TOML, for `include`) made from an iCalendar file");
  import->add_option("FILE", ics, "iCalendar file (.ics)")->required();
  import->add_option("--set", set_name, "name of the holiday set to write")->required();
  import->add_option("--years", years,
                     "A,B: expand repeating events over the years A to B (default: the years "
                     "the file's own events name)");
  import->footer(std::string(kImportHelp) + kExitCodesHelp);

  // The batch formats of the table: --format's values, its help, the batch help.
  std::vector<std::string> format_names;
  std::string batch_help = kBatchHelp;
  for (const BatchFormatRow& row : BatchFormats()) {
    format_names.emplace_back(row.name);
    if (*row.help != '\0') batch_help.append(" ").append(row.help);
  }
  batch_help += "\n";

  CallOptions call;
  ConventionArgs convention_args;
  std::vector<std::pair<CLI::App*, Operation>> calls;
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
    sub->add_option("ARGS", call.args, ("the arguments" + fields + ", or -").c_str())->required();
    if (described.needs_calendar) {
      sub->add_option("-f,--file", call.file,
                      "calendar file (default: the file that the environment variable "
                      "TALLYCAL_FILE names, else the sample calendar installed with tallycal, "
                      "named by a warning)");
      sub->add_option("-c,--code", call.code,
                      "calendar code, upper-cased and blank-padded to 8 characters (default: "
                      "the empty code, which selects the file's first calendar); a code the "
                      "file does not hold is refused, also in a file of one calendar");
      sub->add_flag("--force", call.force,
                    "use a calendar file that the file checks refuse, as the library would");
    }
    if (described.operation == Operation::kDif) {
      sub->add_flag("--wrap", call.flags.wrap,
                    "print the library's 16-bit count, wrapped, for a count outside "
                    "-32768..32767");
    }
    if (described.operation == Operation::kAdd || described.operation == Operation::kSub ||
        described.operation == Operation::kToSql || described.operation == Operation::kToArt) {
      sub->add_flag("--raw", call.flags.raw,
                    "print the library's text for a day after 9999-12-31 or before "
                    "1900-01-01 (and take any 32-bit UNITS)");
    }
    sub->add_flag("-q,--quiet", call.quiet,
                  "no warnings (dates after 2100-02-28, dates outside the calendar's holiday "
                  "years, the sample calendar in use)");
    sub->add_option("--format", call.format, "batch output: " + BatchFormatNames())
        ->check(CLI::IsMember(format_names));
    AddConventionOptions(*sub, described, call, convention_args);
    calls.emplace_back(sub, described.operation);
  }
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
    if (build->parsed()) return CalendarBuild(source, output, out, std::cerr);
    if (show->parsed()) return CalendarShow(file, out, std::cerr);
    if (check->parsed()) {
      return CalendarCheck(file, {.keep_rest_day_holidays = rest_day_holidays == "keep"}, out);
    }
    if (expand->parsed()) return RunCalendarExpand(source, out, std::cerr);
    if (import->parsed()) return RunCalendarImport(ics, set_name, years, out, std::cerr);
    for (const auto& [sub, operation] : calls) {
      if (sub->parsed()) {
        call.operation = operation;
        yes_or_no = AnswersYesOrNo(operation);
        if (yes_or_no) StdoutBuffer::failure_code = kExitUsage;
        FinishConventionOptions(*sub, convention_args, call);
        return RunCall(call, std::cin, out, std::cerr);
      }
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
