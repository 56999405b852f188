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

// The worked examples of docs/working-hours.md, as the command answers them.
TEST(TallycalHours, AnswersOnTheSupportDesk) {
  const std::string s = " -f support.toml ";
  RunCliCases({
      {.copies = {"support.toml"},
       .script = "$T hours add" + s + "2026-03-26T16:30 4h && $T hours add" + s +
                 "2026-03-26T16:30:00Z PT4H --utc && $T hours add" + s + "'2026-03-26 17:00' 0:30",
       .out = "2026-03-27T11:30:00+00:00\n2026-03-27T11:30:00Z\n2026-03-26T17:30:00+00:00\n"},
      {.copies = {"support.toml"},
       .script = "$T hours between" + s + "2026-03-27T16:00 2026-03-30T10:00 && $T hours between" +
                 s + "2026-03-30T10:00:00+01:00 2026-03-27T16:00:00Z --seconds",
       .out = "1:30:00\n-5400\n"},
      {.copies = {"support.toml"},
       .script = "$T hours sub" + s + "2026-03-30T09:00 2:00 && $T hours add" + s +
                 "2026-03-30T09:00 -2h",
       .out = "2026-03-27T14:30:00+00:00\n2026-03-27T14:30:00+00:00\n"},
      {.copies = {"support.toml"},
       .script = "$T hours next-open" + s + "2026-04-02T17:00 && $T hours next-close" + s +
                 "2026-04-02T11:00 && $T hours next-open" + s + "2026-12-24T09:00 --utc",
       .out = "2026-04-07T08:30:00+01:00\n2026-04-02T12:30:00+01:00\n2026-12-25T08:30:00Z\n"},
      // The same deadline with --roll but for a zero duration: the next opening.
      {.copies = {"support.toml"},
       .script = "$T hours add" + s + "2026-03-28T10:00 0:30 && $T hours add" + s +
                 "2026-03-28T10:00 0:30 --roll && $T hours add" + s +
                 "2026-03-28T10:00 0s && $T hours add" + s + "2026-03-28T10:00 0:00 --roll",
       .out = "2026-03-30T09:00:00+01:00\n2026-03-30T09:00:00+01:00\n2026-03-28T10:00:00+00:00\n"
              "2026-03-30T08:30:00+01:00\n"},
      {.copies = {"support.toml"},
       .script = "$T hours is-open" + s + "2026-03-27T15:59:59; echo $?; $T hours is-open" + s +
                 "2026-03-27T16:00; echo $?",
       .out = "yes\n0\nno\n1\n"},
      {.copies = {"support.toml"},
       .script = "$T hours sessions" + s + "2026-03-27 2026-03-30 --inclusive",
       .out = "2026-03-27T08:30:00+00:00 2026-03-27T12:30:00+00:00\n"
              "2026-03-27T13:30:00+00:00 2026-03-27T16:00:00+00:00\n"
              "2026-03-30T08:30:00+01:00 2026-03-30T12:30:00+01:00\n"
              "2026-03-30T13:30:00+01:00 2026-03-30T17:30:00+01:00\n"},
  });
}

// A night shift across the autumn change lasts 9 hours; local times in the
// repeated hour are their first occurrence.
TEST(TallycalHours, NightShiftAcrossTheChange) {
  const std::string n = " -f night.toml --calendar night ";
  RunCliCases({
      {.copies = {"night.toml"},
       .script = "$T hours next-close" + n + "2026-10-24T22:00 && $T hours between" + n +
                 "2026-10-24T12:00 2026-10-25T12:00 && $T hours sessions" + n +
                 "2026-10-24 2026-10-25 --utc && $T hours next-close" + n +
                 "2026-10-25T01:30 --utc",
       .out = "2026-10-25T06:00:00+00:00\n9:00:00\n"
              "2026-10-24T21:00:00Z 2026-10-25T06:00:00Z\n2026-10-25T06:00:00Z\n"},
  });
}

// A source on a shipped calendar's holidays: Christmas Day and the Boxing Day
// holiday of 2026 (Monday 28 December) are closed.
TEST(TallycalHours, OnAShippedCalendarsHolidays) {
  RunCliCases({
      {.copies = {"support-gb.toml"},
       .script = "TALLYCAL_CALENDARS='" TALLYCAL_SHIPPED_CALENDARS
                 "' $T hours next-open -f support-gb.toml 2026-12-24T18:00",
       .out = "2026-12-29T08:30:00+00:00\n"},
  });
}

// -s CODE reads a shipped calendar's source: Tokyo's close moved from 15:00 to
// 15:30 on 5 November 2024 (4 November was a holiday).
TEST(TallycalHours, AShippedCalendarByItsCode) {
  RunCliCases({
      {.script = "export TALLYCAL_CALENDARS='" TALLYCAL_SHIPPED_CALENDARS
                 "'\n$T hours next-close -s xtks 2024-11-01T14:00 && $T hours next-close "
                 "--shipped XTKS 2024-11-05T14:00 && $T hours between -s XTKS now now && $T hours "
                 "sessions -s XTKS today today",
       .out = "2024-11-01T15:00:00+09:00\n2024-11-05T15:30:00+09:00\n0:00:00\n"},
      {.script = "export TALLYCAL_CALENDARS='" TALLYCAL_SHIPPED_CALENDARS
                 "'\n$T hours is-open -s XTKX now; $T hours is-open now",
       .exit_code = 2,
       .err = "tallycal: no shipped calendar \"XTKX\"; did you mean \"XTKS\"? (shipped: AT, AU, "
              "AU-NSW, BE, BG, BR, CA, CH, CH-ZH, CN, CY, CZ, DE, DK, EE, ES, FI, FR, GB-EAW, "
              "GB-NIR, GB-SCT, GR, HK, HR, HU, IE, IN, IT, JP, KR, LT, LU, LV, MT, MX, NL, NO, "
              "NZ, PL, PT, RO, SE, SG, SI, SK, TARGET2, US, XASX, XETR, XHKG, XLON, XNYS, XPAR, "
              "XSWX, XTKS, XTSE, ZA)\n"
              "tallycal: hours is-open needs --file SOURCE or --shipped CODE\n"},
  });
}

// Batch mode: a request a line, an empty line for a bad one with its error, the
// exit code the highest of the bad lines'; sessions on one line.
TEST(TallycalHours, BatchMode) {
  const std::string s = " -f support.toml ";
  RunCliCases({
      {.copies = {"support.toml"},
       .script = "printf '2026-03-26T16:30\\t4h\\n2026-03-26T17:00  0:30\\n\\n2026-03-26T17:00 x\\n"
                 "2099-12-31T12:00 24h\\n2026-03-26T17:00 1h 2h\\r\\n' | $T hours add" +
                 s + "- --utc",
       .exit_code = 2,
       .out = "2026-03-27T11:30:00Z\n2026-03-26T17:30:00Z\n\n\n\n\n",
       .err = "tallycal: line 3: expected 2 fields, got 0\n"
              "tallycal: line 4: \"x\" is not a duration (H:MM[:SS], 4h30m or PT4H30M, with a "
              "sign)\n"
              "tallycal: line 5: no answer outside the calendar's hours (1900-01-01 to "
              "2099-12-31)\n"
              "tallycal: line 6: expected 2 fields, got 3\n"},
      // 4096 bytes and a CR are a line; 4097 bytes are too long, read past.
      {.copies = {"support.toml"},
       .script = "printf '%04096d\\r\\n%04097d\\n2026-03-26T17:00 1s' 0 0 | $T hours add" + s + "-",
       .exit_code = 2,
       .out = "\n\n2026-03-26T17:00:01+00:00\n",
       .err = "tallycal: line 1: expected 2 fields, got 1\n"
              "tallycal: line 2: the line is longer than 4096 bytes\n"},
      {.copies = {"support.toml"},
       .script = "printf '2026-03-27T15:59:59\\n2026-03-27T16:00\\n' | $T hours is-open" + s +
                 "-; echo $?; printf '2026-03-27 2026-03-30\\n2026-03-28 2026-03-29\\n' | "
                 "$T hours sessions" +
                 s + "- --inclusive",
       .out = "yes\nno\n0\n"
              "2026-03-27T08:30:00+00:00/2026-03-27T12:30:00+00:00 "
              "2026-03-27T13:30:00+00:00/2026-03-27T16:00:00+00:00 "
              "2026-03-30T08:30:00+01:00/2026-03-30T12:30:00+01:00 "
              "2026-03-30T13:30:00+01:00/2026-03-30T17:30:00+01:00\n\n"},
  });
}

// CSV batch input: the request's columns by name or position, the result as the
// last column, an empty cell an empty result.
TEST(TallycalHours, CsvBatchInput) {
  const std::string s = " -f support.toml ";
  RunCliCases({
      {.copies = {"support.toml"},
       .script = "printf 'ticket;opened;sla\\r\\n1;2026-03-26T16:30;4h\\r\\n2;;1h\\r\\n"
                 "3;\"2026-03-26 17:00\";0:30\\r\\n4;2026-03-26T17:00;x\\r\\n' | $T hours add" +
                 s + "- --delimiter ';' --header --columns opened,sla --result-name due",
       .exit_code = 2,
       .out = "ticket;opened;sla;due\r\n1;2026-03-26T16:30;4h;2026-03-27T11:30:00+00:00\r\n"
              "2;;1h;\r\n3;\"2026-03-26 17:00\";0:30;2026-03-26T17:30:00+00:00\r\n"
              "4;2026-03-26T17:00;x;\r\n",
       .err = "tallycal: line 5: \"x\" is not a duration (H:MM[:SS], 4h30m or PT4H30M, with a "
              "sign)\n"},
      {.copies = {"support.toml"},
       .script = "printf 'a, 2026-03-27T16:00 ,2026-03-30T10:00\\n' | $T hours between" + s +
                 "- --delimiter , --columns 2,3 --trim --seconds; printf 'x\\n' | $T hours "
                 "between" +
                 s + "- --delimiter , --columns 2,x; $T hours between" + s +
                 "2026-03-27T16:00 2026-03-30T10:00 --delimiter ,; $T hours between" + s +
                 "- --header",
       .exit_code = 2,
       .out = "a, 2026-03-27T16:00 ,2026-03-30T10:00,5400\n",
       .err = "tallycal: --columns: column \"x\" is named, which needs --header\n"
              "tallycal: --delimiter applies to batch mode only: give - in place of the "
              "arguments\n"
              "tallycal: --header, --columns, --result-name and --trim need --delimiter\n"},
  });
}

TEST(TallycalHours, Errors) {
  const std::string s = " -f support.toml ";
  RunCliCases({
      {.copies = {"support.toml"},
       .script = "$T hours add" + s + "2026-02-30T10:00 1h",
       .exit_code = 2,
       .err = "tallycal: \"2026-02-30T10:00\" is not a time (RFC 3339 such as "
              "2026-03-27T16:00:00+01:00 or ...Z, a local time 2026-03-27T16:00, or now)\n"},
      {.copies = {"support.toml"},
       .script = "$T hours add" + s + "2026-03-02T10:00 4h30 ; $T hours add" + s +
                 "2026-03-02T10:00 30m4h",
       .exit_code = 2,
       .err = "tallycal: \"4h30\" is not a duration (H:MM[:SS], 4h30m or PT4H30M, with a "
              "sign)\ntallycal: \"30m4h\" is not a duration (H:MM[:SS], 4h30m or PT4H30M, with "
              "a sign)\n"},
      {.copies = {"support.toml"},
       .script = "$T hours sessions" + s + "2026-02-30 today",
       .exit_code = 2,
       .err = "tallycal: \"2026-02-30\" is not a date (YYYY-MM-DD, or today)\n"},
      {.copies = {"support.toml"},
       .script = "$T hours is-open" + s + "2100-01-02T10:00Z",
       .exit_code = 2,
       .err = "tallycal: \"2100-01-02T10:00Z\" is outside the calendar's hours (1900-01-01 to "
              "2099-12-31)\n"},
      {.copies = {"support.toml"},
       .script = "$T hours add" + s + "2099-12-31T12:00 24h",
       .exit_code = 1,
       .err = "tallycal: no answer outside the calendar's hours (1900-01-01 to 2099-12-31)\n"},
      {.copies = {"night.toml"},
       .script = "$T hours is-open -f night.toml 2026-03-02T10:00 ; $T hours is-open -f night.toml "
                 "--calendar DAY 2026-03-02T10:00 ; $T hours is-open -f night.toml --calendar X "
                 "2026-03-02T10:00",
       .exit_code = 2,
       .err = "tallycal: night.toml holds 2 calendars; name one with --calendar (NIGHT, DAY)\n"
              "tallycal: calendar \"DAY\" of night.toml has no working hours\n"
              "tallycal: night.toml has no calendar \"X\" (it has NIGHT, DAY)\n"},
  });
}

}  // namespace
