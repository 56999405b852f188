/*
 * Turns single Python values into the library's day numbers and checked counts, and day numbers
 * back into datetime.date. InitDates has to run first, since the conversions rely on the datetime
 * interface, the numpy types and the numbering offset it sets up. UnitsOf tells text,
 * datetime.date and numpy.datetime64 apart and brings each to a day number by its own route. A
 * refused value leaves as a Python exception thrown through pybind11, its message built by the
 * helpers here.
 */
#include "dates.h"

#include <datetime.h>

#include <cstring>

namespace tallycal::python {

PyObject* g_calendar_error = nullptr;
PyObject* g_unknown_code = nullptr;
PyObject* g_datetime64 = nullptr;
PyObject* g_np_integer = nullptr;
PyObject* g_np_generic = nullptr;

// PyDateTimeAPI is a static pointer private to each source file that includes datetime.h, so the
// PyDate macros work here only after this import.
void InitDates() {
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();
  // Day 0 is 1989-09-17, 7199 days after 1970-01-01, so this is -7199: numpy's day 19758
  // (2024-02-05) becomes 12559.
  g_units_minus_days = engine::UnitsOf(1970, 1, 1) - DaysFromCivil(1970, 1, 1);
  // The library counts a 2100-02-29, so from the next day on the constant offset no longer holds.
  g_units_last_shared = engine::UnitsOf(2100, 2, 28);
  py::module_& np = Numpy();
  // release() hands the reference to the global, which keeps the type alive after the temporary
  // object is gone.
  g_datetime64 = py::object(np.attr("datetime64")).release().ptr();
  g_np_integer = py::object(np.attr("integer")).release().ptr();
  g_np_generic = py::object(np.attr("generic")).release().ptr();
}

// ---- exceptions

[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

[[noreturn]] void RaiseValue(const std::string& message) {
  Raise(PyExc_ValueError, message);
}

std::string Repr(py::handle o) {
  return py::repr(o).cast<std::string>();
}

std::string Quoted(std::string_view s) {
  return Repr(py::str(std::string(s)));
}

// ---- Gregorian days

std::string NotGregorian(Units units) {
  return engine::UnitsToSql(units) +
         " is a day of the library's numbering that the Gregorian calendar lacks, so it has "
         "no Python or numpy date (as text it works)";
}

std::string DayProblem(DayStatus status, const std::string& what) {
  switch (status) {
    case DayStatus::kBefore:
      return what + " lies before 1900-01-01, the library's first day";
    case DayStatus::kAfter:
      return what + " lies after 32767-12-31, the library's last day";
    case DayStatus::kNaT:
      return "NaT is not a date";
    default:
      return what + " is not a date of the library";
  }
}

// ---- types from numpy and datetime

py::module_& Numpy() {
  // The module object is never deleted, so no static destructor drops a Python reference after the
  // interpreter has shut down.
  static py::module_* np = new py::module_(py::module_::import("numpy"));
  return *np;
}

// ---- scalar inputs

bool IsDate(py::handle o) {
  return PyDate_Check(o.ptr());
}

// The text of a str for the library: ASCII, no NUL.
std::string_view TextOf(py::handle o, const char* what) {
  Py_ssize_t size = 0;
  // The view returned below points into the str's own cached buffer and is valid only while that
  // str lives.
  const char* data = PyUnicode_AsUTF8AndSize(o.ptr(), &size);
  if (data == nullptr) throw py::error_already_set();
  if (!PyUnicode_IS_ASCII(o.ptr())) {
    RaiseValue(std::string(what) + " " + Repr(o) + " holds a non-ASCII character");
  }
  if (std::memchr(data, '\0', static_cast<size_t>(size)) != nullptr) {
    RaiseValue(std::string(what) + " " + Repr(o) + " holds a NUL character");
  }
  return {data, static_cast<size_t>(size)};
}

std::string BadText(const std::string& quoted) {
  return "invalid date text " + quoted +
         ": not an SQL date YYYY-MM-DD from 1900-01-01 to 9999-12-31";
}

// The cast to days comes first, so an instant within a day rounds down: 1969-12-31T23 gives -1.
// NaT comes out as the smallest int64, which UnitsFromDays recognises.
static int64_t Datetime64Days(py::handle o) {
  py::object d = o.attr("astype")("datetime64[D]");
  return d.attr("astype")("int64").cast<int64_t>();
}

// The day number of one scalar date; raises ValueError or TypeError.
Units UnitsOf(py::handle o) {
  if (IsText(o)) {
    const std::string_view text = TextOf(o, "date text");
    Units u = 0;
    if (!engine::SqlToUnits(text, u)) RaiseValue(BadText(Repr(o)));
    return u;
  }
  if (PyDate_Check(o.ptr())) {
    const int y = PyDateTime_GET_YEAR(o.ptr());
    // Only the lower end needs a test, because datetime.date stops at year 9999.
    if (y < 1900) RaiseValue(DayProblem(DayStatus::kBefore, "date " + Repr(o)));
    return engine::UnitsOf(y, PyDateTime_GET_MONTH(o.ptr()), PyDateTime_GET_DAY(o.ptr()));
  }
  if (PyObject_IsInstance(o.ptr(), g_datetime64) == 1) {
    Units u = 0;
    const DayStatus s = UnitsFromDays(Datetime64Days(o), u);
    if (s != DayStatus::kOk) RaiseValue(DayProblem(s, Repr(o)));
    return u;
  }
  throw py::type_error(
      "a date must be a str (YYYY-MM-DD), datetime.date or numpy.datetime64, not " +
      std::string(Py_TYPE(o.ptr())->tp_name));
}

[[noreturn]] void CountOutOfRange(const std::string& value, const std::string& where) {
  Raise(PyExc_OverflowError, where + "count " + value + " lies outside -32767..32767");
}

bool IsScalarCount(py::handle o) {
  return PyLong_Check(o.ptr()) || PyObject_IsInstance(o.ptr(), g_np_integer) == 1;
}

int16_t CountOf(py::handle o, const std::string& where) {
  // Python's bool is a subclass of int and would pass IsScalarCount, so it is turned away first.
  if (PyBool_Check(o.ptr()) || !IsScalarCount(o)) {
    throw py::type_error(where + "a count must be an int, not " +
                         std::string(Py_TYPE(o.ptr())->tp_name));
  }
  py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(o.ptr()));
  if (!n) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
  // An int beyond 64 bits comes back as -1 with overflow set; without that test 2**70 would pass
  // as a count of -1. The range leaves out -32768, whose negation does not fit 16 bits.
  if (overflow != 0 || v < -kMaxMove || v > kMaxMove) CountOutOfRange(Repr(n), where);
  return static_cast<int16_t>(v);
}

int32_t UnitsArg(py::handle o) {
  if (PyBool_Check(o.ptr()) || !IsScalarCount(o)) {
    throw py::type_error("a day number must be an int, not " +
                         std::string(Py_TYPE(o.ptr())->tp_name));
  }
  py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(o.ptr()));
  if (!n) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
  if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) {
    Raise(PyExc_OverflowError, "day number " + Repr(n) + " does not fit 32 bits");
  }
  return static_cast<int32_t>(v);
}

// ---- scalar outputs

py::object DateOf(Units units) {
  const engine::YearMonthDay d = engine::DateOf(units);
  // This test precedes the one on the year, whose message says that numpy can hold the date, which
  // is untrue of a day such as 2100-02-29.
  if (!engine::IsGregorianDate(d.year, d.month, d.day)) RaiseValue(NotGregorian(units));
  if (d.year > 9999) {
    // UnitsToSql writes such years as "****", so those four characters give way to the real year,
    // as in 10000-01-01.
    RaiseValue(engine::UnitsToSql(units).replace(0, 4, std::to_string(d.year)) +
               " lies past 9999-12-31, the last datetime.date (numpy's datetime64 holds it)");
  }
  PyObject* out = PyDate_FromDate(d.year, d.month, d.day);
  if (out == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(out);
}
}  // namespace tallycal::python
