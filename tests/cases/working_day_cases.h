// Case tables of the working-day entry points (DCALDIF, DCALADD, DCALSUB) with the
// calendars they run on, shared by the GoogleTest suite (tests/calendar) and the
// Windows test host (windows/).
#ifndef TALLYCAL_TESTS_CASES_WORKING_DAY_CASES_H
#define TALLYCAL_TESTS_CASES_WORKING_DAY_CASES_H

#include <cstdint>
#include <vector>

#include "support/calendar_builder.h"

namespace tallycal::cases {

// STD is Monday to Friday with one holiday, 1989-09-20; SAT works Monday to
// Saturday. The code decides which is used.
inline testing::CalendarLayout StdCalendar() {
  return {.code = "STD", .holidays = {3}};
}
inline testing::CalendarLayout SatCalendar() {
  return {.code = "SAT", .week = "-MTWTFS"};
}

// On the file of StdCalendar() and SatCalendar(). The code is passed in a writable
// copy.

// DCALDIF from `from` to `to`: the count it writes (into a variable holding 12345)
// and its result.
struct CountCase {
  const char* code;
  const char* from;
  const char* to;
  int16_t count;  // expected output
  int32_t result;
};

inline constexpr CountCase kCountCases[] = {
    {.code = "std", .from = "1989-09-18", .to = "1989-09-25", .count = 4, .result = 1},
    {.code = "STD", .from = "1989-09-25", .to = "1989-09-18", .count = -4, .result = 1},
    {.code = "STD", .from = "1989-09-18", .to = "1989-09-18", .count = 0, .result = 1},
    {.code = "sat", .from = "1989-09-18", .to = "1989-09-25", .count = 6, .result = 1},
};

// DCALADD (op 'A') and DCALSUB (op 'S') of `count` working days from `date`: what
// a 16-byte buffer of '#' with a zero at its end holds afterwards, and the result.
struct MoveCase {
  char op;
  const char* code;
  const char* date;
  int16_t count;  // input
  const char* out;
  int32_t result;
};

inline constexpr const char* kUntouched = "###############";

inline constexpr MoveCase kMoveCases[] = {
    {.op = 'A', .code = "STD", .date = "1989-09-19", .count = 1, .out = "1989-09-21", .result = 1},
    {.op = 'A', .code = "STD", .date = "1989-09-23", .count = 1, .out = "1989-09-26", .result = 1},
    {.op = 'A', .code = "STD", .date = "1989-09-23", .count = 0, .out = "1989-09-25", .result = 1},
    {.op = 'S', .code = "STD", .date = "1989-09-25", .count = 1, .out = "1989-09-22", .result = 1},
    {.op = 'S', .code = "STD", .date = "1989-09-22", .count = -1, .out = "1989-09-25", .result = 1},
    {.op = 'A', .code = "Sat", .date = "1989-09-22", .count = 1, .out = "1989-09-23", .result = 1},
    {.op = 'A', .code = "STD", .date = "1989-13-01", .count = 1, .out = kUntouched, .result = 0},
    // An empty code: calendar 0.
    {.op = 'A', .code = "", .date = "1989-09-23", .count = 1, .out = "1989-09-26", .result = 1},
    {.op = 'A',
     .code = "STDXXXXX",
     .date = "1989-09-19",
     .count = 1,
     .out = kUntouched,
     .result = 0},
    // Only the first 31 characters of a date text count.
    {.op = 'A',
     .code = "STD",
     .date = "1989-09-19"
             "0123456789012345678901234567",
     .count = 1,
     .out = "1989-09-21",
     .result = 1},
    // Before 1900-01-01.
    {.op = 'S', .code = "STD", .date = "1900-01-02", .count = 5, .out = kUntouched, .result = 0},
    {.op = 'A',
     .code = "STD",
     .date = "1989-09-19",
     .count = INT16_MIN,
     .out = kUntouched,
     .result = 0},
    {.op = 'S',
     .code = "STD",
     .date = "1989-09-19",
     .count = INT16_MIN,
     .out = kUntouched,
     .result = 0},
};

// Codes of every length, by DCALDIF from 2024-01-01 to 2024-01-08 on the file of
// CodeLengthCalendars(); a code that the file does not hold shows the report.
inline std::vector<testing::CalendarLayout> CodeLengthCalendars() {
  return {{.code = "ABCDEFGH"}, {.code = "X"}, {.code = "ABC"}};
}

struct CodeLengthCase {
  const char* code;
  int32_t result;
};

inline constexpr CodeLengthCase kCodeLengthCases[] = {
    {"", 1}, {"abc", 1}, {"abcdefgh", 1}, {"abcdefghij", 1}, {"abcdefg", 0},
};

}  // namespace tallycal::cases

#endif  // TALLYCAL_TESTS_CASES_WORKING_DAY_CASES_H
