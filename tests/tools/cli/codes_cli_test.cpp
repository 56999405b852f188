// The tallycal command end to end on which calendar a working-day command uses:
// the code's one rule (the stored code, also in a file of one calendar), the
// default file (TALLYCAL_FILE, else the sample, named on stderr), and the words
// of a move that gives no result.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::kSampleNote;
using tallycal::testing::kSamplePath;
using tallycal::testing::RunCliCases;

// one.cal holds the one calendar OFF; two.cal holds STD and SAT; blank.cal
// holds one calendar with a blank code (written by hand: a source has none).
const std::string kBlankCal =
    "{ printf '        \\005\\000\\000\\000\\000\\000\\000\\001\\001\\001\\001\\001\\000\\000'; "
    "for i in 1 2 3 4 5 6 7; do printf '        "
    "\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000'; done; } > blank.cal "
    "&& ";
const std::string kNoOff = "tallycal: no calendar \"NOPE\" in one.cal; its codes are OFF\n";

// A code is upper-cased (a-z) and padded with blanks to 8 bytes, as the library
// does; the empty code and one that begins with a blank select the first
// calendar; any other code must be one the file holds, also where the library
// would take any code for a file's one calendar (unless that calendar's code is
// blank); a code of more than 8 characters is never one. -c, batch mode and the
// CSV code column refuse alike, whatever --force says.
TEST(TallycalCodes, OneRuleForEveryCode) {
  RunCliCases({
      {.calendars = {"one"},
       .script = "$T add -f one.cal -c OFF 2024-12-24 1 && $T add -f one.cal -c off "
                 "2024-12-24 1 && $T add -f one.cal -c 'OFF     ' 2024-12-24 1 && "
                 "$T add -f one.cal -c '' 2024-12-24 1 && $T add -f one.cal -c ' X' "
                 "2024-12-24 1",
       .out = "2024-12-26\n2024-12-26\n2024-12-26\n2024-12-26\n2024-12-26\n"},
      {.calendars = {"one"},
       .script = "$T add -f one.cal -c NOPE 2024-12-24 1",
       .exit_code = 1,
       .err = kNoOff},
      {.calendars = {"one"},
       .script = "$T add --force -f one.cal -c NOPE 2024-12-24 1",
       .exit_code = 1,
       .err = kNoOff},
      {.calendars = {"one"},
       .script = "$T dif -f one.cal -c OFFICE 2024-12-01 2024-12-31",
       .exit_code = 1,
       .err = "tallycal: no calendar \"OFFICE\" in one.cal; its codes are OFF\n"},
      {.calendars = {"one"},
       .script = "$T is-workday -f one.cal -c NOPE 2024-12-24",
       .exit_code = 2,
       .err = kNoOff},
      {.calendars = {"one"},
       .script = "$T add -f one.cal -c 'OFF      ' 2024-12-24 1",
       .exit_code = 1,
       .err = "tallycal: no calendar \"OFF      \" in one.cal; its codes are OFF\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal -c 'STD     X' 2024-12-24 1",
       .exit_code = 1,
       .err = "tallycal: no calendar \"STD     X\" in two.cal; its codes are STD, SAT\n"},
      {.calendars = {"one"},
       .script = "printf '2024-12-24 1\\n' | $T add -f one.cal -c NOPE -",
       .exit_code = 1,
       .err = kNoOff},
      {.calendars = {"one"},
       .script = "printf 'day,n,cal\\n2024-12-24,1,OFF\\n2024-12-24,1,off\\n2024-12-24,1,NOPE\\n"
                 "2024-12-24,1,OFF     X\\n2024-12-24,1,OFF     \\n' | $T add -f one.cal "
                 "--delimiter , --header --columns day,n,cal -",
       .exit_code = 1,
       .out = "day,n,cal,result\n2024-12-24,1,OFF,2024-12-26\n2024-12-24,1,off,2024-12-26\n"
              "2024-12-24,1,NOPE,\n2024-12-24,1,OFF     X,\n2024-12-24,1,OFF     ,2024-12-26\n",
       .err = "tallycal: line 4: no calendar \"NOPE\" in one.cal; its codes are OFF\n"
              "tallycal: line 5: no calendar \"OFF     X\" in one.cal; its codes are OFF\n"},
      {.calendars = {"two"},
       .script = "printf '2024-12-24,1,STD     X\\n2024-12-24,1,std\\n' | $T add -f two.cal "
                 "--delimiter , --columns 1,2,3 -",
       .exit_code = 1,
       .out = "2024-12-24,1,STD     X,\n2024-12-24,1,std,2024-12-27\n",
       .err = "tallycal: line 1: no calendar \"STD     X\" in two.cal; its codes are STD, SAT\n"},
      {.script = kBlankCal + "$T add -f blank.cal -c ANY 2024-12-24 1 && $T add -f blank.cal "
                             "2024-12-24 1 && $T add -f blank.cal -c 'ANYTHING1' 2024-12-24 1",
       .exit_code = 1,
       .out = "2024-12-25\n2024-12-25\n",
       .err = "tallycal: no calendar \"ANYTHING1\" in blank.cal; its codes are none\n",
       .files = "blank.cal\n"},
  });
}

// Without -f the file that TALLYCAL_FILE names (an empty value counts as none),
// else the sample calendar with one warning naming it (dropped by -q); -f wins.
// What is printed and the exit code stay as they are.
TEST(TallycalDefaultFile, TallycalFileElseTheNamedSample) {
  RunCliCases({
      {.script = "$T dif 2025-12-01 2025-12-31", .out = "20\n", .err = kSampleNote},
      {.script = "$T dif -q 2025-12-01 2025-12-31", .out = "20\n"},
      {.script = "TALLYCAL_FILE= $T is-workday 2025-12-25",
       .exit_code = 1,
       .out = "no\n",
       .err = kSampleNote},
      {.script = "printf '2025-12-01 2025-12-31\\n2025-12-01 2025-12-02\\n' | $T dif -",
       .out = "20\n1\n",
       .err = kSampleNote},
      {.script = "$T add -c XX 2024-12-20 5",
       .exit_code = 1,
       .err = kSampleNote + "tallycal: no calendar \"XX\" in " + kSamplePath +
              "; its codes are STD, SIXDAY\n"},
      {.script = "$T to-units 2025-12-01", .out = "13224\n"},
      {.script = "$T dif --help | grep -c 'TALLYCAL_FILE names, else the sample'", .out = "1\n"},
      {.calendars = {"one", "two"},
       .script = "TALLYCAL_FILE=one.cal $T dif 2024-12-01 2024-12-31 && export "
                 "TALLYCAL_FILE=one.cal && $T list 2024-12-23 2024-12-27 && $T dif -f "
                 "two.cal 2024-12-01 2024-12-31",
       .out = "20\n2024-12-23\n2024-12-24\n2024-12-26\n19\n"},
      {.calendars = {"two"},
       .script = "TALLYCAL_FILE=missing.cal $T dif -f two.cal 2024-12-01 2024-12-31 && "
                 "TALLYCAL_FILE=missing.cal $T dif 2024-12-01 2024-12-31",
       .exit_code = 2,
       .out = "19\n",
       .err = "tallycal: cannot read calendar file missing.cal (from TALLYCAL_FILE): No such "
              "file or directory\n"},
      {.script = "TALLYCAL_FILE=. $T is-workday 2024-12-24",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file . (from TALLYCAL_FILE): a folder, not a "
              "regular file\n"},
  });
}

// DCALADD and DCALSUB return 0 for a move that cannot end and for one that would
// leave the library's days; the error says so, and names no cap on the steps.
TEST(TallycalMoves, AFailedMoveSaysWhy) {
  const std::string why =
      " returned 0: the move cannot end (no working weekday, or no day ahead can make up the "
      "count), it would leave 1900-01-01..32767-12-31, or the calendar's holidays lie outside "
      "the file\n";
  RunCliCases({
      {.calendars = {"two"},
       .script = "$T sub -q -f two.cal 1900-01-02 10",
       .exit_code = 1,
       .err = "tallycal: DCALSUB" + why},
      {.script = "head -c 176 /dev/zero > z.cal && $T add --force -f z.cal 2024-01-01 1",
       .exit_code = 1,
       .err = "tallycal: DCALADD" + why,
       .files = "z.cal\n"},
  });
}

}  // namespace
