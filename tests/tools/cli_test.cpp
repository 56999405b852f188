// The tallycal command end to end: each case runs the real binary through a shell
// in a child without a terminal and compares its whole output and exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/calendar_builder.h"
#include "support/child_process.h"

namespace {

using tallycal::testing::RunDetached;

struct Expect {
  std::string script;  // shell text; $T is the tool, $S the source folder
  int exit_code;
  std::string out;
  std::string err;
};

void RunCases(const std::vector<Expect>& cases, const std::string& dir) {
  for (const Expect& c : cases) {
    const std::string script =
        "cd '" + dir + "' && T='" TALLYCAL_TOOL "' S='" TALLYCAL_SOURCE_DIR "' && " + c.script;
    const tallycal::testing::ChildResult r = RunDetached([&] {
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_TRUE(r.exited) << c.script;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

std::string TempDir() {
  char dir[] = "/tmp/tallycal-cli-XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  return dir;
}

TEST(TallycalCli, Conversions) {
  RunCases(
      {
          {"$T to-units 2024-02-05 && $T to-units ' 5-Jan-91' && $T to-units 15-Jan-1991", 0,
           "12559\n475\n485\n", ""},
          {"$T to-sql -32766 && $T to-sql 12924 && $T to-sql 2147483647", 0,
           "1900-01-01\n2025-02-04\n****-12-31\n", ""},
          {"$T to-art 12924 && $T to-art 2024-02-05 && $T to-art 1991-01-05", 0,
           " 4-Feb-25\n 5-Feb-24\n 5-Jan-91\n", ""},
          {"$T to-units 2024-02-30", 1, "",
           "tallycal: \"2024-02-30\" is neither an SQL date (2024-02-05) nor an ART date "
           "(15-Jan-91)\n"},
          {"$T to-sql 12x", 2, "", "tallycal: UNITS \"12x\" is not a 32-bit whole number\n"},
      },
      TempDir());
}

// A tiny two-calendar source: Monday to Friday with Christmas, and Saturday only.
const char* const kTwo =
    "printf '[[calendar]]\\ncode = \"std\"\\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", "
    "\"Fri\"]\\nholidays = [2024-12-25, 2024-12-26]\\n[[calendar]]\\ncode = \"SAT\"\\n"
    "workdays = [\"Sat\"]\\n' > two.toml && $T calendar build two.toml -o two.cal";

TEST(TallycalCli, CalendarBuildShowCheck) {
  const std::string two = kTwo;
  RunCases(
      {
          {two + " && $T calendar show two.cal && $T calendar check two.cal", 0,
           "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
           "\"Thu\", \"Fri\"]\nholidays = [\n  2024-12-25, 2024-12-26,\n]\n\n"
           "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n"
           "two.cal: ok\n",
           ""},
          {"$T calendar show two.cal > again.toml && $T calendar build again.toml -o "
           "again.cal && cmp two.cal again.cal && ls -A",
           0, "again.cal\nagain.toml\ntwo.cal\ntwo.toml\n", ""},
          {"printf '[[calendar]]\\ncode = \"TOOLONGCODE\"\\nworkdays = []\\n' > bad.toml "
           "&& $T calendar build bad.toml -o bad.cal; echo $?; ls bad.cal",
           2, "2\n",
           "tallycal: bad.toml:2:8: code \"TOOLONGCODE\" must be 1 to 8 characters long\n"
           "tallycal: bad.toml:3:12: no working weekday\n"
           "ls: cannot access 'bad.cal': No such file or directory\n"},
          {"head -c 180 two.cal > cut.cal && $T calendar check cut.cal", 1,
           "cut.cal: entry 0 HolidayCount = 2: the run from element 1 ends past the file's 1 "
           "elements\n",
           ""},
          {"$T calendar show cut.cal", 1,
           "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
           "\"Thu\", \"Fri\"]\nholidays = []\n\n"
           "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n",
           "tallycal: cut.cal: entry 0 holiday run (FirstHoliday 1, HolidayCount 2) is not "
           "inside the file\n"},
          {"$T calendar check missing.cal", 2, "",
           "tallycal: cannot read missing.cal: No such file or directory\n"},
      },
      TempDir());
}

TEST(TallycalCli, WorkingDays) {
  const std::string two = kTwo;
  RunCases(
      {
          {two + " && $T add -f two.cal 2024-12-20 5 && $T sub -f two.cal 2024-12-31 5 && "
                 "$T dif -f two.cal 2024-12-20 2024-12-31 && $T dif -f two.cal 2024-12-31 "
                 "2024-12-20 && $T add -f two.cal -c sat 2024-12-20 1 && $T add -f two.cal "
                 "2024-12-20 -1",
           0, "2024-12-31\n2024-12-20\n5\n-5\n2024-12-28\n2024-12-19\n", ""},
          {"$T add -f two.cal -c NONE 2024-12-20 5", 1, "",
           "tallycal: no calendar \"NONE\" in two.cal; its codes are STD, SAT\n"},
          {"$T add -f two.cal 2024-12-32 5", 1, "",
           "tallycal: DATE \"2024-12-32\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
           "9999-12-31)\n"},
          {"$T add -f two.cal 2024-12-20 40000", 2, "",
           "tallycal: COUNT \"40000\" is not a whole number from -32768 to 32767\n"},
          {"$T add -f nowhere.cal 2024-12-20 5", 1, "",
           "tallycal: cannot load calendar nowhere.cal: no such file\n"},
          {"cp two.cal ro.cal && chmod a-w ro.cal && $T dif -f ro.cal 2024-12-20 2024-12-31", 1, "",
           "tallycal: cannot load calendar ro.cal: read-only (no write permission bit); the "
           "library refuses read-only files\n"},
          {"head -c 100 two.cal > short.cal && $T dif -f short.cal 2024-12-20 2024-12-31", 1, "",
           "tallycal: cannot load calendar short.cal: too short for a calendar file (less "
           "than 176 bytes)\n"},
          {"$T dif -f . 2024-12-20 2024-12-31", 1, "",
           "tallycal: cannot load calendar .: not a regular file\n"},
          {"$T add 2024-12-20 5 && $T add -c sixday 2024-12-20 5", 0, "2024-12-31\n2024-12-27\n",
           ""},
          {"$T add 2024-12-20", 2, "",
           "tallycal: add takes 2 arguments, or - to read requests from standard input\n"},
          {"$T frobnicate", 2, "",
           "tallycal: A subcommand is required\n"
           "tallycal: run tallycal --help for the usage\n"},
      },
      TempDir());
}

TEST(TallycalCli, LongPathWithBlanksAndCase) {
  const std::string dir = TempDir();
  const std::string deep =
      "  Deep  Folder " + std::string(120, 'x') + "/ And\tMore  /" + std::string(90, 'Y');
  RunCases(
      {{std::string(kTwo) + " && mkdir -p \"" + deep + "\" && cp two.cal \"" + deep +
            "/ My  Calendar .CAL \" && $T add -f \"" + deep + "/ My  Calendar .CAL \" 2024-12-20 5",
        0, "2024-12-31\n", ""}},
      dir);
}

TEST(TallycalCli, BatchMode) {
  RunCases(
      {
          {std::string(kTwo) +
               " && printf '2024-12-20 5\\nnot-a-date 1\\n2024-12-20\\t-1\\r\\n1 2 3\\n"
               "2024-12-20 x\\n' | $T add -f two.cal -",
           1, "2024-12-31\n\n2024-12-19\n\n\n",
           "tallycal: line 2: DATE \"not-a-date\" is not an SQL date (YYYY-MM-DD, "
           "1900-01-01 to 9999-12-31)\n"
           "tallycal: line 4: expected 2 fields, got 3\n"
           "tallycal: line 5: COUNT \"x\" is not a whole number from -32768 to 32767\n"},
          {"printf '2024-12-20 2024-12-31\\nx\\001\"\\n' | $T dif -f two.cal --format json -", 1,
           "{\"line\":1,\"from\":\"2024-12-20\",\"to\":\"2024-12-31\",\"result\":5}\n"
           "{\"line\":2,\"fields\":[\"x\\u0001\\\"\"],\"error\":\"expected 2 fields, got "
           "1\"}\n",
           "tallycal: line 2: expected 2 fields, got 1\n"},
          {"printf '2024-02-05\\n 5-Jan-91\\t\\n' | $T to-units --format json - && "
           "printf '12559\\n' | $T to-art -",
           0,
           "{\"line\":1,\"date\":\"2024-02-05\",\"result\":12559}\n"
           "{\"line\":2,\"date\":\" 5-Jan-91\",\"result\":475}\n 5-Feb-24\n",
           ""},
          {"seq 1 100000 | $T to-sql - | head -n 2", 0, "1989-09-18\n1989-09-19\n", ""},
      },
      TempDir());
}

}  // namespace
