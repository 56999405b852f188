// Hostile input costs what its size allows: each row makes one input in its own
// folder, then runs the built tallycal on it under an address-space limit
// (ulimit -v) and a timeout, comparing the output, the exit code and the folder's
// files afterwards (no output file, no temporary file left behind).
//
// A row is { name, the shell commands that make the input, the tallycal command
// line ($T is the tool), shell commands that look at the result, the tool's exit
// code, the output, the error, the files }, appended to kCases; its name becomes
// the test's. The limits apply to the tallycal command line alone.
#include <ostream>
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

// The address-space limit in KiB, 0 for none: a sanitizer's runtime reserves far
// more address space than any limit that would show a fault, so the CMake file
// sets 0 there and the timeout alone bounds the run.
#ifndef TALLYCAL_BOUNDS_ADDRESS_KIB
#define TALLYCAL_BOUNDS_ADDRESS_KIB 262144
#endif
#ifndef TALLYCAL_BOUNDS_SECONDS
#define TALLYCAL_BOUNDS_SECONDS 10
#endif

struct BoundCase {
  std::string name;     // the test's name: letters, digits and _
  std::string make;     // shell commands that make the input
  std::string run;      // the tallycal command line, run under the limits
  std::string after{};  // shell commands run after it, whose output follows the tool's
  int exit_code = 2;    // the tool's
  std::string out{};
  std::string err{};
  std::string files{};  // the folder's entries afterwards, as CliCase::files
};

// Names the row in the test's listing (instead of its bytes).
void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.name;
}

void RunBoundCase(const BoundCase& c) {
  const std::string limit = TALLYCAL_BOUNDS_ADDRESS_KIB == 0
                                ? std::string()
                                : "ulimit -v " + std::to_string(TALLYCAL_BOUNDS_ADDRESS_KIB) + "; ";
  // The subshell's exit code is the tool's, or 137 when the timeout killed it.
  tallycal::testing::RunCliCase({.script = c.make + "\n(" + limit + "exec timeout -s KILL " +
                                           std::to_string(TALLYCAL_BOUNDS_SECONDS) + " " + c.run +
                                           ")\nstatus=$?\n" + c.after + "\nexit $status",
                                 .exit_code = c.exit_code,
                                 .out = c.out,
                                 .err = c.err,
                                 .files = c.files});
}

// `N` lines of `line` into `file`.
std::string Lines(int n, const std::string& line, const std::string& file) {
  return "awk 'BEGIN { for (i = 0; i < " + std::to_string(n) + "; i++) print \"" + line +
         "\" }' >> " + file;
}

const std::string kCalendar =
    "printf '[[calendar]]\\ncode = \"A\"\\nworkdays = [\"Mon\", "
    "\"Tue\", \"Wed\", \"Thu\", \"Fri\", \"Sat\", \"Sun\"]\\n'";

// A set of 336 days a year (every day 1..28 of each month) over 2020..2029.
const std::string kDailySet =
    "printf '[holidays.a]\\nyears = [2020, 2029]\\nrules = [\\n' > "
    "s.toml && awk 'BEGIN { for (m = 1; m <= 12; m++) for (d = 1; d "
    "<= 28; d++) printf \"{ month = %d, day = %d },\\n\", m, d }' >> "
    "s.toml && echo ']' >> s.toml";

std::string ValuesError(const std::string& place) {
  return "tallycal: " + place +
         ": more than 500000 values in the source and the files it includes\n";
}

// The include chain chain/base.toml -> c0.toml -> ... as far as the bound lets it
// be read.
std::string DeepIncludeError() {
  std::string chain = "chain/base.toml";
  for (int i = 0; i <= 16; ++i) chain += " -> chain/c" + std::to_string(i) + ".toml";
  return "tallycal: chain/c15.toml:1:12: includes nested more than 16 deep: " + chain + "\n";
}

const std::vector<BoundCase> kCases = {
    {.name = "IncludeChain10000",  // a chain of 10,000 includes
     .make = "mkdir chain && cd chain && awk 'BEGIN { for (i = 0; i < 10000; i++) { f = \"c\" "
             "i \".toml\"; printf \"include = [\\\"c%d.toml\\\"]\\n\", i + 1 > f; close(f) } }' "
             "&& echo 'include = [\"c0.toml\"]' > base.toml && " +
             kCalendar + " >> base.toml && cd ..",
     .run = "$T calendar build chain/base.toml -o out.cal",
     .err = DeepIncludeError(),
     .files = "chain/\n"},
    {.name = "Rules200000",  // 200,000 identical rules (2.4 MB)
     .make = "printf '[holidays.a]\\nyears = [1900, 2099]\\nrules = [\\n' > r.toml && " +
             Lines(200000, "{easter=0},", "r.toml") + " && echo ']' >> r.toml && " + kCalendar +
             " >> r.toml && echo 'use = [\"a\"]' >> r.toml",
     .run = "$T calendar build r.toml -o out.cal",
     .err = ValuesError("r.toml:166668:8"),
     .files = "r.toml\n"},
    {.name = "Rules1000000",  // 1,000,000 identical rules
     .make = "printf '[holidays.a]\\nyears = [1900, 2099]\\nrules = [\\n' > r.toml && " +
             Lines(1000000, "{easter=0},", "r.toml") + " && echo ']' >> r.toml",
     .run = "$T calendar expand r.toml",
     .err = ValuesError("r.toml:166668:8"),
     .files = "r.toml\n"},
    // Within the values, but each of 10,000 rules makes a day in each of 200 years.
    {.name = "RuleDays",  // rules over too many years
     .make = "printf '[holidays.a]\\nyears = [1900, 2099]\\nrules = [\\n' > r.toml && " +
             Lines(10000, "{easter=0},", "r.toml") + " && echo ']' >> r.toml",
     .run = "$T calendar build r.toml -o out.cal",
     .err = "tallycal: r.toml:3:9: the rules make more than 1000000 days (each rule counted "
            "once for each of the set's years it applies in)\n"
            "tallycal: r.toml: no [[calendar]] table\n",
     .files = "r.toml\n"},
    {.name = "InlineTables",  // 12 MB of empty inline tables
     .make = "echo 'x = [' > t.toml && " +
             Lines(400000, "{},{},{},{},{},{},{},{},{},{},", "t.toml") + " && echo ']' >> t.toml",
     .run = "$T calendar build t.toml -o out.cal",
     .err = ValuesError("t.toml:25001:28"),
     .files = "t.toml\n"},
    // One set of 3,360 days, named 100,000 times by a calendar, then joined
    // 100,000 times by another: each is taken once.
    {.name = "SetUsed100000Times",  // a set used 100,000 times
     .make = kDailySet + " && " + kCalendar + " >> s.toml && echo 'use = [' >> s.toml && " +
             Lines(10000,
                   "\\\"a\\\", \\\"a\\\", \\\"a\\\", \\\"a\\\", \\\"a\\\", \\\"a\\\", "
                   "\\\"a\\\", \\\"a\\\", \\\"a\\\", \\\"a\\\",",
                   "s.toml") +
             " && echo ']' >> s.toml",
     .run = "$T calendar build s.toml -o out.cal",
     .after = "stat -c %s out.cal",
     .exit_code = 0,
     .out = "13616\n",
     .files = "out.cal\ns.toml\n"},
    {.name = "CalendarJoined100000Times",  // a calendar joined 100,000 times
     .make = kDailySet + " && " + kCalendar +
             " >> s.toml && echo 'use = [\"a\"]' >> s.toml && printf "
             "'[[calendar]]\\ncode = \"B\"\\njoin = [\\n' >> s.toml && " +
             Lines(10000,
                   "\\\"A\\\", \\\"A\\\", \\\"A\\\", \\\"A\\\", \\\"A\\\", \\\"A\\\", \\\"A\\\", "
                   "\\\"A\\\", \\\"A\\\", \\\"A\\\",",
                   "s.toml") +
             " && echo ']' >> s.toml",
     .run = "$T calendar build s.toml -o out.cal",
     .after = "stat -c %s out.cal",
     .exit_code = 0,
     .out = "27056\n",
     .files = "out.cal\ns.toml\n"},
    // A file included 100,000 times is read once.
    {.name = "FileIncluded100000Times",  // a file included 100,000 times
     .make = kDailySet + " && echo 'include = [' > i.toml && " +
             Lines(100000, "\\\"s.toml\\\",", "i.toml") + " && echo ']' >> i.toml && " + kCalendar +
             " >> i.toml && echo 'use = [\"a\"]' >> i.toml",
     .run = "$T calendar build i.toml -o out.cal",
     .after = "stat -c %s out.cal",
     .exit_code = 0,
     .out = "13616\n",
     .files = "i.toml\nout.cal\ns.toml\n"},
    {.name = "CsvRecordOfCommas",  // one 10 MB CSV record of commas
     .make = "head -c 10000000 /dev/zero | tr '\\0' , > c.csv && echo >> c.csv",
     .run = "$T dif -f \"$(dirname \"$T\")/sample.cal\" - --delimiter , < c.csv",
     .out = ",\n",
     .err = "tallycal: line 1: record longer than 4096 bytes\n",
     .files = "c.csv\n"},
    {.name = "CsvHeaderOfCommas",  // a 10 MB CSV header of commas
     .make = "head -c 10000000 /dev/zero | tr '\\0' , > c.csv && echo >> c.csv",
     .run = "$T dif -f \"$(dirname \"$T\")/sample.cal\" - --delimiter , --header < c.csv",
     .err = "tallycal: line 1: the header: record longer than 4096 bytes\n",
     .files = "c.csv\n"},
};

class TallycalBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(TallycalBounds, Row) {
  RunBoundCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(HostileInput, TallycalBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                           return info.param.name;
                         });

}  // namespace
