// The tallycal command end to end on the shipped calendars: `calendar list`, -s
// CODE on the commands that take -f, a source of one's own that takes a shipped
// calendar's sets, and the folder that TALLYCAL_CALENDARS names.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::RunCliCases;

// The test calendars XA (which takes the sets of XB) and XB, beside a .peers.toml
// file that is no calendar; and the project's own catalogue.
const std::string kFixtures = "export TALLYCAL_CALENDARS='" TALLYCAL_TOOL_FIXTURES "/shipped'\n";
const std::string kCatalogue = "export TALLYCAL_CALENDARS='" TALLYCAL_SHIPPED_CALENDARS "'\n";

TEST(TallycalShipped, ListShowsCodeNameYearsAndAsOf) {
  RunCliCases({
      {.script = kFixtures + "$T calendar list",
       .out = "XA  A land, Monday to Friday    2024-2025  2026-01-01\n"
              "XB  B land, Monday to Saturday  2024-2025  -\n"},
      {.script = kFixtures + "$T calendar list --format json",
       .out = "[{\"code\": \"XA\", \"name\": \"A land, Monday to Friday\", \"first_year\": 2024, "
              "\"last_year\": 2025, \"as_of\": \"2026-01-01\"},\n"
              " {\"code\": \"XB\", \"name\": \"B land, Monday to Saturday\", \"first_year\": "
              "2024, \"last_year\": 2025, \"as_of\": null}]\n"},
      // The calendars of the catalogue that every build has (others come and go).
      {.script = kCatalogue + "$T calendar list | awk '$1 ~ /^(DE|GB-EAW|US)$/ { print $1 }'",
       .out = "DE\nGB-EAW\nUS\n"},
      // An empty TALLYCAL_CALENDARS counts as none: the copy beside the built tool.
      {.script = "TALLYCAL_CALENDARS= $T calendar list | awk '$1 == \"GB-EAW\" { print $1 }'",
       .out = "GB-EAW\n"},
      // A source that does not compile is told and left out; the rest are listed.
      {.script = "mkdir c && cp '" TALLYCAL_TOOL_FIXTURES
                 "/shipped/XB.toml' c && printf '[[calendar]]\\ncode = 1\\nworkdays = "
                 "[\"Mon\"]\\n' > c/BAD.toml && "
                 "TALLYCAL_CALENDARS=c $T calendar list",
       .exit_code = 2,
       .out = "XB  B land, Monday to Saturday  2024-2025  -\n",
       .err = "tallycal: c/BAD.toml:2:8: \"code\" must be a string\n",
       .files = "c/\n"},
      {.script = "TALLYCAL_CALENDARS=none $T calendar list",
       .exit_code = 2,
       .err = "tallycal: cannot read the shipped calendars' folder none: No such file or "
              "directory\n"},
  });
}

// -s CODE in place of -f, in any case: the holidays and working days of the
// shipped calendar, compiled from its source (with the sets it takes), and the
// warning for a date outside its years.
TEST(TallycalShipped, ShippedInPlaceOfFile) {
  RunCliCases({
      {.script = kFixtures + "$T holidays -s xa 2024 && $T holidays --shipped XB 2025",
       .out = "2024-05-01 Wed Labour Day\n2024-12-25 Wed Christmas Day\n"
              "2025-12-25 Thu Christmas Day\n"},
      {.script = kFixtures + "$T calendar view -s XA 2024-05",
       .out = "      May 2024\n"
              "Mo Tu We Th Fr Sa Su\n"
              "       1* 2  3  4. 5.\n"
              " 6  7  8  9 10 11.12.\n"
              "13 14 15 16 17 18.19.\n"
              "20 21 22 23 24 25.26.\n"
              "27 28 29 30 31\n"
              "\n"
              "2024-05-01 Wed Labour Day\n"},
      {.script = kFixtures + "$T add -s XA 2024-12-24 1 && $T add -s XB 2024-12-24 1",
       .out = "2024-12-26\n2024-12-26\n"},
      {.script = kFixtures + "$T is-workday --shipped XA 2026-05-01",
       .out = "yes\n",
       .err = "tallycal: warning: calendar \"XA\" lists holidays from 2024 to 2025 only; outside "
              "those years every working weekday counts\n"},
      // The catalogue's England and Wales, as the installed tool has it.
      {.script = kCatalogue + "$T holidays -s GB-EAW 2024 | cut -c1-14",
       .out = "2024-01-01 Mon\n2024-03-29 Fri\n2024-04-01 Mon\n2024-05-06 Mon\n2024-05-27 Mon\n"
              "2024-08-26 Mon\n2024-12-25 Wed\n2024-12-26 Thu\n"},
      {.script = kCatalogue + "$T dif -s GB-EAW 2024-12-20 2025-01-06", .out = "8\n"},
  });
}

TEST(TallycalShipped, Refusals) {
  RunCliCases({
      {.script = kFixtures + "$T holidays -s XC 2024",
       .exit_code = 2,
       .err = "tallycal: no shipped calendar \"XC\" (shipped: XA, XB)\n"},
      {.script = kCatalogue + "$T add -s gb-ewa 2024-12-20 1 2>&1 | cut -d'(' -f1; "
                              "$T holidays -s GB-EWA 2024 2>&1 | cut -d'(' -f1",
       .out = "tallycal: no shipped calendar \"gb-ewa\"; did you mean \"GB-EAW\"? \n"
              "tallycal: no shipped calendar \"GB-EWA\"; did you mean \"GB-EAW\"? \n"},
      {.copies = {"named.toml"},
       .script = kFixtures + "$T holidays -f named.toml -s XA 2024",
       .exit_code = 2,
       .err = "tallycal: --file excludes --shipped\n"
              "tallycal: run tallycal --help for the usage\n"},
      {.script = kFixtures + "$T dif -s XA -f x.cal 2024-01-01 2024-02-01",
       .exit_code = 2,
       .err = "tallycal: --file excludes --shipped\n"
              "tallycal: run tallycal --help for the usage\n"},
      {.script = kFixtures + "$T calendar view 2024",
       .exit_code = 2,
       .err = "tallycal: calendar view needs -f SOURCE or -s CODE (a shipped calendar)\n"},
  });
}

// A source of one's own takes the sets of a shipped calendar (and those it takes
// in turn) by code and adds a day; a code not shipped is an error at its place.
TEST(TallycalShipped, OwnSourceTakesShippedSets) {
  RunCliCases({
      {.copies = {"mine.toml"},
       .script = kFixtures + "$T holidays -f mine.toml 2024 && $T calendar build mine.toml -o "
                             "m.cal && $T is-workday -f m.cal 2024-08-01",
       .exit_code = 1,
       .out = "2024-05-01 Wed Labour Day\n2024-08-01 Thu\n2024-12-25 Wed Christmas Day\nno\n",
       .files = "m.cal\nmine.toml\n"},
      {.script =
           kFixtures +
           "printf 'shipped = [\"XZ\"]\\n[[calendar]]\\ncode = \"A\"\\nworkdays = [\"Mon\"]\\n' > "
           "z.toml && $T calendar build z.toml -o z.cal",
       .exit_code = 2,
       .err = "tallycal: z.toml:1:12: no shipped calendar \"XZ\" (shipped: XA, XB)\n",
       .files = "z.toml\n"},
  });
}

}  // namespace
