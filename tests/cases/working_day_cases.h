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
// copy; add and sub write into a 16-byte buffer of '#' with a zero at its end.
struct WorkingDayCase {
  char op;  // D dif, A add, S sub
  const char* code;
  const char* date;
  const char* to;  // dif only
  int16_t count;   // add/sub input, dif expected output
  const char* out;
  int32_t result;
};

inline constexpr WorkingDayCase kWorkingDayCases[] = {
    {'D', "std", "1989-09-18", "1989-09-25", 4, "", 1},
    {'D', "STD", "1989-09-25", "1989-09-18", -4, "", 1},
    {'D', "STD", "1989-09-18", "1989-09-18", 0, "", 1},
    {'D', "sat", "1989-09-18", "1989-09-25", 6, "", 1},
    {'A', "STD", "1989-09-19", nullptr, 1, "1989-09-21", 1},
    {'A', "STD", "1989-09-23", nullptr, 1, "1989-09-26", 1},
    {'A', "STD", "1989-09-23", nullptr, 0, "1989-09-25", 1},
    {'S', "STD", "1989-09-25", nullptr, 1, "1989-09-22", 1},
    {'S', "STD", "1989-09-22", nullptr, -1, "1989-09-25", 1},
    {'A', "Sat", "1989-09-22", nullptr, 1, "1989-09-23", 1},
    {'A', "STD", "1989-13-01", nullptr, 1, "###############", 0},
    {'A', "", "1989-09-23", nullptr, 1, "1989-09-26", 1},  // empty code: calendar 0
    {'A', "STDXXXXX", "1989-09-19", nullptr, 1, "###############", 0},
    {'A', "STD",
     "1989-09-19"
     "0123456789012345678901234567",
     nullptr, 1, "1989-09-21", 1},
    {'S', "STD", "1900-01-02", nullptr, 5, "###############", 0},  // before 1900-01-01
    {'A', "STD", "1989-09-19", nullptr, INT16_MIN, "###############", 0},
    {'S', "STD", "1989-09-19", nullptr, INT16_MIN, "###############", 0},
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
