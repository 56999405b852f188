// The tallycal command end to end on `holidays`: the named holidays of one
// calendar of a source, in a year or between two dates, and its refusals.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::RunCliCases;

const std::string kCodes =
    "tallycal: named.toml holds 2 calendars; name one with --calendar "
    "(UK, PLAIN)\n";

// Observed days carry "(observed)", the rest-day days (Christmas 2021 on a
// Saturday) are left out as `calendar build` leaves them out, a day without a
// name has none; FROM and TO are both included; the code is taken in any case.
TEST(TallycalHolidays, NamesInAYearOrARange) {
  RunCliCases({
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar UK 2022",
       .out = "2022-01-03 Mon New Year's Day (observed)\n"
              "2022-06-03 Fri\n"
              "2022-09-19 Mon State Funeral\n"
              "2022-12-26 Mon Boxing Day\n"
              "2022-12-27 Tue Christmas Day (observed)\n"},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar uk 2021-12-27 2022-01-03",
       .out = "2021-12-27 Mon Christmas Day (observed)\n"
              "2021-12-28 Tue Boxing Day (observed)\n"
              "2022-01-03 Mon New Year's Day (observed)\n"},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar PLAIN 2021",
       .out = "2021-12-25 Sat\n"},
      {.copies = {"named.toml"}, .script = "$T holidays -f named.toml --calendar UK 2030"},
  });
}

// `calendar expand` keeps the names as comments, and its output builds the same file.
TEST(TallycalHolidays, ExpandKeepsTheNamesAsComments) {
  RunCliCases({
      {.copies = {"named.toml"},
       .script = "$T calendar expand named.toml > e.toml && grep -c '#' e.toml && grep 2022-12-27 "
                 "e.toml && $T calendar build e.toml -o e.cal 2>/dev/null && $T calendar build "
                 "named.toml -o n.cal 2>/dev/null && cmp e.cal n.cal",
       .out = "8\n  2022-12-27,  # Christmas Day (observed)\n",
       .err = "tallycal: named.toml: calendar \"UK\": left out 4 holidays on days it does not "
              "work: 2021-12-25 Sat, 2021-12-26 Sun, 2022-01-01 Sat, "
              "2022-12-25 Sun\n",
       .files = "e.cal\ne.toml\nn.cal\nnamed.toml\n"},
  });
}

TEST(TallycalHolidays, Refusals) {
  RunCliCases({
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml 2022",
       .exit_code = 2,
       .err = kCodes},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar US 2022",
       .exit_code = 2,
       .err = "tallycal: named.toml has no calendar \"US\" (it has UK, PLAIN)\n"},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar UK 22",
       .exit_code = 2,
       .err = "tallycal: year \"22\" must be a year 1900 to 9999 (2024)\n"},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar UK 2022-02-30 2022-03-01",
       .exit_code = 2,
       .err = "tallycal: \"2022-02-30\" must be a date YYYY-MM-DD from 1900-01-01\n"},
      {.copies = {"named.toml"},
       .script = "$T holidays -f named.toml --calendar UK 2022-03-01 2022-02-01",
       .exit_code = 2,
       .err = "tallycal: 2022-02-01 is before 2022-03-01\n"},
      {.script = "$T holidays -f none.toml 2022",
       .exit_code = 2,
       .err = "tallycal: cannot read none.toml: No such file or directory\n"},
  });
}

}  // namespace
