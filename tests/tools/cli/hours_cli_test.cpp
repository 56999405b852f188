// The tallycal command on calendars with working hours.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::RunCliCases;

// A calendar file has no place for hours: building one, or expanding the source to
// what a file holds, would lose them, so both are refused and nothing is written.
TEST(TallycalHours, CalendarFileOfHoursRefused) {
  const std::string refusal =
      "night.toml: calendar \"NIGHT\" has working hours, which a calendar file cannot hold (the "
      "hosts read it from its source)";
  RunCliCases({
      {.copies = {"night.toml"},
       .script = "$T calendar build night.toml -o night.cal",
       .exit_code = 2,
       .err = "tallycal: " + refusal + "; nothing written\n"},
      {.copies = {"night.toml"},
       .script = "$T calendar expand night.toml",
       .exit_code = 2,
       .err = "tallycal: " + refusal + "\n"},
  });
}

}  // namespace
