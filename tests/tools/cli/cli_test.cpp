// The tallycal command end to end: each case runs the real binary through a shell
// in a child without a terminal and compares its whole output and exit code. The
// calendar sources are the files in fixtures/.
#include <string>
#include <vector>

#include "cli_case.h"

namespace {

using tallycal::testing::CliCase;
using tallycal::testing::kSampleNote;
using tallycal::testing::RunCliCases;
using Case = CliCase;

void RunCases(const std::vector<Case>& cases) {
  RunCliCases(cases);
}

const std::string kNotSql = " is not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)\n";
const std::string kHorizon2024 =
    "tallycal: warning: calendar \"STD\" lists holidays in 2024 only; outside those years every "
    "working weekday counts\n";
const std::string kAfter2100 =
    "tallycal: warning: a date after 2100-02-28: the library's calendar has 2100-02-29, so from "
    "2100-03-01 on its dates and weekdays differ from the Gregorian ones\n";

// One rule for every subcommand: 2 for input refused before any call, 1 for a
// refused calendar, an unknown code or a failed call.
TEST(TallycalCli, ExitCodes) {
  const std::string missing = ": No such file or directory\n";
  RunCases({
      {.script = "$T calendar check missing.cal",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file missing.cal" + missing},
      {.script = "$T calendar show missing.cal",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file missing.cal" + missing},
      {.script = "$T add -f missing.cal 2024-12-20 5",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file missing.cal" + missing},
      {.script = "$T calendar build missing.toml -o x.cal",
       .exit_code = 2,
       .err = "tallycal: cannot read source missing.toml" + missing},
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-32 5",
       .exit_code = 2,
       .err = "tallycal: DATE \"2024-12-32\"" + kNotSql},
      {.calendars = {"two"},
       .script = "$T dif -f two.cal 2024-12-20 2024-13-01",
       .exit_code = 2,
       .err = "tallycal: TO \"2024-13-01\"" + kNotSql},
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-20 40000",
       .exit_code = 2,
       .err = "tallycal: COUNT \"40000\" is not a whole number from -32768 to 32767\n"},
      {.script = "$T to-units nope",
       .exit_code = 2,
       .err = "tallycal: \"nope\" is neither an SQL date (2024-02-05) nor an ART date "
              "(15-Jan-91)\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal -c NONE 2024-12-20 5",
       .exit_code = 1,
       .err = "tallycal: no calendar \"NONE\" in two.cal; its codes are STD, SAT\n"},
      {.script = "$T add 2024-12-20",
       .exit_code = 2,
       .err = "tallycal: add takes 2 arguments, or - to read requests from standard input\n"},
      {.script = "$T frobnicate",
       .exit_code = 2,
       .err = "tallycal: A subcommand is required\n"
              "tallycal: run tallycal --help for the usage\n"},
      {.script = "for c in '' 'calendar build' add dif to-sql; do $T $c --help | grep -c '^Exit "
                 "codes: 0 success; 1 a calendar file refused'; done",
       .out = "1\n1\n1\n1\n1\n"},
  });
}

// Day numbers name dates from 1900-01-01 (-32766) to 9999-12-31 (2925757); --raw
// hands any 32-bit number to the library.
TEST(TallycalCli, Conversions) {
  RunCases({
      {.script = "$T to-units 2024-02-05 && $T to-units ' 5-Jan-91' && $T to-units 15-Jan-1991",
       .out = "12559\n475\n485\n"},
      {.script = "$T to-sql -32766 && $T to-sql 12924 && $T to-sql 2925757 && $T to-art 12924 && "
                 "$T to-art 2024-02-05 && $T to-art 1991-01-05",
       .out = "1900-01-01\n2025-02-04\n9999-12-31\n 4-Feb-25\n 5-Feb-24\n 5-Jan-91\n",
       .err = kAfter2100},
      {.script = "$T to-sql -40000",
       .exit_code = 2,
       .err = "tallycal: UNITS -40000 lies outside -32766..2925757 (1900-01-01..9999-12-31); "
              "--raw converts it anyway\n"},
      {.script = "$T to-art 2925758",
       .exit_code = 2,
       .err = "tallycal: UNITS 2925758 lies outside -32766..2925757 (1900-01-01..9999-12-31); "
              "--raw converts it anyway\n"},
      {.script = "$T to-sql --raw -q -40000 && $T to-sql --raw -q 2147483647 && $T to-art --raw "
                 "-40000",
       .out = "1900-13-00\n****-12-31\n 0--00\n"},
      {.script = "$T to-sql 12x",
       .exit_code = 2,
       .err = "tallycal: UNITS \"12x\" is not a 32-bit whole number\n"},
      {.script = "$T to-units \"$(printf 'a\\tb\\001')\"",
       .exit_code = 2,
       .err = "tallycal: \"a\\tb\\x01\" is neither an SQL date (2024-02-05) nor an ART date "
              "(15-Jan-91)\n"},
      // One warning per run for dates after 2100-02-28; --quiet drops it.
      {.script = "$T to-units 2100-03-01 && $T to-units -q 2100-03-01 && $T to-units 2100-02-28 && "
                 "printf '2100-03-01\\n2200-01-01\\n' | $T to-units -",
       .out = "40343\n40343\n40341\n40343\n76808\n",
       .err = kAfter2100 + kAfter2100},
  });
}

// two.toml: STD (Monday to Friday with 25 and 26 December 2024) and SAT (Saturday).
TEST(TallycalCli, CalendarBuildShowCheck) {
  const std::string two_source =
      "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
      "\"Thu\", \"Fri\"]\nholidays = [\n  2024-12-25, 2024-12-26,\n]\n\n"
      "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n";
  RunCases({
      {.calendars = {"two"},
       .script = "$T calendar show two.cal && $T calendar check two.cal",
       .out = "# calendar \"STD\": holidays 2024-12-25 to 2024-12-26\n"
              "# calendar \"SAT\": no holidays\n\n" +
              two_source + "two.cal: ok\n"},
      {.calendars = {"two"},
       .script = "$T calendar show two.cal > again.toml && $T calendar build again.toml -o "
                 "again.cal && cmp two.cal again.cal",
       .files = "again.cal\nagain.toml\ntwo.cal\ntwo.toml\n"},
      {.copies = {"bad.toml"},
       .script = "$T calendar build bad.toml -o bad.cal",
       .exit_code = 2,
       .err = "tallycal: bad.toml:2:8: code \"TOOLONGCODE\" must be 1 to 8 characters long\n"
              "tallycal: bad.toml:3:12: no working weekday\n"},
      {.calendars = {"two"},
       .script = "head -c 180 two.cal > cut.cal && $T calendar check cut.cal",
       .exit_code = 1,
       .out = "cut.cal: entry 0 HolidayCount = 2: the run from element 1 ends past the file's 1 "
              "elements\n",
       .files = "cut.cal\ntwo.cal\ntwo.toml\n"},
      {.calendars = {"two"},
       .script = "head -c 180 two.cal > cut.cal && $T calendar show cut.cal",
       .exit_code = 1,
       .out = "# calendar \"STD\": holidays not inside the file\n"
              "# calendar \"SAT\": no holidays\n\n"
              "[[calendar]]\ncode = \"STD\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", "
              "\"Thu\", \"Fri\"]\nholidays = []\n\n"
              "[[calendar]]\ncode = \"SAT\"\nworkdays = [\"Sat\"]\nholidays = []\n",
       .err = "tallycal: cut.cal: entry 0 holiday run (FirstHoliday 1, HolidayCount 2) is not "
              "inside the file\n",
       .files = "cut.cal\ntwo.cal\ntwo.toml\n"},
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
       .script = "head -c 100 two.cal > short.cal && $T dif -f short.cal 2024-12-20 2024-12-31",
       .exit_code = 1,
       .err = "tallycal: calendar file short.cal has problems that change results (--force uses "
              "it anyway):\n  short.cal: file size = 100: shorter than the 176 bytes of the "
              "eight entries\n",
       .files = "short.cal\ntwo.cal\ntwo.toml\n"},
      {.script = "$T dif -f . 2024-12-20 2024-12-31",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file .: a folder, not a regular file\n"},
      {.script = "$T add 2024-12-20 5 && $T add -c sixday 2024-12-20 5",
       .out = "2024-12-31\n2024-12-27\n",
       .err = kSampleNote + kSampleNote},
      // A read-only calendar (no write permission bit) is used; check notes that
      // hosts cannot load it by name.
      {.calendars = {"two"},
       .script = "(umask 0222 && $T calendar build two.toml -o ro.cal) && stat -c %a ro.cal && "
                 "$T dif -f ro.cal 2024-12-20 2024-12-31 && $T calendar check ro.cal",
       .out = "444\n5\nro.cal: note: no write permission bit: the tallycal command uses the "
              "file, but hosts of the library cannot load it by name (LOADCALENDAR refuses "
              "read-only files)\nro.cal: ok\n",
       .files = "ro.cal\ntwo.cal\ntwo.toml\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal --force 2024-12-20 5",
       .out = "2024-12-31\n"},
  });
}

// Counts are exact: sums of DCALDIF over sub-spans of at most 32,767 days; a count
// outside 16 bits is an error unless --wrap asks for the library's value.
TEST(TallycalCli, ExactCounts) {
  RunCases({
      {.calendars = {"two"},
       .script = "$T dif -q -f two.cal 2026-01-01 9999-12-31",
       .exit_code = 1,
       .err = "tallycal: the count 2080358 lies outside -32768..32767; the library's 16-bit "
              "count wraps it to -16794 (--wrap prints that)\n"},
      {.calendars = {"two"},
       .script = "$T dif -q -f two.cal 9999-12-31 1900-01-01",
       .exit_code = 1,
       .err = "tallycal: the count -2113229 lies outside -32768..32767; the library's 16-bit "
              "count wraps it to -16077 (--wrap prints that)\n"},
      {.calendars = {"two"},
       .script = "$T dif -q --wrap -f two.cal 2026-01-01 9999-12-31 && $T dif -q -f two.cal "
                 "2000-01-01 2100-01-01 && $T dif -q -f two.cal 1950-01-01 2040-01-01 && "
                 "$T dif -q --wrap -f two.cal 1950-01-01 2040-01-01",
       .out = "-16794\n26087\n23478\n23478\n"},
  });
}

// Results that are not dates, count -32768, and the warnings of a run.
TEST(TallycalCli, ResultsAndWarnings) {
  RunCases({
      {.calendars = {"two"},
       .script = "$T add -q -f two.cal 9999-12-30 5",
       .exit_code = 1,
       .err = "tallycal: the result lies after 9999-12-31, where the library writes the year as "
              "****: \"****-01-06\" (--raw prints it)\n"},
      {.calendars = {"two"},
       .script = "$T add -q --raw -f two.cal 9999-12-30 5",
       .out = "****-01-06\n"},
      {.calendars = {"two"},
       .script = "$T sub -f two.cal 2024-12-20 -32768",
       .exit_code = 2,
       .err = "tallycal: COUNT -32768 cannot be used: the library moves by the count's 16-bit "
              "negation, which -32768 does not have (move by -32767 and then by -1)\n"},
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2100-02-26 1",
       .out = "2100-02-29\n",
       .err = kHorizon2024 + kAfter2100},
      // Past the holiday years of STD (2024), one warning per run, batch included.
      {.calendars = {"two"},
       .script = "$T add -f two.cal 2024-12-31 1 && $T add -f two.cal -q 2024-12-31 1 && "
                 "printf '2023-06-01 1\\n2025-06-02 1\\n2024-06-03 1\\n' | $T add -f two.cal -",
       .out = "2025-01-01\n2025-01-01\n2023-06-02\n2025-06-03\n2024-06-04\n",
       .err = kHorizon2024 + kHorizon2024},
      {.calendars = {"two"},
       .script = "$T add -f two.cal -c SAT 2030-01-05 1",
       .out = "2030-01-12\n"},
      // A count looks at the days of [FROM, TO): ending on 1 January 2025, none of
      // 2025; a day later, one.
      {.calendars = {"two"},
       .script = "$T dif -f two.cal 2024-12-01 2025-01-01 && $T dif -f two.cal 2025-01-01 "
                 "2024-12-01 && $T dif -f two.cal 2024-12-01 2025-01-02",
       .out = "20\n-20\n21\n",
       .err = kHorizon2024},
  });
}

// calendar build: the source is never its own output; an existing output keeps
// its mode and its symbolic link; the file is synced before the rename and the
// folder after it; a SIGTERM during the write leaves no temporary file.
TEST(TallycalCli, BuildWritesSafely) {
  RunCases({
      {.copies = {"two.toml"},
       .script = "ln -s two.toml link.toml && cp two.toml keep && $T calendar build two.toml -o "
                 "two.toml; echo $?; $T calendar build two.toml -o link.toml; echo $?; cmp "
                 "two.toml keep",
       .out = "2\n2\n",
       .err = "tallycal: the output two.toml is the source two.toml; nothing written\n"
              "tallycal: the output link.toml is the source two.toml; nothing written\n",
       .files = "keep\nlink.toml\ntwo.toml\n"},
      {.copies = {"two.toml"},
       .script = "touch out.cal && chmod 640 out.cal && $T calendar build two.toml -o out.cal && "
                 "stat -c '%a %s' out.cal",
       .out = "640 184\n",
       .files = "out.cal\ntwo.toml\n"},
      {.copies = {"two.toml"},
       .script = "mkdir real && ln -s real/target.cal link.cal && $T calendar build two.toml -o "
                 "link.cal && test -L link.cal && stat -c %s real/target.cal && $T calendar build "
                 "two.toml -o link.cal && ls -A real",
       .out = "184\ntarget.cal\n",
       .files = "link.cal\nreal/\ntwo.toml\n"},
      // LeakSanitizer cannot run under ptrace: an ASan build of the tool leaves it off.
      {.copies = {"two.toml"},
       .script =
           "export ASAN_OPTIONS=detect_leaks=0; strace -f -y -o trace -e "
           "trace=fsync,rename,renameat,renameat2 $T calendar "
           "build two.toml -o out.cal && awk -v dir=\"$PWD\" '"
           "/fsync\\(/ && /<[^>]*\\/\\.tallycal-[^>]*>/ { print \"fsync temporary file\" } "
           "/fsync\\(/ && index($0, \"<\" dir \">)\") { print \"fsync folder\" } "
           "/rename/ && /\\.tallycal-/ && /out\\.cal/ { print \"rename\" }' trace && rm trace",
       .out = "fsync temporary file\nrename\nfsync folder\n",
       .files = "out.cal\ntwo.toml\n"},
      {.copies = {"two.toml"},
       .script =
           "export ASAN_OPTIONS=detect_leaks=0; strace -f -o /dev/null -e trace=fsync -e "
           "inject=fsync:delay_enter=3000000 "
           "sh -c 'echo $$ > pid; exec \"$0\" calendar build two.toml -o out.cal' \"$T\" & "
           "i=0; until ls -A | grep -q '^[.]tallycal-' || [ $i -ge 100 ]; do sleep 0.05; "
           "i=$((i+1)); done; kill -TERM \"$(cat pid)\"; wait $! 2>/dev/null; echo $?; rm pid",
       .out = "143\n",
       .files = "two.toml\n"},
  });
}

// calendar build never writes over a file it read (the same device and inode:
// the source, an include at any depth, through a symbolic or hard link, standard
// input, standard output for -o -); -o - writes the file to standard output.
TEST(TallycalCli, BuildNeverWritesOverAnInput) {
  const std::string included = ", which the source includes; nothing written\n";
  RunCases({
      {.copies = {"office.toml", "feed.toml"},
       .script = "cp feed.toml keep && ln -s feed.toml link.toml && ln feed.toml hard.toml && "
                 "for o in feed.toml link.toml hard.toml; do $T calendar build office.toml -o "
                 "$o; echo $?; done; cmp feed.toml keep",
       .out = "2\n2\n2\n",
       .err = "tallycal: the output feed.toml is feed.toml" + included +
              "tallycal: the output link.toml is feed.toml" + included +
              "tallycal: the output hard.toml is feed.toml" + included,
       .files = "feed.toml\nhard.toml\nkeep\nlink.toml\noffice.toml\n"},
      {.script = "mkdir feeds && printf '[holidays.office]\\ndates = [2024-12-24]\\n' > "
                 "feeds/deep.toml && echo 'include = [\"deep.toml\"]' > feeds/mid.toml && "
                 "printf 'include = [\"feeds/mid.toml\"]\\n[[calendar]]\\ncode = \"OFF\"\\n"
                 "workdays = [\"Tue\"]\\nuse = [\"office\"]\\n' > top.toml && cp "
                 "feeds/deep.toml keep && $T calendar build top.toml -o feeds/deep.toml; echo $?; "
                 "cmp feeds/deep.toml keep && $T calendar build top.toml -o top.cal",
       .out = "2\n",
       .err = "tallycal: the output feeds/deep.toml is feeds/deep.toml" + included,
       .files = "feeds/\nkeep\ntop.cal\ntop.toml\n"},
      {.copies = {"two.toml"},
       .script = "cp two.toml keep && $T calendar build - -o two.toml < two.toml; echo $?; cmp "
                 "two.toml keep",
       .out = "2\n",
       .err = "tallycal: the output two.toml is the source, standard input; nothing written\n",
       .files = "keep\ntwo.toml\n"},
      {.copies = {"office.toml", "feed.toml"},
       .script = "cp feed.toml keep && $T calendar build office.toml -o - >> feed.toml; echo $?; "
                 "cmp feed.toml keep",
       .out = "2\n",
       .err = "tallycal: standard output is feed.toml" + included,
       .files = "feed.toml\nkeep\noffice.toml\n"},
      {.copies = {"two.toml"},
       .script = "$T calendar build two.toml -o two.cal && $T calendar build two.toml -o - | cmp "
                 "- two.cal && $T calendar build - -o - < two.toml > again.cal && cmp two.cal "
                 "again.cal && echo same",
       .out = "same\n",
       .files = "again.cal\ntwo.cal\ntwo.toml\n"},
      {.copies = {"two.toml"},
       .script = "$T calendar build two.toml -o - > /dev/full",
       .exit_code = 1,
       .err = "tallycal: cannot write standard output: No space left on device\n"},
  });
}

// Output that cannot be written fails, except for a reader that went away; input
// that is not a regular file, or too long, is refused before it is read whole.
TEST(TallycalCli, CarelessInputAndOutput) {
  RunCases({
      {.script = "$T to-sql 0 > /dev/full",
       .exit_code = 1,
       .err = "tallycal: cannot write standard output: No space left on device\n"},
      {.script = "$T add 2024-12-20 5 >&-",
       .exit_code = 1,
       .err = kSampleNote + "tallycal: cannot write standard output: Bad file descriptor\n"},
      {.calendars = {"two"},
       .script = "$T calendar show two.cal > /dev/full",
       .exit_code = 1,
       .err = "tallycal: cannot write standard output: No space left on device\n"},
      {.calendars = {"two"},
       .script = "printf '2024-12-20 5\\n' | $T add -f two.cal - > /dev/full",
       .exit_code = 1,
       .err = "tallycal: cannot write standard output: No space left on device\n"},
      {.script = "{ seq 1 100000 | $T to-sql -; echo \"tool $?\" >&2; } | head -n 2",
       .out = "1989-09-18\n1989-09-19\n",
       .err = "tool 0\n"},
      {.script = "$T calendar check /dev/urandom",
       .exit_code = 2,
       .err = "tallycal: cannot read calendar file /dev/urandom: not a regular file\n"},
      {.script = "$T calendar build /dev/zero -o z.cal",
       .exit_code = 2,
       .err = "tallycal: cannot read source /dev/zero: not a regular file\n"},
      {.script = "mkfifo f && $T calendar show f; echo $?; rm f",
       .out = "2\n",
       .err = "tallycal: cannot read calendar file f: not a regular file\n"},
      {.script = "head -c 65536 /dev/zero > big.cal && { $T calendar check big.cal; echo $?; $T "
                 "calendar show big.cal; echo $?; $T dif -f big.cal 2024-12-20 2024-12-31; echo "
                 "$?; } 2>&1 | sort | uniq -c | sed 's/^ *//'",
       .out = "3 2\n3 tallycal: cannot read calendar file big.cal: longer than 65535 bytes\n",
       .files = "big.cal\n"},
      {.script = "head -c 16777217 /dev/zero > big.toml && $T calendar build big.toml -o x.cal; "
                 "$T calendar build - -o x.cal < big.toml; echo $?",
       .out = "2\n",
       .err = "tallycal: cannot read source big.toml: longer than 16777216 bytes\n"
              "tallycal: cannot read source standard input: longer than 16777216 bytes\n",
       .files = "big.toml\n"},
  });
}

// What reaches the TOML parser is bounded: dotted parts of a key or header,
// nesting, line length.
TEST(TallycalCli, SourceBounds) {
  RunCases({
      {.script = "awk 'BEGIN { printf \"a\"; for (i = 0; i < 100000; i++) printf \".a\"; print \" "
                 "= 1\" }' > deep.toml && $T calendar build deep.toml -o x.cal",
       .exit_code = 2,
       .err = "tallycal: deep.toml:1:32: a key or table header with more than 16 dotted parts\n",
       .files = "deep.toml\n"},
      {.script = "awk 'BEGIN { printf \"[a\"; for (i = 0; i < 100000; i++) printf \".a\"; print "
                 "\"]\" }' > deep.toml && $T calendar build deep.toml -o x.cal",
       .exit_code = 2,
       .err = "tallycal: deep.toml:1:33: a key or table header with more than 16 dotted parts\n",
       .files = "deep.toml\n"},
      {.script =
           "awk 'BEGIN { printf \"x = \"; for (i = 0; i < 100000; i++) printf \"[\"; print \"\" }' "
           "> deep.toml && $T calendar build deep.toml -o x.cal",
       .exit_code = 2,
       .err = "tallycal: deep.toml:1:21: arrays, tables or brackets nested more than 16 deep\n",
       .files = "deep.toml\n"},
      {.script =
           "awk 'BEGIN { printf \"#\"; for (i = 0; i < 300000; i++) printf \"x\"; print \"\" }' > "
           "long.toml && $T calendar build long.toml -o x.cal",
       .exit_code = 2,
       .err = "tallycal: long.toml:1:262145: line longer than 262144 bytes\n",
       .files = "long.toml\n"},
      // Dots and brackets in strings and comments are not counted.
      {.script = "printf '[[calendar]] # [[[[[[[[[[[[[[[[[a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r\\n"
                 "code = \"A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R[[[[[[[[[[[[[[[[[[\"\\n' > ok.toml "
                 "&& $T calendar build ok.toml -o x.cal",
       .exit_code = 2,
       .err =
           "tallycal: ok.toml:2:8: code \"A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R[[[[[[[[[[[[[[[[[[\" "
           "must be 1 to 8 characters long\n"
           "tallycal: ok.toml:1:1: calendar has no \"workdays\"\n",
       .files = "ok.toml\n"},
  });
}

// rest.toml: STD and KEPT, Monday to Friday, with holidays on the Christmas
// weekend of 2021 (Saturday 25, Sunday 26); KEPT keeps them on purpose.
TEST(TallycalCli, HolidaysOnRestDays) {
  const std::string kept_problem =
      "rest.cal: entry 1 HolidayList = 2021-12-25 Sat, 2021-12-26 Sun: 2 holidays of calendar "
      "\"KEPT\" on days it does not work (Sun, Sat), which every count subtracts all the same\n";
  const std::string horizon =
      "tallycal: warning: calendar \"STD\" lists holidays in 2021 only; "
      "outside those years every working weekday counts\n";
  RunCases({
      // Left out when built, and said so; the count is the true one.
      {.copies = {"rest.toml"},
       .script = "$T calendar build rest.toml -o rest.cal && $T dif -f rest.cal 2021-12-20 "
                 "2022-01-03",
       .out = "8\n",
       .err = "tallycal: rest.toml: calendar \"STD\": left out 2 holidays on days it does not "
              "work: 2021-12-25 Sat, 2021-12-26 Sun\n" +
              horizon,
       .files = "rest.cal\nrest.toml\n"},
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
       .err = horizon +
              "tallycal: calendar file rest.cal (calendar \"KEPT\") has problems that change "
              "results (--force uses it anyway):\n  " +
              kept_problem},
      // show says so, and its source keeps them: building it gives the same file.
      {.calendars = {"rest"},
       .script = "$T calendar show rest.cal > again.toml; echo $?; $T calendar build again.toml "
                 "-o again.cal && cmp rest.cal again.cal && grep -A3 'code = \"KEPT\"' again.toml",
       .out = "1\ncode = \"KEPT\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
              "rest_day_holidays = \"keep\"\nholidays = [\n",
       .err = "tallycal: rest.cal: entry 1 (calendar \"KEPT\") has 2 holidays on days it does "
              "not work, which every count subtracts all the same: 2021-12-25 Sat, 2021-12-26 "
              "Sun\n",
       .files = "again.cal\nagain.toml\nrest.cal\nrest.toml\n"},
      // The shipped sample: Christmas 2021 fell on the weekend.
      {.script = "$T dif 2021-12-24 2021-12-27 && $T dif 2021-12-01 2022-01-01 && "
                 "$T add 2026-11-16 30",
       .out = "1\n23\n2026-12-29\n",
       .err = kSampleNote + kSampleNote + kSampleNote},
  });
}

// Files that are not calendars, and notes that leave results as they are.
TEST(TallycalCli, FileChecksBeforeWorkingDayCalls) {
  RunCases({
      {.script = "head -c 176 /dev/zero > z.cal && $T dif -f z.cal 2026-01-01 2026-02-01",
       .exit_code = 1,
       .err = "tallycal: calendar file z.cal (entry 0) has problems that change results (--force "
              "uses it anyway):\n"
              "  z.cal: entry 0 WorkDay = -------: no working weekday: every count is 0 and no "
              "move can end\n",
       .files = "z.cal\n"},
      // Entry 0 unused, SAT in entry 1: a blank code selects entry 0, so check lists
      // the problem that dif without -c meets, and -c sat is used.
      {.calendars = {"two"},
       .script = "cp two.cal u.cal && printf '        ' | dd of=u.cal conv=notrunc 2>/dev/null && "
                 "head -c 14 /dev/zero | dd of=u.cal bs=1 seek=8 conv=notrunc 2>/dev/null && "
                 "$T calendar check u.cal; echo $?; $T dif -f u.cal -c sat 2024-12-20 2024-12-31 "
                 "&& $T dif -f u.cal 2024-12-20 2024-12-31",
       .exit_code = 1,
       .out = "u.cal: entry 0 WorkDay = -------: no working weekday: every count is 0 and no move "
              "can end\n"
              "u.cal: note: entry 0 Code = \"        \": entry 0 is unused while entry 1 is in "
              "use\n1\n2\n",
       .err = "tallycal: calendar file u.cal (calendar \"\") has problems that change results "
              "(--force uses it anyway):\n"
              "  u.cal: entry 0 WorkDay = -------: no working weekday: every count is 0 and no "
              "move can end\n",
       .files = "two.cal\ntwo.toml\nu.cal\n"},
      // A Reserved byte of 9 in entry 0: notes only, and the file is used.
      {.calendars = {"two"},
       .script = "cp two.cal r.cal && printf '\\011' | dd of=r.cal bs=1 seek=21 conv=notrunc "
                 "2>/dev/null && $T calendar check r.cal && $T calendar show r.cal > /dev/null && "
                 "$T dif -f r.cal 2024-12-20 2024-12-31",
       .out = "r.cal: note: entry 0 Reserved = 9: not 0; it is never read\n5\n",
       .err = "tallycal: r.cal: note: entry 0 Reserved byte is 9, not 0\n",
       .files = "r.cal\ntwo.cal\ntwo.toml\n"},
      // WorkDaysPerWeek 4 against five flags: refused.
      {.calendars = {"two"},
       .script = "cp two.cal w.cal && printf '\\004' | dd of=w.cal bs=1 seek=8 conv=notrunc "
                 "2>/dev/null && $T add -f w.cal 2024-12-20 5",
       .exit_code = 1,
       .err = "tallycal: calendar file w.cal (calendar \"STD\") has problems that change "
              "results (--force uses it anyway):\n  w.cal: entry 0 WorkDaysPerWeek = 4: the "
              "WorkDay flags -MTWTF- hold 5 "
              "working days\n",
       .files = "two.cal\ntwo.toml\nw.cal\n"},
  });
}

TEST(TallycalCli, LongPathWithBlanksAndCase) {
  const std::string deep =
      "  Deep  Folder " + std::string(120, 'x') + "/ And\tMore  /" + std::string(90, 'Y');
  RunCases({
      {.calendars = {"two"},
       .script = "mkdir -p \"" + deep + "\" && cp two.cal \"" + deep +
                 "/ My  Calendar .CAL \" && $T add -f \"" + deep +
                 "/ My  Calendar .CAL \" 2024-12-20 5 && rm -r \"  Deep  Folder \"*",
       .out = "2024-12-31\n"},
  });
}

// The library loads the very bytes that the tool read and checked: a file
// rewritten while the tool runs never makes the library's report show.
TEST(TallycalCli, RewrittenFileNeverShowsTheReport) {
  RunCases({
      {.calendars = {"two", "other"},
       // The rewriting loop is told to stop and waited for, so that no copy of it
       // is still writing live.cal when the folder is compared.
       .script = "cp two.cal live.cal; while [ ! -e stop ]; do cp other.cal live.cal; "
                 "cp two.cal live.cal; done & w=$!; for i in $(seq 300); do $T add -f live.cal "
                 "-c STD 2024-12-20 5 >/dev/null 2>>err.txt; done; touch stop; wait $w; grep -c "
                 "'Terminating Error' err.txt; rm err.txt live.cal stop",
       .out = "0\n"},
  });
}

TEST(TallycalCli, BatchMode) {
  RunCases({
      {.calendars = {"two"},
       .script = "printf '2024-12-20 5\\nnot-a-date 1\\n2024-12-20\\t-1\\r\\n1 2 3\\n"
                 "2024-12-20 x\\n' | $T add -f two.cal -",
       .exit_code = 2,
       .out = "2024-12-31\n\n2024-12-19\n\n\n",
       .err = "tallycal: line 2: DATE \"not-a-date\"" + kNotSql +
              "tallycal: line 4: expected 2 fields, got 3\n"
              "tallycal: line 5: COUNT \"x\" is not a whole number from -32768 to 32767\n"},
      {.calendars = {"two"},
       .script = "printf '2024-12-20 2024-12-31\\nx\\001\"\\n' | $T dif -f two.cal --format json -",
       .exit_code = 2,
       .out = "{\"line\":1,\"from\":\"2024-12-20\",\"to\":\"2024-12-31\",\"result\":5}\n"
              "{\"line\":2,\"fields\":[\"x\\u0001\\\"\"],\"error\":\"expected 2 fields, got "
              "1\"}\n",
       .err = "tallycal: line 2: expected 2 fields, got 1\n"},
      {.script = "printf '2024-02-05\\n 5-Jan-91\\t\\n' | $T to-units --format json - && "
                 "printf '12559\\n' | $T to-art -",
       .out = "{\"line\":1,\"date\":\"2024-02-05\",\"result\":12559}\n"
              "{\"line\":2,\"date\":\" 5-Jan-91\",\"result\":475}\n 5-Feb-24\n"},
      // The highest code of any line: a refused call (1) below a bad input (2).
      {.calendars = {"two"},
       .script = "printf '9999-12-30 5\\n' | $T add -q -f two.cal -; echo $?; printf "
                 "'9999-12-30 5\\nx 1\\n' | $T add -q -f two.cal -",
       .exit_code = 2,
       .out = "\n1\n\n\n",
       .err = "tallycal: line 1: the result lies after 9999-12-31, where the library writes the "
              "year as ****: \"****-01-06\" (--raw prints it)\n"
              "tallycal: line 1: the result lies after 9999-12-31, where the library writes the "
              "year as ****: \"****-01-06\" (--raw prints it)\n"
              "tallycal: line 2: DATE \"x\"" +
              kNotSql},
      // A NUL byte makes the line a bad request, not a shorter field.
      {.calendars = {"two"},
       .script = "printf '2024-12-20\\000junk 5\\n2024-12-20 5\\n' | $T add -f two.cal -",
       .exit_code = 2,
       .out = "\n2024-12-31\n",
       .err = "tallycal: line 1: the line holds a NUL byte\n"},
      // Lines up to 4096 bytes (without the line end) are requests; a longer one is
      // refused without being echoed, however long it is.
      {.calendars = {"two"},
       .script = "printf '%-4094s 5\\r\\n' 2024-12-20 | $T add -f two.cal - && "
                 "{ printf '%-4095s 5\\n' 2024-12-20; yes 1 | head -c 20000000 | tr '\\n' ' '; "
                 "echo; echo 2024-12-20 5; } | $T add -f two.cal --format json -",
       .exit_code = 2,
       .out = "2024-12-31\n"
              "{\"line\":1,\"fields\":[],\"error\":\"the line is longer than 4096 bytes\"}\n"
              "{\"line\":2,\"fields\":[],\"error\":\"the line is longer than 4096 bytes\"}\n"
              "{\"line\":3,\"date\":\"2024-12-20\",\"count\":\"5\",\"result\":\"2024-12-31\"}\n",
       .err = "tallycal: line 1: the line is longer than 4096 bytes\n"
              "tallycal: line 2: the line is longer than 4096 bytes\n"},
      // Fields past those the request takes are counted, not kept.
      {.script = "printf '1 2 3 4 5 6\\n' | $T to-sql --format json -",
       .exit_code = 2,
       .out = "{\"line\":1,\"fields\":[\"1\",\"2\"],\"error\":\"expected 1 field, got 6\"}\n",
       .err = "tallycal: line 1: expected 1 field, got 6\n"},
      // JSON passes UTF-8 through and replaces bytes that are not UTF-8; messages
      // show them escaped.
      {.script = "printf 'caf\\303\\251\\n\\351t\\303\\251\\n' | $T to-units --format json -",
       .exit_code = 2,
       .out = "{\"line\":1,\"date\":\"caf\xc3\xa9\",\"error\":\"\\\"caf\xc3\xa9\\\" is neither an "
              "SQL date (2024-02-05) nor an ART date (15-Jan-91)\"}\n"
              "{\"line\":2,\"date\":\"\\ufffdt\xc3\xa9\",\"error\":\"\\\"\\\\xE9t\xc3\xa9\\\" is "
              "neither an SQL date (2024-02-05) nor an ART date (15-Jan-91)\"}\n",
       .err = "tallycal: line 1: \"caf\xc3\xa9\" is neither an SQL date (2024-02-05) nor an ART "
              "date (15-Jan-91)\n"
              "tallycal: line 2: \"\\xE9t\xc3\xa9\" is neither an SQL date (2024-02-05) nor an "
              "ART date (15-Jan-91)\n"},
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
       .err = unused,
       .files = "feed.toml\noffice.cal\noffice.toml\n"},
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
#ifdef TALLYCAL_HAVE_ICAL
      // Read as every source is: a regular file or -, bounded (the import where it is
      // built: with libical).
      {.copies = {"feed.toml"},
       .script = "$T calendar expand /dev/zero; echo $?; $T calendar import . --set x; echo $?; "
                 "$T calendar expand - < feed.toml",
       .exit_code = 2,
       .out = "2\n2\n",
       .err = "tallycal: cannot read /dev/zero: not a regular file\n"
              "tallycal: cannot read .: a folder, not a regular file\n"
              "tallycal: -:1:1: warning: holiday set \"office\" is not used by any calendar\n"
              "tallycal: -: no [[calendar]] table\n"},
#endif
      // Christmas 2022 on a Sunday, with 26 December a one-off date: the substitute
      // day is the 27th. The warnings name their lines; the build still succeeds.
      {.script = "printf '%s\\n' '[holidays.x]' 'years = [2022, 2022]' 'weekend = []' "
                 "'dates = [2022-12-26]' 'rules = [' "
                 "'  { month = 12, day = 25, observe = \"substitute\" },' "
                 "'  { month = 1, day = 1, to = 2021 },' ']' "
                 "'[holidays.y]' 'years = [2022, 2022]' 'dates = [2022-12-26]' "
                 "'rules = [{ month = 12, day = 25, observe = \"substitute\" }]' "
                 "'[[calendar]]' 'code = \"X\"' 'workdays = [\"Mon\", \"Tue\", \"Wed\", "
                 "\"Thu\", \"Fri\"]' 'use = [\"y\"]' 'holidays = [2022-12-25]' > x.toml && "
                 "$T calendar build x.toml -o x.cal && $T is-workday -f x.cal 2022-12-27",
       .exit_code = 1,
       .out = "no\n",
       .err = "tallycal: x.toml:3:11: warning: weekend = [] holds no weekend day, so "
              "\"observe\" never moves a day\n"
              "tallycal: x.toml:7:3: warning: the rule's years (to 2021) lie outside the set's "
              "years [2022, 2022], so it gives no day\n"
              "tallycal: x.toml:1:1: warning: holiday set \"x\" is not used by any calendar\n"
              "tallycal: x.toml: calendar \"X\": left out 1 holiday on days it does not work: "
              "2022-12-25 Sun\n",
       .files = "x.cal\nx.toml\n"},
      // The shipped federal holidays: New Year 2061 on a Saturday is observed on
      // Friday 2060-12-31.
      {.script = "$T calendar build '" TALLYCAL_TOOL_FIXTURES
                 "/../../../data/calendars/US.toml' -o us.cal 2>/dev/null && "
                 "$T is-workday -f us.cal 2060-12-31",
       .exit_code = 1,
       .out = "no\n",
       .files = "us.cal\n"},
#ifdef TALLYCAL_HAVE_ICAL
      {.copies = {"closed.ics"},
       .script = "$T calendar import closed.ics --set closed",
       .out = "# The holiday set \"closed\", imported from an iCalendar file by `tallycal "
              "calendar import`.\n\n[holidays.closed]\ndates = [\n  2024-12-24,  # Closed\n"
              "  2024-12-25,  # Closed\n  2024-12-26,  # Closed\n]\n"},
#endif
  });
}
