// The tallycal command end to end: each case runs the real binary through a shell
// in a child without a terminal and compares its whole output and exit code. The
// calendar sources are the files in fixtures/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

using tallycal::testing::ChildResult;
using tallycal::testing::RunDetached;

// One row: the shell text, run in a new folder of its own that holds only what
// the row names, and everything it must give.
struct Case {
  std::vector<std::string> calendars{};  // NAME: fixtures/NAME.toml, built into NAME.cal
  std::vector<std::string> copies{};     // further fixtures copied into the folder
  std::string script;                    // $T is the tool
  int exit_code = 0;
  std::string out{};
  std::string err{};
};

ChildResult RunShell(const std::string& dir, const std::string& script) {
  const std::string line = "cd '" + dir + "' && T='" TALLYCAL_TOOL "' && " + script;
  return RunDetached([&] {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

void RunCase(const Case& c) {
  SCOPED_TRACE(c.script);
  char name[] = "/tmp/tallycal-cli-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::filesystem::path dir = name;
  const std::filesystem::path fixtures = TALLYCAL_TOOL_FIXTURES;
  for (const std::string& file : c.copies) std::filesystem::copy_file(fixtures / file, dir / file);
  for (const std::string& calendar : c.calendars) {
    std::filesystem::copy_file(fixtures / (calendar + ".toml"), dir / (calendar + ".toml"));
    const ChildResult built =
        RunShell(dir, "$T calendar build " + calendar + ".toml -o " + calendar + ".cal");
    ASSERT_TRUE(built.exited && built.exit_code == 0) << calendar << ": " << built.err;
  }
  const ChildResult r = RunShell(dir, c.script);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  std::filesystem::remove_all(dir);
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) RunCase(c);
}

TEST(TallycalCli, Conversions) {
  RunCases({
      {.script = "$T to-units 2024-02-05 && $T to-units ' 5-Jan-91' && $T to-units 15-Jan-1991",
       .out = "12559\n475\n485\n"},
      {.script = "$T to-sql -32766 && $T to-sql 12924 && $T to-sql 2147483647",
       .out = "1900-01-01\n2025-02-04\n****-12-31\n"},
      {.script = "$T to-art 12924 && $T to-art 2024-02-05 && $T to-art 1991-01-05",
       .out = " 4-Feb-25\n 5-Feb-24\n 5-Jan-91\n"},
      {.script = "$T to-units 2024-02-30",
       .exit_code = 1,
       .err = "tallycal: \"2024-02-30\" is neither an SQL date (2024-02-05) nor an ART date "
              "(15-Jan-91)\n"},
      {.script = "$T to-sql 12x",
       .exit_code = 2,
       .err = "tallycal: UNITS \"12x\" is not a 32-bit whole number\n"},
  });
}

// two.toml: STD (Monday to Friday with 25 and 26 December 2024) and SAT (Saturday).
TEST(TallycalCli, CalendarBuildShowCheck) {
  RunCases({
      {.calendars = {"two"},
       .script = "$T calendar show two.cal && $T calendar check two.cal",
       .out = "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
              "\"Thu\", \"Fri\"]\nholidays = [\n  2024-12-25, 2024-12-26,\n]\n\n"
              "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n"
              "two.cal: ok\n"},
      {.calendars = {"two"},
       .script = "$T calendar show two.cal > again.toml && $T calendar build again.toml -o "
                 "again.cal && cmp two.cal again.cal && ls -A",
       .out = "again.cal\nagain.toml\ntwo.cal\ntwo.toml\n"},
      {.copies = {"bad.toml"},
       .script = "$T calendar build bad.toml -o bad.cal; echo $?; ls bad.cal",
       .exit_code = 2,
       .out = "2\n",
       .err = "tallycal: bad.toml:2:8: code \"TOOLONGCODE\" must be 1 to 8 characters long\n"
              "tallycal: bad.toml:3:12: no working weekday\n"
              "ls: cannot access 'bad.cal': No such file or directory\n"},
      {.calendars = {"two"},
       .script = "head -c 180 two.cal > cut.cal && $T calendar check cut.cal",
       .exit_code = 1,
       .out = "cut.cal: entry 0 HolidayCount = 2: the run from element 1 ends past the file's 1 "
              "elements\n"},
      {.calendars = {"two"},
       .script = "head -c 180 two.cal > cut.cal && $T calendar show cut.cal",
       .exit_code = 1,
       .out = "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
              "\"Thu\", \"Fri\"]\nholidays = []\n\n"
              "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n",
       .err = "tallycal: cut.cal: entry 0 holiday run (FirstHoliday 1, HolidayCount 2) is not "
              "inside the file\n"},
      {.script = "$T calendar check missing.cal",
       .exit_code = 2,
       .err = "tallycal: cannot read missing.cal: No such file or directory\n"},
  });
}

TEST(TallycalCli, WorkingDays) {
  RunCases({
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-20 5 && $T sub -f two.cal 2024-12-31 5 && "
                 "$T dif -f two.cal 2024-12-20 2024-12-31 && $T dif -f two.cal 2024-12-31 "
                 "2024-12-20 && $T add -f two.cal -c sat 2024-12-20 1 && $T add -f two.cal "
                 "2024-12-20 -1",
       .out = "2024-12-31\n2024-12-20\n5\n-5\n2024-12-28\n2024-12-19\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal -c NONE 2024-12-20 5",
       .exit_code = 1,
       .err = "tallycal: no calendar \"NONE\" in two.cal; its codes are STD, SAT\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-32 5",
       .exit_code = 1,
       .err = "tallycal: DATE \"2024-12-32\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
              "9999-12-31)\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-20 40000",
       .exit_code = 2,
       .err = "tallycal: COUNT \"40000\" is not a whole number from -32768 to 32767\n"},
      {.script = "$T add -f nowhere.cal 2024-12-20 5",
       .exit_code = 1,
       .err = "tallycal: cannot load calendar nowhere.cal: no such file\n"},
      {.calendars = {"two"},
       .script = "cp two.cal ro.cal && chmod a-w ro.cal && $T dif -f ro.cal 2024-12-20 2024-12-31",
       .exit_code = 1,
       .err = "tallycal: cannot load calendar ro.cal: read-only (no write permission bit); the "
              "library refuses read-only files\n"},
      {.calendars = {"two"},
       .script = "head -c 100 two.cal > short.cal && $T dif -f short.cal 2024-12-20 2024-12-31",
       .exit_code = 1,
       .err = "tallycal: cannot load calendar short.cal: too short for a calendar file (less "
              "than 176 bytes)\n"},
      {.script = "$T dif -f . 2024-12-20 2024-12-31",
       .exit_code = 1,
       .err = "tallycal: cannot load calendar .: not a regular file\n"},
      {.script = "$T add 2024-12-20 5 && $T add -c sixday 2024-12-20 5",
       .out = "2024-12-31\n2024-12-27\n"},
      {.script = "$T add 2024-12-20",
       .exit_code = 2,
       .err = "tallycal: add takes 2 arguments, or - to read requests from standard input\n"},
      {.script = "$T frobnicate",
       .exit_code = 2,
       .err = "tallycal: A subcommand is required\n"
              "tallycal: run tallycal --help for the usage\n"},
  });
}

// rest.toml: STD and KEPT, Monday to Friday, with holidays on the Christmas
// weekend of 2021 (Saturday 25, Sunday 26); KEPT keeps them on purpose.
TEST(TallycalCli, HolidaysOnRestDays) {
  const std::string kept_problem =
      "rest.cal: entry 1 HolidayList = 2021-12-25 Sat, 2021-12-26 Sun: 2 holidays of calendar "
      "\"KEPT\" on days it does not work (Sun, Sat), which every count subtracts all the same\n";
  RunCases({
      // Left out when built, and said so; the count is the true one.
      {.copies = {"rest.toml"},
       .script = "$T calendar build rest.toml -o rest.cal && $T dif -f rest.cal 2021-12-20 "
                 "2022-01-03",
       .out = "8\n",
       .err = "tallycal: rest.toml: calendar \"STD\": left out 2 holidays on days it does not "
              "work: 2021-12-25 Sat, 2021-12-26 Sun\n"},
      {.calendars = {"rest"},
       .script = "$T calendar check rest.cal; echo $?; $T calendar check --rest-day-holidays=keep "
                 "rest.cal",
       .out = kept_problem + "1\nrest.cal: note: " + kept_problem.substr(10)},
      // Refused for the calendar that has them, not for the other one.
      {.calendars = {"rest"},
       .script = "$T dif -f rest.cal -c std 2021-12-20 2022-01-03 && $T dif -f rest.cal -c kept "
                 "2021-12-20 2022-01-03",
       .exit_code = 1,
       .out = "8\n",
       .err = "tallycal: calendar file rest.cal (calendar \"KEPT\") has problems that change "
              "results:\n  " +
              kept_problem},
      // show says so, and its source keeps them: building it gives the same file.
      {.calendars = {"rest"},
       .script = "$T calendar show rest.cal > again.toml; echo $?; $T calendar build again.toml "
                 "-o again.cal && cmp rest.cal again.cal && sed -n 8,11p again.toml",
       .out = "1\n[[calendar]]\ncode = \"KEPT\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
              "\"Thu\", \"Fri\"]\nrest_day_holidays = \"keep\"\n",
       .err = "tallycal: rest.cal: entry 1 (calendar \"KEPT\") has 2 holidays on days it does "
              "not work, which every count subtracts all the same: 2021-12-25 Sat, 2021-12-26 "
              "Sun\n"},
      // The shipped sample: Christmas 2021 fell on the weekend.
      {.script = "$T dif 2021-12-24 2021-12-27 && $T dif 2021-12-01 2022-01-01 && "
                 "$T add 2026-11-16 30",
       .out = "1\n23\n2026-12-29\n"},
  });
}

// Files that are not calendars, and notes that leave results as they are.
TEST(TallycalCli, FileChecksBeforeWorkingDayCalls) {
  RunCases({
      {.script = "head -c 176 /dev/zero > z.cal && $T dif -f z.cal 2026-01-01 2026-02-01",
       .exit_code = 1,
       .err = "tallycal: calendar file z.cal (entry 0) has problems that change results:\n"
              "  z.cal: entry 0 WorkDay = -------: no working weekday: every count is 0 and no "
              "move can end\n"},
      // A Reserved byte of 9 in entry 0: notes only, and the file is used.
      {.calendars = {"two"},
       .script = "cp two.cal r.cal && printf '\\011' | dd of=r.cal bs=1 seek=21 conv=notrunc "
                 "2>/dev/null && $T calendar check r.cal && $T calendar show r.cal > /dev/null && "
                 "$T dif -f r.cal 2024-12-20 2024-12-31",
       .out = "r.cal: note: entry 0 Reserved = 9: not 0; it is never read\n5\n",
       .err = "tallycal: r.cal: note: entry 0 Reserved byte is 9, not 0\n"},
      // WorkDaysPerWeek 4 against five flags: refused.
      {.calendars = {"two"},
       .script = "cp two.cal w.cal && printf '\\004' | dd of=w.cal bs=1 seek=8 conv=notrunc "
                 "2>/dev/null && $T add -f w.cal 2024-12-20 5",
       .exit_code = 1,
       .err = "tallycal: calendar file w.cal (calendar \"STD\") has problems that change "
              "results:\n  w.cal: entry 0 WorkDaysPerWeek = 4: the WorkDay flags -MTWTF- hold 5 "
              "working days\n"},
  });
}

TEST(TallycalCli, LongPathWithBlanksAndCase) {
  const std::string deep =
      "  Deep  Folder " + std::string(120, 'x') + "/ And\tMore  /" + std::string(90, 'Y');
  RunCases({
      {.calendars = {"two"},
       .script = "mkdir -p \"" + deep + "\" && cp two.cal \"" + deep +
                 "/ My  Calendar .CAL \" && $T add -f \"" + deep +
                 "/ My  Calendar .CAL \" 2024-12-20 5",
       .out = "2024-12-31\n"},
  });
}

TEST(TallycalCli, BatchMode) {
  RunCases({
      {.calendars = {"two"},
       .script = "printf '2024-12-20 5\\nnot-a-date 1\\n2024-12-20\\t-1\\r\\n1 2 3\\n"
                 "2024-12-20 x\\n' | $T add -f two.cal -",
       .exit_code = 1,
       .out = "2024-12-31\n\n2024-12-19\n\n\n",
       .err = "tallycal: line 2: DATE \"not-a-date\" is not an SQL date (YYYY-MM-DD, "
              "1900-01-01 to 9999-12-31)\n"
              "tallycal: line 4: expected 2 fields, got 3\n"
              "tallycal: line 5: COUNT \"x\" is not a whole number from -32768 to 32767\n"},
      {.calendars = {"two"},
       .script = "printf '2024-12-20 2024-12-31\\nx\\001\"\\n' | $T dif -f two.cal --format json -",
       .exit_code = 1,
       .out = "{\"line\":1,\"from\":\"2024-12-20\",\"to\":\"2024-12-31\",\"result\":5}\n"
              "{\"line\":2,\"fields\":[\"x\\u0001\\\"\"],\"error\":\"expected 2 fields, got "
              "1\"}\n",
       .err = "tallycal: line 2: expected 2 fields, got 1\n"},
      {.script = "printf '2024-02-05\\n 5-Jan-91\\t\\n' | $T to-units --format json - && "
                 "printf '12559\\n' | $T to-art -",
       .out = "{\"line\":1,\"date\":\"2024-02-05\",\"result\":12559}\n"
              "{\"line\":2,\"date\":\" 5-Jan-91\",\"result\":475}\n 5-Feb-24\n"},
      {.script = "seq 1 100000 | $T to-sql - | head -n 2", .out = "1989-09-18\n1989-09-19\n"},
  });
}

}  // namespace

// office.toml includes feed.toml for its one holiday set and defines a set that no
// calendar uses; closed.ics is one all-day event over three days.
TEST(TallycalCli, RuleSourcesIncludesAndImport) {
  const std::string unused =
      "tallycal: office.toml:3:1: warning: holiday set \"unused\" is not used by any calendar\n";
  RunCases({
      {.copies = {"office.toml", "feed.toml"},
       .script = "$T calendar build office.toml -o office.cal && $T dif -f office.cal "
                 "2024-12-23 2024-12-26",
       .out = "2\n",
       .err = unused},
      {.copies = {"office.toml", "feed.toml"},
       .script = "$T calendar expand office.toml",
       .out = "# Expanded from office.toml by `tallycal calendar expand`.\n\n[[calendar]]\n"
              "code = \"OFF\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
              "holidays = [\n  2024-12-24,\n]\n",
       .err = unused},
      {.copies = {"office.toml"},
       .script = "$T calendar build office.toml -o office.cal; echo $?; test ! -e office.cal",
       .out = "2\n",
       .err = "tallycal: office.toml:1:12: cannot read \"feed.toml\": No such file or "
              "directory\ntallycal: office.toml:9:8: holiday set \"office\" is not defined\n"},
      {.copies = {"closed.ics"},
       .script = "$T calendar import closed.ics --set closed",
       .out = "# The holiday set \"closed\", imported from an iCalendar file by `tallycal "
              "calendar import`.\n\n[holidays.closed]\ndates = [\n  2024-12-24,  # Closed\n"
              "  2024-12-25,  # Closed\n  2024-12-26,  # Closed\n]\n"},
  });
}
