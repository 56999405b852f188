// The tallycal command end to end on make-up working days: `calendar build`
// refuses a source that has them (a calendar file cannot hold them) and writes
// nothing, the working-day commands answer the source itself through the engine,
// `calendar expand` prints them so that its output reads back, and `holidays`
// and `calendar view` show them marked; a shipped calendar (-s CODE) that has
// them is answered as its source is.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::RunCliCases;

TEST(TallycalMakeUpDays, BuildIsRefusedAndNothingWritten) {
  RunCliCases({
      {.copies = {"makeup.toml"},
       .script = "$T calendar build makeup.toml -o out.cal",
       .exit_code = 2,
       .err = "tallycal: makeup.toml: calendar \"CN\" has 2 make-up working days (2024-02-04 Sun, "
              "2024-02-18 Sun), which a calendar file cannot hold; nothing written. Use the "
              "source itself (-f makeup.toml)\n"},
      {.copies = {"makeup.toml"},
       .script = "$T calendar build makeup.toml -o -",
       .exit_code = 2,
       .err = "tallycal: makeup.toml: calendar \"CN\" has 2 make-up working days (2024-02-04 Sun, "
              "2024-02-18 Sun), which a calendar file cannot hold; nothing written. Use the "
              "source itself (-f makeup.toml)\n"},
  });
}

// Sunday 2024-02-04 and 2024-02-18 are worked, 12 to 16 February are not.
TEST(TallycalMakeUpDays, TheSourceAnswersThem) {
  RunCliCases({
      {.copies = {"makeup.toml"},
       .script = "f='-f makeup.toml'; $T dif $f 2024-02-01 2024-02-29; $T dif $f --inclusive "
                 "2024-02-04 2024-02-18; $T add $f 2024-02-02 1; $T add $f 2024-02-09 1; $T sub "
                 "$f 2024-02-19 1; $T sub $f 2024-02-05 -1; $T is-workday $f 2024-02-04; $T roll "
                 "$f 2024-02-17 --convention preceding; $T nth $f 1 2024-02 && $T nth $f -1 "
                 "2024-02; $T list $f 2024-02-03 2024-02-19",
       .out = "17\n7\n2024-02-04\n2024-02-18\n2024-02-18\n2024-02-06\nyes\n2024-02-09\n2024-02-01\n"
              "2024-02-29\n2024-02-04\n2024-02-05\n2024-02-06\n2024-02-07\n2024-02-08\n"
              "2024-02-09\n2024-02-18\n"},
      // Batch mode goes the same way.
      {.copies = {"makeup.toml"},
       .script = "printf '2024-02-03 0\\n2024-02-19 -2\\n' | $T add -f makeup.toml -",
       .out = "2024-02-04\n2024-02-09\n"},
      // The file that the exports answer has no make-up days: 2024-02-04 is a rest day.
      {.copies = {"two.toml"},
       .script = "$T is-workday -f two.toml --code STD 2024-02-04",
       .exit_code = 1,
       .out = "no\n"},
  });
}

TEST(TallycalMakeUpDays, ExpandAndHolidaysShowThem) {
  RunCliCases({
      {.copies = {"makeup.toml"},
       .script = "$T calendar expand makeup.toml > e.toml && sed -n '/make_up/,$p' e.toml && "
                 "$T is-workday -f e.toml 2024-02-18 && $T holidays -f makeup.toml "
                 "2024-02-01 2024-02-29",
       .out = "make_up_days = [\n  2024-02-04,\n  2024-02-18,  # Working day (Spring Festival)\n"
              "]\nyes\n2024-02-04 Sun [working day]\n2024-02-12 Mon Spring Festival\n"
              "2024-02-13 Tue\n2024-02-14 Wed\n2024-02-15 Thu\n2024-02-16 Fri\n"
              "2024-02-18 Sun [working day] Working day (Spring Festival)\n",
       .files = "e.toml\nmakeup.toml\n"},
  });
}

// A worked Sunday is no rest day in the grid, and its legend line is the one of
// `holidays`.
TEST(TallycalMakeUpDays, ViewMarksThemWorked) {
  RunCliCases({
      {.copies = {"makeup.toml"},
       .script = "$T calendar view -f makeup.toml --color=never 2024-02",
       .out = "   February 2024\n"
              "Mo Tu We Th Fr Sa Su\n"
              "          1  2  3. 4\n"
              " 5  6  7  8  9 10.11.\n"
              "12*13*14*15*16*17.18\n"
              "19 20 21 22 23 24.25.\n"
              "26 27 28 29\n"
              "\n"
              "2024-02-04 Sun [working day]\n"
              "2024-02-12 Mon Spring Festival\n"
              "2024-02-13 Tue\n"
              "2024-02-14 Wed\n"
              "2024-02-15 Thu\n"
              "2024-02-16 Fri\n"
              "2024-02-18 Sun [working day] Working day (Spring Festival)\n"},
  });
}

// XM, a shipped calendar with make-up days that takes the sets of XN: -s XM goes
// the way -f of its source goes, through the engine, with the names of its source.
TEST(TallycalMakeUpDays, AShippedCalendarAnswersThemAsItsSource) {
  const std::string fixtures =
      "export TALLYCAL_CALENDARS='" TALLYCAL_TOOL_FIXTURES "/shipped-makeup'\n";
  const std::string answers =
      "17\n2024-02-18\nyes\nno\n2024-02-04\n2024-02-18\n2024-01-01 Mon New Year's Day\n"
      "2024-02-04 Sun [working day]\n2024-02-18 Sun [working day] Working day (Spring "
      "Festival)\n";
  const std::string script =
      "$T dif $f 2024-02-01 2024-02-29; $T add $f 2024-02-09 1; $T is-workday $f 2024-02-04; "
      "$T is-workday $f 2024-01-01; printf '2024-02-03 0\\n2024-02-19 -1\\n' | $T add $f -; "
      "$T holidays $f 2024 | grep -v ' Mon$\\| Tue$\\| Wed$\\| Thu$\\| Fri$\\| Spring'";
  RunCliCases({
      {.script = fixtures + "f='-s xm'; " + script, .out = answers},
      {.script = fixtures + "f=\"-f $TALLYCAL_CALENDARS/XM.toml\"; " + script, .out = answers},
      // Past its one year the warning of the holiday horizon, as for any calendar.
      {.script = fixtures + "$T is-workday -s XM 2025-02-03",
       .out = "yes\n",
       .err = "tallycal: warning: calendar \"XM\" lists holidays in 2024 only; outside those "
              "years every working weekday counts\n"},
  });
}

}  // namespace
