// Case tables of the SQL date exports, DSQLTOUNITS and DUNITSTOSQL, shared by the
// GoogleTest suite (tests/dates) and the Windows test host (windows/).
#ifndef TALLYCAL_TESTS_CASES_SQL_DATE_CASES_H
#define TALLYCAL_TESTS_CASES_SQL_DATE_CASES_H

#include <cstdint>
#include <string>

namespace tallycal::cases {

// The host's variable is pre-filled with it; a case expecting it was not written.
inline constexpr int32_t kSqlSentinel = 0x5EED5EED;

// DSQLTOUNITS.
struct SqlReadCase {
  std::string text;
  int32_t result;
  int32_t units;  // kSqlSentinel: not written
};

inline const SqlReadCase kSqlReadCases[] = {
    {"2024-02-05", 1, 12559},
    {"2024/02/05", 1, 12559},
    {"2024-02-05XYZ", 1, 12559},
    {"2024-02-05 ", 1, 12559},
    {"2024-02-5", 1, 12559},
    {"2024-02-3", 1, 12557},
    {"2024- 2-05", 1, 12559},
    {"2024-+2-05", 1, 12559},
    {"2024-02- 5", 1, 12559},
    {"2024-02-+5", 1, 12559},
    {"$7E8-02-05", 1, 12559},
    {"2024-$C-05", 1, 12863},
    {"2024-02-$a", 1, 12564},
    {"1900-01-01", 1, -32766},
    {"2100-02-29", 1, 40342},
    {"9999-12-31", 1, 2925757},
    // Month field not 1..12: the host's variable is not written.
    {"2024-2-05", 0, kSqlSentinel},
    {"20240205", 0, kSqlSentinel},
    {"2024-13-01", 0, kSqlSentinel},
    {"2024-00-10", 0, kSqlSentinel},
    {"2024-1a-05", 0, kSqlSentinel},
    {"2024-0C-05", 0, kSqlSentinel},
    {" 2024-02-05", 0, kSqlSentinel},
    {"", 0, kSqlSentinel},
    // Written before the check, then rejected.
    {"2024-02-30", 0, 12584},
    {"2024-02-00", 0, 12554},
    {"2024-02", 0, 12554},
    {"2024-02-", 0, 12554},
    {"2024-02-5 ", 0, 12554},
    {"2024-02-1F", 0, 12554},
    {"2024-02--5", 0, 12549},
    {"1999-02-29", 0, 3452},
    {"1900-02-29", 0, -32707},
    {"1899-12-31", 0, -32402},
    {"0000-01-01", 0, -32766},
    {"-999-01-01", 0, -32766},
    {"+024-02-05", 0, -32731},
    {"1900-01-00", 0, -32767},
    // Only the first 31 bytes count.
    {"2024-02-05" + std::string(30, 'x'), 1, 12559},
};

// DUNITSTOSQL: always 1.
struct SqlWriteCase {
  int32_t units;
  const char* text;
};

inline constexpr SqlWriteCase kSqlWriteCases[] = {
    {-32766, "1900-01-01"},
    {0, "1989-09-17"},
    {12559, "2024-02-05"},
    {40342, "2100-02-29"},
    {2925757, "9999-12-31"},
    {2925758, "****-01-01"},
    {11241769, "****-12-31"},
    // Outside the model: texts that no parser reads back, still 10 characters.
    {-32767, "1900-13-00"},
    {INT32_MIN, "1900-13-00"},
    {11241770, "****-12-31"},
    {INT32_MAX, "****-12-31"},
};

}  // namespace tallycal::cases

#endif  // TALLYCAL_TESTS_CASES_SQL_DATE_CASES_H
