// The tallycal command end to end on `calendar view`: a month or a year of a
// source's calendar as weeks, plain and in colour, and its refusals.
#include <string>

#include "cli_case.h"

namespace {

using tallycal::testing::RunCliCases;

// Ends in a blank so that rows can add their arguments straight after it. $T stays literal here
// and is expanded by the shell that runs the row. Text put in front, such as "NO_COLOR=1 ",
// becomes an assignment for that one command.
const std::string kView = "$T calendar view -f named.toml ";

// September 2022 of UK: the State Funeral on Monday 19, Saturdays and Sundays rest.
const std::string kPlainSeptember =
    "   September 2022\n"
    "Mo Tu We Th Fr Sa Su\n"
    "          1  2  3. 4.\n"
    " 5  6  7  8  9 10.11.\n"
    "12 13 14 15 16 17.18.\n"
    "19*20 21 22 23 24.25.\n"
    "26 27 28 29 30\n"
    "\n"
    "2022-09-19 Mon State Funeral\n";
// The same weeks as the plain text, but a colour takes the place of each mark: blue (34) for a
// rest day's "." and bold red (1;31) for a holiday's "*". In plain text the mark stands where the
// blank between two days would be, as in "19*20"; in colour that blank comes back after the reset,
// so the columns stay aligned.
const std::string kColourSeptember =
    "   September 2022\n"
    "Mo Tu We Th Fr Sa Su\n"
    "          1  2 \033[34m 3\033[0m \033[34m 4\033[0m\n"
    " 5  6  7  8  9 \033[34m10\033[0m \033[34m11\033[0m\n"
    "12 13 14 15 16 \033[34m17\033[0m \033[34m18\033[0m\n"
    "\033[1;31m19\033[0m 20 21 22 23 \033[34m24\033[0m \033[34m25\033[0m\n"
    "26 27 28 29 30\n"
    "\n"
    "2022-09-19 Mon State Funeral\n";

// A month plain and in colour: --color chooses, auto colours only a terminal (the
// row's own `script` gives one; $T is expanded before it runs) and NO_COLOR with any value turns
// auto's colour off.
TEST(TallycalCalendarView, AMonthPlainAndInColour) {
  // The runner's child has no terminal, so the first row's auto gives plain text, while
  // --color=always beats even NO_COLOR=1. `script` runs the command on a pseudo-terminal, which
  // turns each line end into CR LF, and tr removes the CR before the comparison. The NO_COLOR rows
  // show that its content does not matter, only that it has some: empty leaves the colour on, 0
  // turns it off. The "uk" row also shows that --calendar ignores case.
  RunCliCases({
      {.copies = {"named.toml"}, .script = kView + "--calendar UK 2022-09", .out = kPlainSeptember},
      {.copies = {"named.toml"},
       .script = kView + "--calendar uk --color=never 2022-09",
       .out = kPlainSeptember},
      {.copies = {"named.toml"},
       .script = "NO_COLOR=1 " + kView + "--calendar UK --color=always 2022-09",
       .out = kColourSeptember},
      {.copies = {"named.toml"},
       .script = "script -qec \"" + kView + "--calendar UK 2022-09\" /dev/null | tr -d '\\r'",
       .out = kColourSeptember},
      {.copies = {"named.toml"},
       .script =
           "NO_COLOR= script -qec \"" + kView + "--calendar UK 2022-09\" /dev/null | tr -d '\\r'",
       .out = kColourSeptember},
      {.copies = {"named.toml"},
       .script =
           "NO_COLOR=0 script -qec \"" + kView + "--calendar UK 2022-09\" /dev/null | tr -d '\\r'",
       .out = kPlainSeptember},
      // PLAIN works Saturdays: only Sunday rests; its 2021-12-25 is a Saturday holiday.
      {.copies = {"named.toml"},
       .script = kView + "--calendar PLAIN 2021-12",
       .out = "   December 2021\n"
              "Mo Tu We Th Fr Sa Su\n"
              "       1  2  3  4  5.\n"
              " 6  7  8  9 10 11 12.\n"
              "13 14 15 16 17 18 19.\n"
              "20 21 22 23 24 25*26.\n"
              "27 28 29 30 31\n"
              "\n"
              "2021-12-25 Sat\n"},
  });
}

// A year three months across from 80 columns (COLUMNS unset and not a terminal:
// 80), each row of months followed by its holidays; one month across below 80.
TEST(TallycalCalendarView, AYearThreeAcross) {
  // In the expected text a month is always six week rows high. January 2022 fills all six, so its
  // holiday follows at once; July to September need five, so an empty line stands before
  // 2022-09-19. Titles are centred over the 20 columns of a week: "2022" alone gets (20 - 4) / 2 =
  // 8 blanks. "unset COLUMNS" keeps a value from the environment from choosing the layout. The
  // rows with 80 and 79 sit on both sides of the limit, and sed keeps just enough lines to tell
  // the two layouts apart. Holidays without a name, such as 2022-06-03, end after the weekday.
  RunCliCases({
      {.copies = {"named.toml"},
       .script = "unset COLUMNS; " + kView + "--calendar UK 2022",
       .out = "                               2022\n"
              "\n"
              "      January                February                March\n"
              "Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su\n"
              "                1. 2.      1  2  3  4  5. 6.      1  2  3  4  5. 6.\n"
              " 3* 4  5  6  7  8. 9.   7  8  9 10 11 12.13.   7  8  9 10 11 12.13.\n"
              "10 11 12 13 14 15.16.  14 15 16 17 18 19.20.  14 15 16 17 18 19.20.\n"
              "17 18 19 20 21 22.23.  21 22 23 24 25 26.27.  21 22 23 24 25 26.27.\n"
              "24 25 26 27 28 29.30.  28                     28 29 30 31\n"
              "31\n"
              "2022-01-03 Mon New Year's Day (observed)\n"
              "\n"
              "       April                   May                    June\n"
              "Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su\n"
              "             1  2. 3.                     1.         1  2  3* 4. 5.\n"
              " 4  5  6  7  8  9.10.   2  3  4  5  6  7. 8.   6  7  8  9 10 11.12.\n"
              "11 12 13 14 15 16.17.   9 10 11 12 13 14.15.  13 14 15 16 17 18.19.\n"
              "18 19 20 21 22 23.24.  16 17 18 19 20 21.22.  20 21 22 23 24 25.26.\n"
              "25 26 27 28 29 30.     23 24 25 26 27 28.29.  27 28 29 30\n"
              "                       30 31\n"
              "2022-06-03 Fri\n"
              "\n"
              "        July                  August               September\n"
              "Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su\n"
              "             1  2. 3.   1  2  3  4  5  6. 7.            1  2  3. 4.\n"
              " 4  5  6  7  8  9.10.   8  9 10 11 12 13.14.   5  6  7  8  9 10.11.\n"
              "11 12 13 14 15 16.17.  15 16 17 18 19 20.21.  12 13 14 15 16 17.18.\n"
              "18 19 20 21 22 23.24.  22 23 24 25 26 27.28.  19*20 21 22 23 24.25.\n"
              "25 26 27 28 29 30.31.  29 30 31               26 27 28 29 30\n"
              "\n"
              "2022-09-19 Mon State Funeral\n"
              "\n"
              "      October                November               December\n"
              "Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su\n"
              "                1. 2.      1  2  3  4  5. 6.            1  2  3. 4.\n"
              " 3  4  5  6  7  8. 9.   7  8  9 10 11 12.13.   5  6  7  8  9 10.11.\n"
              "10 11 12 13 14 15.16.  14 15 16 17 18 19.20.  12 13 14 15 16 17.18.\n"
              "17 18 19 20 21 22.23.  21 22 23 24 25 26.27.  19 20 21 22 23 24.25.\n"
              "24 25 26 27 28 29.30.  28 29 30               26*27*28 29 30 31.\n"
              "31\n"
              "2022-12-26 Mon Boxing Day\n"
              "2022-12-27 Tue Christmas Day (observed)\n"},
      {.copies = {"named.toml"},
       .script = "COLUMNS=80 " + kView + "--calendar UK 2022 | sed -n 3,5p",
       .out = "      January                February                March\n"
              "Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su   Mo Tu We Th Fr Sa Su\n"
              "                1. 2.      1  2  3  4  5. 6.      1  2  3  4  5. 6.\n"},
      {.copies = {"named.toml"},
       .script = "COLUMNS=79 " + kView + "--calendar UK 2022 | sed -n 1,14p",
       .out = "        2022\n"
              "\n"
              "      January\n"
              "Mo Tu We Th Fr Sa Su\n"
              "                1. 2.\n"
              " 3* 4  5  6  7  8. 9.\n"
              "10 11 12 13 14 15.16.\n"
              "17 18 19 20 21 22.23.\n"
              "24 25 26 27 28 29.30.\n"
              "31\n"
              "2022-01-03 Mon New Year's Day (observed)\n"
              "\n"
              "      February\n"
              "Mo Tu We Th Fr Sa Su\n"},
  });
}

// Refusals leave standard output empty and end with exit code 2. The row for --color=yes looks
// different because it sends the message through a pipe: the text then arrives in `out`, and the
// exit code is that of head, which is 0.
TEST(TallycalCalendarView, Refusals) {
  // Starts with the closing quote of the refused text, so a row writes only the opening quote and
  // the text itself, as in "\"2022-13" + period.
  const std::string period = "\" must be a year 1900 to 9999 (2024) or a month YYYY-MM (2024-05)\n";
  // The periods each break one rule: 2022-13 has no such month, 1899 is one below the first year,
  // and 2022-1 lacks the second digit of the month. The first row gives a valid year but no
  // calendar, which is refused because the file holds two. The last row copies no fixture, so
  // none.toml cannot exist in its new folder.
  RunCliCases({
      {.copies = {"named.toml"},
       .script = kView + "2022",
       .exit_code = 2,
       .err = "tallycal: named.toml holds 2 calendars; name one with --calendar (UK, PLAIN)\n"},
      {.copies = {"named.toml"},
       .script = kView + "--calendar UK 2022-13",
       .exit_code = 2,
       .err = "tallycal: \"2022-13" + period},
      {.copies = {"named.toml"},
       .script = kView + "--calendar UK 1899",
       .exit_code = 2,
       .err = "tallycal: \"1899" + period},
      {.copies = {"named.toml"},
       .script = kView + "--calendar UK 2022-1",
       .exit_code = 2,
       .err = "tallycal: \"2022-1" + period},
      {.copies = {"named.toml"},
       .script = kView + "--calendar UK --color=yes 2022 2>&1 | head -1",
       .out = "tallycal: --color: yes not in {always,never,auto}\n"},
      {.script = "$T calendar view -f none.toml 2022",
       .exit_code = 2,
       .err = "tallycal: cannot read none.toml: No such file or directory\n"},
  });
}

}  // namespace
