// The package's dates: the exceptions it raises, the Gregorian day counts of
// numpy and datetime (from 1970-01-01) against the library's day numbers, and
// scalar dates and counts in and out. The conversions the vectorised loops call
// are inline here.
#ifndef TALLYCAL_PYTHON_DATES_H
#define TALLYCAL_PYTHON_DATES_H

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/date_text.h"
#include "engine/gregorian.h"

namespace tallycal::python {

namespace py = pybind11;
namespace engine = tallycal::engine;

using Units = int32_t;  // the library's day number: 0 is 1989-09-17

// Sets up what this file needs at import (datetime's C interface, numpy's types,
// the constants below that are not constexpr).
void InitDates();

// ---- exceptions

extern PyObject* g_calendar_error;  // tallycal.CalendarError (a ValueError)
extern PyObject* g_unknown_code;    // tallycal.UnknownCode (a KeyError)

[[noreturn]] void Raise(PyObject* type, const std::string& message);
[[noreturn]] void RaiseValue(const std::string& message);
std::string Repr(py::handle o);
std::string Quoted(std::string_view s);

// ---- Gregorian days (numpy's and datetime's count from 1970-01-01)

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;
};

constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {era * 400 + yoe + (m <= 2), m, d};
}

// Up to 2100-02-28 the two numberings differ by a constant.
constexpr int64_t kGregorianFirst = DaysFromCivil(1900, 1, 1);
constexpr int64_t kGregorianLastShared = DaysFromCivil(2100, 2, 28);
inline int64_t g_units_minus_days = 0;  // set at import
inline Units g_units_last_shared = 0;

enum class DayStatus : uint8_t { kOk, kBefore, kAfter, kNotGregorian, kNaT };

// numpy's NaT is the smallest int64.
constexpr int64_t kNaT = INT64_MIN;

inline DayStatus UnitsFromDays(int64_t days, Units& units) {
  if (days >= kGregorianFirst && days <= kGregorianLastShared) {
    units = static_cast<Units>(days + g_units_minus_days);
    return DayStatus::kOk;
  }
  if (days == kNaT) return DayStatus::kNaT;
  if (days < kGregorianFirst) return DayStatus::kBefore;
  if (days > DaysFromCivil(32767, 12, 31)) return DayStatus::kAfter;
  const Civil c = CivilFromDays(days);
  units = engine::UnitsOf(static_cast<int>(c.year), c.month, c.day);
  return DayStatus::kOk;
}

// Precondition: units in the library's range.
inline DayStatus DaysFromUnits(Units units, int64_t& days) {
  if (units >= engine::kFirstUnits && units <= g_units_last_shared) {
    days = units - g_units_minus_days;
    return DayStatus::kOk;
  }
  const engine::YearMonthDay d = engine::DateOf(units);
  if (!engine::IsGregorianDate(d.year, d.month, d.day)) return DayStatus::kNotGregorian;
  days = DaysFromCivil(d.year, d.month, d.day);
  return DayStatus::kOk;
}

std::string NotGregorian(Units units);
std::string DayProblem(DayStatus status, const std::string& what);

// ---- types from numpy and datetime

extern PyObject* g_datetime64;  // numpy.datetime64
extern PyObject* g_np_integer;  // numpy.integer
extern PyObject* g_np_generic;  // numpy.generic

py::module_& Numpy();

// ---- scalar inputs

inline bool IsText(py::handle o) {
  return PyUnicode_Check(o.ptr());
}

// A datetime.date (or datetime.datetime).
bool IsDate(py::handle o);

// The text of a str for the library: ASCII, no NUL.
std::string_view TextOf(py::handle o, const char* what);

std::string BadText(const std::string& quoted);

// The day number of one scalar date; raises ValueError or TypeError.
Units UnitsOf(py::handle o);

constexpr int64_t kMaxMove = 32767;

[[noreturn]] void CountOutOfRange(const std::string& value, const std::string& where);
bool IsScalarCount(py::handle o);
int16_t CountOf(py::handle o, const std::string& where = "");

// A day number given as an int, in 32 bits.
int32_t UnitsArg(py::handle o);

// ---- scalar outputs

py::object DateOf(Units units);

}  // namespace tallycal::python

#endif  // TALLYCAL_PYTHON_DATES_H
