// The conventions and CSV batch input of the tallycal command, end to end.
// conv.toml: STD works Monday to Friday with 2024-12-25, 2024-12-26 and 2025-01-01
// as holidays; MWF works Monday, Wednesday and Friday. 2024-12-21, 2024-08-31 and
// 2024-06-01 are Saturdays.
#include <string>

#include "cli_case.h"

namespace {

using tallycal::testing::kSampleNote;
using tallycal::testing::RunCliCases;

const std::string kAfter2100 =
    "tallycal: warning: a date after 2100-02-28: the library's calendar has 2100-02-29, so from "
    "2100-03-01 on its dates and weekdays differ from the Gregorian ones\n";

// "$T SUB -f conv.cal ARGS" for each ARGS.
std::string Each(const std::string& sub, const std::vector<std::string>& args) {
  std::string script;
  for (const std::string& a : args) {
    script += (script.empty() ? "" : " && ") + std::string("$T ") + sub + " -f conv.cal " + a;
  }
  return script;
}

TEST(TallycalConventions, IsWorkdayAnswersByExitStatus) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = "for d in 2024-12-24 2024-12-25 2024-12-28; do $T is-workday -f conv.cal $d; "
                 "echo $?; done; $T is-workday -f conv.cal -c mwf 2024-12-24; echo $?",
       .out = "yes\n0\nno\n1\nno\n1\nno\n1\n"},
      // Every error exits 2: a bad date, an unknown code, a missing file, usage.
      {.calendars = {"conv"},
       .script = "$T is-workday -f conv.cal 2024-02-30; echo $?; $T is-workday -f conv.cal -c XX "
                 "2024-12-24 2>/dev/null; echo $?; $T is-workday -f none.cal 2024-12-24 "
                 "2>/dev/null; echo $?; $T is-workday 2>/dev/null; echo $?",
       .out = "2\n2\n2\n2\n",
       .err = "tallycal: DATE \"2024-02-30\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
              "9999-12-31)\n"},
  });
}

TEST(TallycalConventions, RollByEachConvention) {
  // Per convention: a holiday, a Saturday ending August, a Saturday starting June.
  std::string script = "$T roll -f conv.cal 2024-12-28";
  for (const char* c : {"following", "preceding", "modified-following", "modified-preceding"}) {
    script +=
        std::string(" && echo ") + c + " && " +
        Each(std::string("roll --convention ") + c, {"2024-12-25", "2024-08-31", "2024-06-01"});
  }
  RunCliCases({
      {.calendars = {"conv"},
       .script = script,
       .out = "2024-12-30\n"
              "following\n2024-12-27\n2024-09-02\n2024-06-03\n"
              "preceding\n2024-12-24\n2024-08-30\n2024-05-31\n"
              "modified-following\n2024-12-27\n2024-08-30\n2024-06-03\n"
              "modified-preceding\n2024-12-24\n2024-08-30\n2024-06-03\n"},
      {.calendars = {"conv"},
       .script = "$T roll -f conv.cal --convention backward 2024-12-25",
       .exit_code = 2,
       .err = "tallycal: --convention: backward not in {following,preceding,modified-following,"
              "modified-preceding}\ntallycal: run tallycal --help for the usage\n"},
  });
}

TEST(TallycalConventions, ListAndInclusiveCounts) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = Each("list", {"2024-12-21 2025-01-03", "--inclusive 2024-12-30 2025-01-03",
                               "2024-12-25 2024-12-25 --inclusive", "2025-01-03 2024-12-21",
                               "-c MWF 2024-12-21 2024-12-28"}),
       .out = "2024-12-23\n2024-12-24\n2024-12-27\n2024-12-30\n2024-12-31\n2025-01-02\n"
              "2024-12-30\n2024-12-31\n2025-01-02\n2025-01-03\n"
              "2024-12-23\n2024-12-25\n2024-12-27\n"},
      // NETWORKDAYS: TO counts when it is a working day; reversed, minus [TO, FROM].
      {.calendars = {"conv"},
       .script =
           Each("dif", {"2024-12-23 2024-12-27", "--inclusive 2024-12-23 2024-12-27",
                        "--inclusive 2024-12-27 2024-12-23", "--inclusive 2024-12-23 2024-12-25",
                        "--inclusive 2024-12-25 2024-12-23", "--inclusive 2024-12-24 2024-12-24",
                        "--inclusive 2024-12-25 2024-12-25"}),
       .out = "2\n3\n-3\n2\n-2\n1\n0\n"},
      // Up to the last day there is, with no day after it.
      {.calendars = {"conv"},
       .script = "test \"$(" + Each("dif", {"-c MWF --inclusive 9999-12-01 9999-12-31"}) +
                 ")\" = \"$(" + Each("list", {"-c MWF --inclusive 9999-12-01 9999-12-31"}) +
                 " | wc -l)\" && echo same",
       .out = "same\n",
       .err = kAfter2100 + kAfter2100},
  });
}

TEST(TallycalConventions, NthWorkingDayOfAMonth) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = Each("nth", {"1 2025-01", "3 2024-12", "-1 2024-12", "-3 2024-12", "20 2024-12",
                              "-20 2024-12", "+1 2024-12 -c mwf"}),
       .out = "2025-01-02\n2024-12-04\n2024-12-31\n2024-12-27\n2024-12-31\n2024-12-02\n"
              "2024-12-02\n"},
      {.calendars = {"conv"},
       .script = "$T nth -f conv.cal 21 2024-12; echo $?; $T nth -f conv.cal 0 2024-12; echo $?; "
                 "$T nth -f conv.cal 1 2024-1; echo $?",
       .out = "1\n2\n2\n",
       .err = "tallycal: 2024-12 has 20 working days, fewer than 21\n"
              "tallycal: N \"0\" is not a whole number from 1 to 32767 or -32767 to -1\n"
              "tallycal: MONTH \"2024-1\" is not a month (YYYY-MM, 1900-01 to 9999-12)\n"},
  });
}

// What add and sub do from a non-working start and for COUNT 0, and --convention.
TEST(TallycalConventions, AddAndSubFromRestDaysAndRolledStarts) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = Each("add",
                      {"2024-12-20 1", "2024-12-21 1", "2024-12-21 0", "2024-12-21 -1",
                       "--convention preceding 2024-12-21 1", "--convention following 2024-12-21 1",
                       "--convention modified-following 2024-08-31 1"}) +
                 " && " +
                 Each("sub", {"2024-12-23 1", "2024-12-21 1", "2024-12-21 0", "2024-12-25 0",
                              "--convention following 2024-12-25 1"}),
       .out = "2024-12-23\n2024-12-24\n2024-12-23\n2024-12-20\n2024-12-23\n2024-12-24\n"
              "2024-09-02\n"
              "2024-12-20\n2024-12-20\n2024-12-20\n2024-12-24\n2024-12-24\n"},
  });
}

// At the ends of the dates (ends.toml: 1900-01-01, 02 and 9999-12-30, 31 are
// holidays): a modified roll that finds no working day before the end goes the other
// way; a plain one that finds none says so.
TEST(TallycalConventions, ConventionsAtTheEndsOfTheDates) {
  const struct {
    std::string args;
    int exit_code;
    std::string out, err;
  } kCases[] = {
      {"roll -c ALL --convention modified-following 9999-12-31", 0, "9999-12-29\n", ""},
      {"roll -c ALL --convention modified-following 9999-12-30", 0, "9999-12-29\n", ""},
      {"roll -c ALL --convention modified-preceding 9999-12-31", 0, "9999-12-29\n", ""},
      {"roll -c ALL --convention preceding 9999-12-31", 0, "9999-12-29\n", ""},
      // 9999-12-28 and 29 are the weekend by the library's weekdays.
      {"roll -c STD --convention modified-following 9999-12-31", 0, "9999-12-27\n", ""},
      {"roll -c ALL --convention modified-preceding 1900-01-01", 0, "1900-01-03\n", ""},
      {"roll -c ALL --convention modified-following 1900-01-01", 0, "1900-01-03\n", ""},
      {"roll -c ALL --convention following 9999-12-31", 1, "",
       "tallycal: no working day on or after 9999-12-31 (the dates end at 9999-12-31)\n"},
      {"roll -c ALL 9999-12-30", 1, "",
       "tallycal: no working day on or after 9999-12-30 (the dates end at 9999-12-31)\n"},
      {"roll -c ALL --convention preceding 1900-01-02", 1, "",
       "tallycal: no working day on or before 1900-01-02 (the dates begin at 1900-01-01)\n"},
      {"add -c ALL --convention modified-following 9999-12-31 -1", 0, "9999-12-28\n", ""},
      {"sub -c ALL --convention preceding 1900-01-01 1", 1, "",
       "tallycal: no working day on or before 1900-01-01 (the dates begin at 1900-01-01)\n"},
      {"is-workday -c ALL 9999-12-31", 1, "no\n", ""},
      {"dif -c ALL --inclusive 9999-12-28 9999-12-31", 0, "2\n", ""},
      {"list -c ALL --inclusive 9999-12-28 9999-12-31", 0, "9999-12-28\n9999-12-29\n", ""},
      {"nth -c ALL -1 9999-12", 0, "9999-12-29\n", ""},
      {"nth -c ALL 1 1900-01", 0, "1900-01-03\n", ""},
  };
  for (const auto& c : kCases) {
    RunCliCases({{.calendars = {"ends"},
                  .script = "$T " + c.args + " -q -f ends.cal",
                  .exit_code = c.exit_code,
                  .out = c.out,
                  .err = c.err}});
  }
}

// A calendar without a working weekday, used with --force, answers as the library
// does (DCALDIF counts 0, no day is a working day); a roll onto a working day finds
// none.
TEST(TallycalConventions, NoWorkingWeekdayWithForce) {
  const struct {
    std::string args;
    int exit_code;
    std::string out, err;
  } kCases[] = {
      {"is-workday 2024-12-24", 1, "no\n", ""},
      {"dif 2024-12-01 2024-12-31", 0, "0\n", ""},
      {"dif --inclusive 2024-12-01 2024-12-31", 0, "0\n", ""},
      {"dif --inclusive 2024-12-31 2024-12-01", 0, "0\n", ""},
      {"list 2024-12-01 2024-12-31", 0, "", ""},
      {"list --inclusive 2024-12-01 2024-12-31", 0, "", ""},
      {"nth 1 2024-12", 1, "", "tallycal: 2024-12 has 0 working days, fewer than 1\n"},
      {"nth -1 2024-12", 1, "", "tallycal: 2024-12 has 0 working days, fewer than 1\n"},
      {"roll 2024-12-25", 1, "",
       "tallycal: no working day on or after 2024-12-25 (the dates end at 9999-12-31)\n"},
      {"roll --convention preceding 2024-12-25", 1, "",
       "tallycal: no working day on or before 2024-12-25 (the dates begin at 1900-01-01)\n"},
      {"roll --convention modified-preceding 2024-12-25", 1, "",
       "tallycal: no working day from 1900-01-01 to 9999-12-31, before or after 2024-12-25\n"},
      {"add --convention modified-following 2024-12-25 1", 1, "",
       "tallycal: no working day from 1900-01-01 to 9999-12-31, before or after 2024-12-25\n"},
  };
  for (const auto& c : kCases) {
    RunCliCases({{.script = "head -c 176 /dev/zero > z.cal && $T " + c.args + " -f z.cal --force",
                  .exit_code = c.exit_code,
                  .out = c.out,
                  .err = c.err,
                  .files = "z.cal\n"}});
  }
  // The batch forms: a "no" per line (an answer, exit 0 as in batch mode), an empty
  // list per line.
  RunCliCases({{.script = "head -c 176 /dev/zero > z.cal && printf '2024-12-24\\n2024-12-25\\n' | "
                          "$T is-workday -f z.cal --force -; echo $?; printf '2024-12-01 "
                          "2024-12-31\\n' | $T list -f z.cal --force -",
                .out = "no\nno\n0\n\n",
                .files = "z.cal\n"}});
}

TEST(TallycalConventions, TodayIsTheLocalDate) {
  // Zones 26 hours apart never share a date.
  const std::string same =
      "test \"$(TZ=$z $T to-units today)\" = \"$($T to-units \"$(TZ=$z date +%F)\")\"";
  RunCliCases({
      {.script = "for z in AAA-14 BBB+12; do " + same +
                 " || echo differs in $z; done; test \"$(TZ=AAA-14 $T to-units today)\" != "
                 "\"$(TZ=BBB+12 $T to-units today)\" && echo two dates",
       .out = "two dates\n"},
      {.calendars = {"conv"},
       .script = "test \"$(printf 'today 0\\n' | $T add -q -f conv.cal -)\" = \"$($T add -q -f "
                 "conv.cal \"$(date +%F)\" 0)\" && $T dif -q -f conv.cal today today",
       .out = "0\n"},
  });
}

TEST(TallycalConventions, BatchForms) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = "printf '2024-12-25\\n2024-12-27\\nbad\\n' | $T is-workday -f conv.cal - || "
                 "echo failed; printf '2024-12-23 2024-12-28\\n2024-12-28 2024-12-23\\n' | "
                 "$T list -f conv.cal - && printf '2024-12-25\\n' | $T roll -f conv.cal "
                 "--convention preceding - && printf '1 2024-12\\n21 2024-12\\n' | $T nth -f "
                 "conv.cal - || echo failed",
       .out = "no\nyes\n\nfailed\n2024-12-23 2024-12-24 2024-12-27\n\n2024-12-24\n2024-12-02\n\n"
              "failed\n",
       .err = "tallycal: line 3: DATE \"bad\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
              "9999-12-31)\ntallycal: line 2: 2024-12 has 20 working days, fewer than 21\n"},
      {.calendars = {"conv"},
       .script = "printf '2024-12-23 2024-12-28\\n' | $T list -f conv.cal --format json - && "
                 "printf '2024-12-23 2024-12-27\\n' | $T dif -f conv.cal --inclusive --format "
                 "json -",
       .out = "{\"line\":1,\"from\":\"2024-12-23\",\"to\":\"2024-12-28\",\"result\":["
              "\"2024-12-23\",\"2024-12-24\",\"2024-12-27\"]}\n"
              "{\"line\":1,\"from\":\"2024-12-23\",\"to\":\"2024-12-27\",\"result\":3}\n"},
  });
}

TEST(TallycalConventions, CsvBatch) {
  RunCliCases({
      // Quoting kept byte for byte, the header written back, a quoted line break,
      // CR LF ends, a blank line and a comment passed through, a bad line in the
      // middle (counted by the line it starts on).
      {.calendars = {"conv"},
       .script = "printf 'id,\"start day\",n,note\\r\\n1,2024-12-20,1,\"a, \"\"b\"\"\\nc\"\\r\\n"
                 "\\r\\n# skip, me\\r\\n2,bad,1,x\\r\\n3,2024-12-21,1,\\r\\n' | $T add -f conv.cal "
                 "--delimiter , --header --columns 'start day,n' --comment '#' "
                 "--result-name 'next, day' -",
       .exit_code = 2,
       .out = "id,\"start day\",n,note,\"next, day\"\r\n1,2024-12-20,1,\"a, \"\"b\"\"\nc\","
              "2024-12-23\r\n\r\n# skip, me\r\n2,bad,1,x,\r\n3,2024-12-21,1,,2024-12-24\r\n",
       .err = "tallycal: line 6: DATE \"bad\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
              "9999-12-31)\n"},
      // Columns by position, a per-line code, an unknown code on one line.
      {.calendars = {"conv"},
       .script = "printf 'MWF;x;2024-12-24\\nstd;y;2024-12-24\\nNO;z;2024-12-24\\n\"\";q;"
                 "2024-12-25\\n' | $T is-workday -f conv.cal --delimiter ';' --columns 3,1 -",
       .exit_code = 2,
       .out = "MWF;x;2024-12-24;no\nstd;y;2024-12-24;yes\nNO;z;2024-12-24;\n\"\";q;2024-12-25;no\n",
       .err = "tallycal: line 3: no calendar \"NO\" in conv.cal; its codes are STD, MWF\n"},
      // Fewer fields than the columns, an unclosed quote.
      {.calendars = {"conv"},
       .script = "printf '2024-12-20\\n2024-12-20,2024-12-27\\n\"2024-12-20,x\\n' | $T dif -f "
                 "conv.cal --delimiter , -",
       .exit_code = 2,
       .out = "2024-12-20,\n2024-12-20,2024-12-27,3\n\"2024-12-20,x\n,\n",
       .err = "tallycal: line 1: expected at least 2 fields, got 1\n"
              "tallycal: line 3: a quoted field is not closed before the end of the input\n"},
      {.calendars = {"conv"},
       .script = "printf 'd,n,c\\n2024-12-21,0,mwf\\n' | $T add -f conv.cal --delimiter , --header "
                 "--columns d,n,c --format json -",
       .out = "{\"line\":2,\"date\":\"2024-12-21\",\"count\":\"0\",\"result\":\"2024-12-23\"}\n"},
  });
}

// CSV as spreadsheets and users write it: a byte-order mark, a name twice in the
// header, empty cells (missing values), padded cells.
TEST(TallycalConventions, CsvAsUsersFilesCome) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string add = "$T add -f conv.cal --delimiter , ";
  RunCliCases({
      // The mark is in no header name and is written back where it was.
      {.calendars = {"conv"},
       .script = "printf '\\357\\273\\277day,n,id\\r\\n2024-12-20,1,7\\r\\n' | " + add +
                 "--header --columns day,n -",
       .out = mark + "day,n,id,result\r\n2024-12-20,1,7,2024-12-23\r\n"},
      {.calendars = {"conv"},
       .script = "printf '\\357\\273\\2772024-12-20,1\\n' | " + add + "-",
       .out = mark + "2024-12-20,1,2024-12-23\n"},
      {.calendars = {"conv"},
       .script = "printf '\\357\\273\\2772024-12-20,1\\n' | " + add + "--format json -",
       .out = "{\"line\":1,\"date\":\"2024-12-20\",\"count\":\"1\",\"result\":\"2024-12-23\"}\n"},
      // A name the header holds twice (or more) is not guessed at.
      {.calendars = {"conv"},
       .script = "printf 'day,n,day,x,day\\n2024-12-20,1,x,y,z\\n' | " + add +
                 "--header --columns day,n -",
       .exit_code = 2,
       .err = "tallycal: --columns: the header has 3 columns named \"day\", at positions 1, 3 "
              "and 5; pick one by its position\n"},
      {.calendars = {"conv"},
       .script = "printf 'day,n,day\\n2024-12-20,1,x\\n' | " + add + "--header --columns 1,n -",
       .out = "day,n,day,result\n2024-12-20,1,x,2024-12-23\n"},
      // An empty request field gives an empty result, with no error; a code column
      // that is empty is the code "" as before.
      {.calendars = {"conv"},
       .script = "printf '2024-12-20,1,std\\n,1,std\\n2024-12-20,,std\\n\"\",\"\",std\\n"
                 "2024-12-20,1,\\n' | " +
                 add + "--columns 1,2,3 -",
       .out = "2024-12-20,1,std,2024-12-23\n,1,std,\n2024-12-20,,std,\n\"\",\"\",std,\n"
              "2024-12-20,1,,2024-12-23\n"},
      {.calendars = {"conv"},
       .script = "printf ',2024-12-31\\n' | $T dif -f conv.cal --delimiter , --inclusive - && "
                 "printf '2024-12,\\n' | $T nth -f conv.cal --delimiter , --columns 2,1 - && "
                 "printf ',x\\n' | $T is-workday -f conv.cal --delimiter , - && printf ',\\n' | "
                 "$T to-sql --delimiter , -",
       .out = ",2024-12-31,\n2024-12,,\n,x,\n,,\n"},
      {.calendars = {"conv"},
       .script = "printf '2024-12-20,1\\n,1\\n' | " + add + "--format json -",
       .out = "{\"line\":1,\"date\":\"2024-12-20\",\"count\":\"1\",\"result\":\"2024-12-23\"}\n"
              "{\"line\":2,\"date\":\"\",\"count\":\"1\",\"result\":null}\n"},
      // --empty error refuses them as before.
      {.calendars = {"conv"},
       .script = "printf '2024-12-20,1\\n,1\\n2024-12-20,\\n' | " + add + "--empty error -",
       .exit_code = 2,
       .out = "2024-12-20,1,2024-12-23\n,1,\n2024-12-20,,\n",
       .err = "tallycal: line 2: DATE \"\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
              "9999-12-31)\ntallycal: line 3: COUNT \"\" is not a whole number from -32768 to "
              "32767\n"},
      // Padded cells are refused, and read with --trim (header names and codes too);
      // the record is written back as it came.
      {.calendars = {"conv"},
       .script = "printf ' 2024-12-20, 1\\n' | " + add + "-",
       .exit_code = 2,
       .out = " 2024-12-20, 1,\n",
       .err = "tallycal: line 1: DATE \" 2024-12-20\" is not an SQL date (YYYY-MM-DD, "
              "1900-01-01 to 9999-12-31)\n"},
      {.calendars = {"conv"},
       .script = "printf 'day , n\\n 2024-12-20\\t, 1 ,\\n\" 2024-12-21 \",0\\n  ,1\\n' | " + add +
                 "--trim --header --columns day,n -",
       .out = "day , n,result\n 2024-12-20\t, 1 ,,2024-12-23\n\" 2024-12-21 \",0,2024-12-23\n"
              "  ,1,\n"},
      {.calendars = {"conv"},
       .script = "printf '2024-12-24, mwf \\n' | $T is-workday -f conv.cal --delimiter , "
                 "--trim --columns 1,2 -",
       .out = "2024-12-24, mwf ,no\n"},
  });
}

// The conventions use a calendar file as dif, add and sub do: read once (a regular
// file only), checked, and loaded from those bytes, so a read-only file serves.
TEST(TallycalConventions, UseTheFileAsTheOtherCallsDo) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = "chmod 444 conv.cal && $T is-workday -f conv.cal 2024-12-24 && $T list -f "
                 "conv.cal 2024-12-23 2024-12-25 && $T nth --force -f conv.cal -1 2024-12",
       .out = "yes\n2024-12-23\n2024-12-24\n2024-12-31\n"},
      {.script = "$T is-workday -f /dev/zero 2024-12-24; echo $?; $T nth -f . 1 2024-12; echo $?; "
                 "$T roll -f /dev/zero 2024-12-25; echo $?",
       .out = "2\n2\n2\n",
       .err = "tallycal: cannot read calendar file /dev/zero: not a regular file\n"
              "tallycal: cannot read calendar file .: a folder, not a regular file\n"
              "tallycal: cannot read calendar file /dev/zero: not a regular file\n"},
      // Output lost is an error, 2 by is-workday's convention.
      {.calendars = {"conv"},
       .script = "$T is-workday -f conv.cal 2024-12-24 >/dev/full; echo $?",
       .out = "2\n",
       .err = "tallycal: cannot write standard output: No space left on device\n"},
  });
}

// CSV batch keeps batch mode's limits: a record over 4 KiB or holding a NUL byte is
// a bad request (exit 2); the horizon warning comes once per calendar of the run.
TEST(TallycalConventions, CsvBatchLimitsAndWarnings) {
  RunCliCases({
      {.calendars = {"conv"},
       .script = "{ printf '2024-12-20,1\\n'; head -c 5000 /dev/zero | tr '\\0' x; printf ',1\\n"
                 "2024-12-20\\0,1\\n'; } | $T add -f conv.cal --delimiter , -",
       .exit_code = 2,
       .out = std::string("2024-12-20,1,2024-12-23\n,\n2024-12-20\0,1,\n", 41),
       .err = "tallycal: line 2: record longer than 4096 bytes\n"
              "tallycal: line 3: the record holds a NUL byte\n"},
      {.calendars = {"conv"},
       .script = "printf '2030-01-07,1,STD\\n2030-01-07,1,std\\n2030-01-07,1,MWF\\n' | $T add -f "
                 "conv.cal --delimiter , --columns 1,2,3 -",
       .out = "2030-01-07,1,STD,2030-01-08\n2030-01-07,1,std,2030-01-08\n"
              "2030-01-07,1,MWF,2030-01-09\n",
       .err = "tallycal: warning: calendar \"STD\" lists holidays from 2024 to 2025 only; outside "
              "those years every working weekday counts\n"},
  });
}

TEST(TallycalConventions, UsageErrors) {
  const std::string usage = "tallycal: run tallycal --help for the usage\n";
  RunCliCases({
      {.script = "$T add --format json 2024-12-20 1",
       .exit_code = 2,
       .err = "tallycal: --format applies to batch mode only: give - in place of the arguments\n"},
      {.script = "$T add -c STD --delimiter , --columns 1,2,3 - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --columns names a calendar code column: --code cannot be given too\n"},
      {.script = "$T add --header - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --header, --columns, --result-name, --comment, --empty and --trim need "
              "--delimiter\n"},
      {.script = "$T add --trim - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --header, --columns, --result-name, --comment, --empty and --trim need "
              "--delimiter\n"},
      {.script = "$T add --delimiter '' - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --delimiter takes one character other than a quote or a line end\n"},
      {.script = "$T add --delimiter , --comment '' - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --comment takes one character other than a quote or a line end\n"},
      {.script = "$T add --delimiter , --empty skip - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --empty: skip not in {blank,error}\n" + usage},
      {.script = "$T add --delimiter , --columns date,count - </dev/null",
       .exit_code = 2,
       .err =
           kSampleNote + "tallycal: --columns: column \"date\" is named, which needs --header\n"},
      {.script = "printf 'a,b\\n' | $T add --delimiter , --header --columns a,c -",
       .exit_code = 2,
       .err = kSampleNote +
              "tallycal: --columns: no column \"c\" in the header; it has \"a\", \"b\"\n"},
      {.script = "$T to-sql --delimiter , --columns 1,2 - </dev/null",
       .exit_code = 2,
       .err = "tallycal: --columns: to-sql takes 1 column\n"},
      {.script = "$T ad 2024-12-20 1",
       .exit_code = 2,
       .err = "tallycal: no subcommand \"ad\"; did you mean \"add\"?\n" + usage},
      {.script = "$T is-wrkday 2024-12-20",
       .exit_code = 2,
       .err = "tallycal: no subcommand \"is-wrkday\"; did you mean \"is-workday\"?\n" + usage},
      {.script = "$T add --help | grep -c \"roll='forward'\" && $T is-workday --help | grep -c "
                 "'1 for no'",
       .out = "1\n1\n"},
  });
}

}  // namespace
