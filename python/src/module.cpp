// tallycal._tallycal: the Calendar class and the date functions of the Python
// package. Dates cross in as str (SQL date texts), datetime.date or
// numpy.datetime64 and go out as datetime.date or datetime64[D]; they map by
// year-month-day onto the library's day numbers. Vectorised calls convert their
// inputs, then run without the GIL on the calendar's immutable image.
#include <Python.h>
#include <datetime.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_adapter.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

using tallycal::pyext::CalendarImage;
using tallycal::pyext::Units;
using tallycal::pyext::WorkCalendarView;
namespace core = tallycal::pyext;

// ---- exceptions

PyObject* g_calendar_error = nullptr;
PyObject* g_unknown_code = nullptr;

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

constexpr bool IsGregorian(int64_t y, int m, int d) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && leap ? 29 : kLengths[m - 1]);
}

// Up to 2100-02-28 the two numberings differ by a constant.
constexpr int64_t kGregorianFirst = DaysFromCivil(1900, 1, 1);
constexpr int64_t kGregorianLastShared = DaysFromCivil(2100, 2, 28);
int64_t g_units_minus_days = 0;  // set at import
Units g_units_last_shared = 0;

enum class DayStatus : uint8_t { kOk, kBefore, kAfter, kNotGregorian, kNaT };

// numpy's NaT is the smallest int64.
constexpr int64_t kNaT = INT64_MIN;

DayStatus UnitsFromDays(int64_t days, Units& units) {
  if (days >= kGregorianFirst && days <= kGregorianLastShared) {
    units = static_cast<Units>(days + g_units_minus_days);
    return DayStatus::kOk;
  }
  if (days == kNaT) return DayStatus::kNaT;
  if (days < kGregorianFirst) return DayStatus::kBefore;
  if (days > DaysFromCivil(32767, 12, 31)) return DayStatus::kAfter;
  const Civil c = CivilFromDays(days);
  units = core::UnitsOfDate(static_cast<int>(c.year), c.month, c.day);
  return DayStatus::kOk;
}

// Precondition: units in the library's range.
DayStatus DaysFromUnits(Units units, int64_t& days) {
  if (units >= core::kFirstUnits && units <= g_units_last_shared) {
    days = units - g_units_minus_days;
    return DayStatus::kOk;
  }
  const core::YearMonthDay d = core::DateOfUnits(units);
  if (!IsGregorian(d.year, d.month, d.day)) return DayStatus::kNotGregorian;
  days = DaysFromCivil(d.year, d.month, d.day);
  return DayStatus::kOk;
}

std::string NotGregorian(Units units) {
  return core::UnitsToSql(units) +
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

PyObject* g_datetime64 = nullptr;  // numpy.datetime64
PyObject* g_np_integer = nullptr;  // numpy.integer
PyObject* g_np_generic = nullptr;  // numpy.generic

py::module_& Numpy() {
  static py::module_* np = new py::module_(py::module_::import("numpy"));
  return *np;
}

// ---- scalar inputs

bool IsText(py::handle o) {
  return PyUnicode_Check(o.ptr());
}

// The text of a str for the library: ASCII, no NUL.
std::string_view TextOf(py::handle o, const char* what) {
  Py_ssize_t size = 0;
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

int64_t Datetime64Days(py::handle o) {
  py::object d = o.attr("astype")("datetime64[D]");
  return d.attr("astype")("int64").cast<int64_t>();
}

// The day number of one scalar date; raises ValueError or TypeError.
Units UnitsOf(py::handle o) {
  if (IsText(o)) {
    const std::string_view text = TextOf(o, "date text");
    Units u = 0;
    if (!core::SqlToUnits(text, u)) RaiseValue(BadText(Repr(o)));
    return u;
  }
  if (PyDate_Check(o.ptr())) {
    const int y = PyDateTime_GET_YEAR(o.ptr());
    if (y < 1900) RaiseValue(DayProblem(DayStatus::kBefore, "date " + Repr(o)));
    return core::UnitsOfDate(y, PyDateTime_GET_MONTH(o.ptr()), PyDateTime_GET_DAY(o.ptr()));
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

constexpr int64_t kMaxMove = 32767;

[[noreturn]] void CountOutOfRange(const std::string& value, const std::string& where) {
  Raise(PyExc_OverflowError, where + "count " + value + " lies outside -32767..32767");
}

bool IsScalarCount(py::handle o) {
  return PyLong_Check(o.ptr()) || PyObject_IsInstance(o.ptr(), g_np_integer) == 1;
}

int16_t CountOf(py::handle o, const std::string& where = "") {
  if (PyBool_Check(o.ptr()) || !IsScalarCount(o)) {
    throw py::type_error(where + "a count must be an int, not " +
                         std::string(Py_TYPE(o.ptr())->tp_name));
  }
  py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(o.ptr()));
  if (!n) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
  if (overflow != 0 || v < -kMaxMove || v > kMaxMove) CountOutOfRange(Repr(n), where);
  return static_cast<int16_t>(v);
}

// ---- scalar outputs

py::object DateOf(Units units) {
  const core::YearMonthDay d = core::DateOfUnits(units);
  if (!IsGregorian(d.year, d.month, d.day)) RaiseValue(NotGregorian(units));
  if (d.year > 9999) {
    RaiseValue(core::UnitsToSql(units).replace(0, 4, std::to_string(d.year)) +
               " lies past 9999-12-31, the last datetime.date (numpy's datetime64 holds it)");
  }
  PyObject* out = PyDate_FromDate(d.year, d.month, d.day);
  if (out == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(out);
}

// ---- arrays

bool IsArrayLike(py::handle o) {
  PyObject* p = o.ptr();
  if (IsText(o) || PyDate_Check(p) || PyLong_Check(p) || PyFloat_Check(p)) return false;
  if (PyObject_IsInstance(p, g_np_generic) == 1) return false;
  return py::isinstance<py::array>(o) || PyList_Check(o.ptr()) || PyTuple_Check(o.ptr()) ||
         py::hasattr(o, "__array__");
}

std::string IndexText(const std::vector<py::ssize_t>& shape, py::ssize_t flat) {
  if (shape.size() <= 1) return "[" + std::to_string(flat) + "]";
  std::vector<py::ssize_t> index(shape.size());
  for (size_t k = shape.size(); k-- > 0;) {
    index[k] = flat % shape[k];
    flat /= shape[k];
  }
  std::string out = "[";
  for (size_t k = 0; k < index.size(); ++k) out += (k ? ", " : "") + std::to_string(index[k]);
  return out + "]";
}

std::vector<py::ssize_t> ShapeOf(const py::array& a) {
  return std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim());
}

py::array AsArray(py::handle o, bool objects) {
  if (py::isinstance<py::array>(o)) return py::reinterpret_borrow<py::array>(o);
  if (objects && (PyList_Check(o.ptr()) || PyTuple_Check(o.ptr()))) {
    return Numpy().attr("asarray")(o, "dtype"_a = "object");
  }
  return Numpy().attr("asarray")(o);
}

// The day numbers of an array of dates, of the same shape.
py::array_t<Units> UnitsArray(py::handle o, const char* name) {
  const py::array a = AsArray(o, true);
  const std::vector<py::ssize_t> shape = ShapeOf(a);
  py::array_t<Units> out(shape);
  Units* dst = out.mutable_data();
  const py::ssize_t n = a.size();
  const char kind = n == 0 ? 'O' : a.dtype().kind();
  auto fail = [&](py::ssize_t i, const std::string& why) {
    RaiseValue(std::string(name) + IndexText(shape, i) + ": " + why);
  };
  if (kind == 'M') {
    const py::array_t<int64_t, py::array::c_style> days =
        a.attr("astype")("datetime64[D]", "copy"_a = false).attr("view")("int64");
    const int64_t* src = days.data();
    py::ssize_t bad = -1;
    DayStatus why = DayStatus::kOk;
    {
      py::gil_scoped_release release;
      for (py::ssize_t i = 0; i < n; ++i) {
        const DayStatus s = UnitsFromDays(src[i], dst[i]);
        if (s != DayStatus::kOk) {
          bad = i;
          why = s;
          break;
        }
      }
    }
    if (bad >= 0) {
      fail(bad, DayProblem(why, Repr(a.attr("reshape")(-1).attr("__getitem__")(bad))));
    }
    return out;
  }
  if (kind == 'U') {
    const py::array c = Numpy().attr("ascontiguousarray")(a);
    const auto width = static_cast<size_t>(c.itemsize() / 4);
    const auto* src = static_cast<const uint32_t*>(c.data());
    py::ssize_t bad = -1;
    {
      py::gil_scoped_release release;
      std::string text;
      for (py::ssize_t i = 0; i < n && bad < 0; ++i) {
        const uint32_t* s = src + static_cast<size_t>(i) * width;
        size_t length = width;
        while (length > 0 && s[length - 1] == 0) --length;
        text.resize(length);
        for (size_t k = 0; k < length; ++k) {
          if (s[k] == 0 || s[k] > 0x7F) {
            bad = i;
            break;
          }
          text[k] = static_cast<char>(s[k]);
        }
        if (bad < 0 && !core::SqlToUnits(text, dst[i])) bad = i;
      }
    }
    if (bad >= 0) {
      const py::object item = c.attr("reshape")(-1).attr("__getitem__")(bad);
      const std::string quoted = Repr(py::str(item));
      fail(bad, BadText(quoted));  // the element's own text, for non-ASCII and NUL too
    }
    return out;
  }
  if (kind == 'O') {
    const py::array flat = a.attr("ravel")();
    for (py::ssize_t i = 0; i < n; ++i) {
      const py::object item = flat.attr("__getitem__")(i);
      try {
        dst[i] = UnitsOf(item);
      } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ValueError)) throw;
        fail(i, py::str(e.value()).cast<std::string>());
      }
    }
    return out;
  }
  throw py::type_error(std::string(name) +
                       ": dates must be str (YYYY-MM-DD), datetime.date or numpy.datetime64, not " +
                       py::str(a.dtype()).cast<std::string>());
}

// Move counts of an array, of the same shape.
py::array_t<int16_t> CountArray(py::handle o, const char* name) {
  const py::array a = AsArray(o, false);
  const std::vector<py::ssize_t> shape = ShapeOf(a);
  py::array_t<int16_t> out(shape);
  int16_t* dst = out.mutable_data();
  const py::ssize_t n = a.size();
  const char kind = n == 0 ? 'O' : a.dtype().kind();
  if (kind == 'i' || kind == 'u') {
    const py::array c = Numpy().attr("ascontiguousarray")(a);
    // Unsigned values past the range are cut to just past it, then all compare
    // as int64.
    const py::array_t<int64_t, py::array::c_style> wide =
        kind == 'u' ? Numpy().attr("minimum")(c, kMaxMove + 1).attr("astype")("int64")
                    : py::object(c);
    const int64_t* src = wide.data();
    for (py::ssize_t i = 0; i < n; ++i) {
      if (src[i] < -kMaxMove || src[i] > kMaxMove) {
        CountOutOfRange(Repr(c.attr("reshape")(-1).attr("__getitem__")(i)),
                        std::string(name) + IndexText(shape, i) + ": ");
      }
      dst[i] = static_cast<int16_t>(src[i]);
    }
    return out;
  }
  if (kind == 'O') {
    const py::array flat = a.attr("ravel")();
    for (py::ssize_t i = 0; i < n; ++i) {
      dst[i] = CountOf(flat.attr("__getitem__")(i), std::string(name) + IndexText(shape, i) + ": ");
    }
    return out;
  }
  throw py::type_error(std::string(name) + ": counts must be integers, not " +
                       py::str(a.dtype()).cast<std::string>());
}

// Two arrays broadcast against each other: 1-d element strides (0 for a
// repeated element), a common length and the result's shape.
// A new array for the result of a call over many rows. A large one is placed on
// huge pages where the system offers them: a process that hands its freed memory
// straight back to the system (as Dask's worker processes are set to do) touches
// fresh pages for every result, and a huge page costs one fault where small ones
// cost 512.
template <typename T>
py::array_t<T> ResultArray(const std::vector<py::ssize_t>& shape) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t{1} << 21;
  size_t n = 1;
  for (py::ssize_t d : shape) n *= static_cast<size_t>(d);
  const size_t bytes = n * sizeof(T);
  if (bytes >= kHuge) {
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* p = nullptr;
    if (posix_memalign(&p, kHuge, rounded) == 0) {
      madvise(p, rounded, MADV_HUGEPAGE);  // advice only: small pages if refused
      py::capsule owner(p, [](void* q) { std::free(q); });
      return py::array_t<T>(shape, static_cast<T*>(p), owner);
    }
  }
#endif
  return py::array_t<T>(shape);
}

template <typename A, typename B>
struct Broadcast {
  py::array_t<A> a_keep;
  py::array_t<B> b_keep;
  const A* a = nullptr;
  const B* b = nullptr;
  py::ssize_t a_step = 0, b_step = 0, n = 0;
  std::vector<py::ssize_t> shape;
};

template <typename A, typename B>
Broadcast<A, B> BroadcastPair(const py::array_t<A>& a, const py::array_t<B>& b) {
  Broadcast<A, B> out;
  const py::tuple shape = Numpy().attr("broadcast_shapes")(a.attr("shape"), b.attr("shape"));
  for (py::handle d : shape) out.shape.push_back(d.cast<py::ssize_t>());
  py::array av = Numpy().attr("broadcast_to")(a, shape);
  py::array bv = Numpy().attr("broadcast_to")(b, shape);
  if (out.shape.size() > 1) {
    av = Numpy().attr("ascontiguousarray")(av).attr("reshape")(-1);
    bv = Numpy().attr("ascontiguousarray")(bv).attr("reshape")(-1);
  }
  out.a_keep = py::reinterpret_borrow<py::array_t<A>>(av);
  out.b_keep = py::reinterpret_borrow<py::array_t<B>>(bv);
  out.n = av.size();
  out.a = static_cast<const A*>(av.data());
  out.b = static_cast<const B*>(bv.data());
  if (av.ndim() == 1) {
    out.a_step = av.strides(0) / static_cast<py::ssize_t>(sizeof(A));
    out.b_step = bv.strides(0) / static_cast<py::ssize_t>(sizeof(B));
  }
  return out;
}

// ---- datetime64 arrays read in place

// A datetime64[D] or datetime64[ns] array seen as its int64 ticks, without a copy;
// the common case of the vectorised calls, converted element by element inside
// their loops. Other units and dtypes take the general route (UnitsArray).
struct Ticks {
  py::array_t<int64_t> view;
  int64_t per_day = 0;  // 1 for days, 86400 * 10^9 for nanoseconds
};

bool TicksOf(py::handle o, Ticks& t) {
  if (!py::isinstance<py::array>(o)) return false;
  const auto a = py::reinterpret_borrow<py::array>(o);
  if (a.dtype().kind() != 'M' || a.size() == 0) return false;
  const py::tuple unit = Numpy().attr("datetime_data")(a.dtype());
  if (unit[1].cast<int64_t>() != 1) return false;
  const auto name = unit[0].cast<std::string>();
  if (name == "D") {
    t.per_day = 1;
  } else if (name == "ns") {
    t.per_day = int64_t{86400} * 1000000000;
  } else {
    return false;
  }
  t.view = py::reinterpret_borrow<py::array_t<int64_t>>(a.attr("view")("int64"));
  return true;
}

// The day number of one tick count; false for NaT and days outside the library
// (the general route then raises with the element's reason).
inline bool UnitsOfTicks(int64_t ticks, int64_t per_day, Units& units) {
  if (ticks == kNaT) return false;
  int64_t days = ticks;
  if (per_day != 1) {
    days = ticks / per_day;
    if (ticks % per_day < 0) --days;  // numpy floors
  }
  return UnitsFromDays(days, units) == DayStatus::kOk;
}

py::dtype DayDtype() {
  static py::dtype* d = new py::dtype(py::dtype::from_args(py::str("datetime64[D]")));
  return *d;
}

// ---- pandas

// A pandas Series or Index among a call's operands sends the call to
// tallycal.pandas, which keeps the rows' labels and maps missing values. pandas is
// never imported here: an object of its types can only exist once it is loaded.
PyTypeObject* g_pd_series = nullptr;
PyTypeObject* g_pd_index = nullptr;

bool IsPandas(py::handle o) {
  PyObject* p = o.ptr();
  if (IsText(o) || PyLong_Check(p) || PyDate_Check(p)) return false;
  if (g_pd_series == nullptr) {
    PyObject* pd = PyDict_GetItemString(PyImport_GetModuleDict(), "pandas");
    if (pd == nullptr || !py::hasattr(pd, "Series") || !py::hasattr(pd, "Index")) return false;
    g_pd_series =
        reinterpret_cast<PyTypeObject*>(py::object(py::handle(pd).attr("Series")).release().ptr());
    g_pd_index =
        reinterpret_cast<PyTypeObject*>(py::object(py::handle(pd).attr("Index")).release().ptr());
  }
  return PyObject_TypeCheck(p, g_pd_series) || PyObject_TypeCheck(p, g_pd_index);
}

py::object PandasCall(py::object calendar, const char* call, py::handle code, py::handle a,
                      py::handle b) {
  return py::module_::import("tallycal.pandas").attr("_call")(calendar, call, code, a, b);
}

// ---- the holiday horizon

// The tool's quoting of a stored code: printable ASCII as it is, `"` and `\`
// escaped, any other byte as \xNN.
std::string QuotedCode(std::string_view code) {
  std::string out = "\"";
  for (const char c : code) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The tallycal command's warning for a day outside the years a calendar lists
// holidays for, as a UserWarning; each call gives at most one.
void WarnOutsideHorizon(const WorkCalendarView& cal) {
  const int first = core::DateOfUnits(cal.horizon_first()).year;
  const int last = core::DateOfUnits(cal.horizon_last()).year;
  const std::string years = first == last
                                ? "in " + std::to_string(first)
                                : "from " + std::to_string(first) + " to " + std::to_string(last);
  const std::string message = "calendar " + QuotedCode(cal.code()) + " lists holidays " + years +
                              " only; outside those years every working weekday counts";
  // Attributed to the caller's line, past the frames of tallycal.pandas.
  Py_ssize_t level = 1;
  PyFrameObject* frame = PyEval_GetFrame();  // borrowed
  Py_XINCREF(frame);
  while (frame != nullptr) {
    PyCodeObject* code = PyFrame_GetCode(frame);
    const std::string file = py::str(code->co_filename).cast<std::string>();
    Py_DECREF(code);
    const std::string_view ours = "/tallycal/pandas.py";
    if (file.size() < ours.size() ||
        file.compare(file.size() - ours.size(), ours.size(), ours) != 0) {
      break;
    }
    PyFrameObject* back = PyFrame_GetBack(frame);  // new reference
    Py_DECREF(frame);
    frame = back;
    ++level;
  }
  Py_XDECREF(frame);
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), level) != 0) throw py::error_already_set();
}

// The first and the last day of the days a count looks at, [from, to) or [to,
// from) (a count that ends on 1 January looks at no day of that year).
inline Units CountFirst(Units from, Units to) {
  return std::min(from, to);
}
inline Units CountLast(Units from, Units to) {
  return from == to ? from : std::max(from, to) - 1;
}

// Whether a vectorised call looked at a day outside its calendar's horizon, for
// one warning after the loop. Without branches: dates on both sides of the
// horizon in random order would mispredict them.
struct DaysSeen {
  uint32_t outside = 0;
  void See(const WorkCalendarView& cal, Units lo, Units hi, bool discarded) {
    outside |= (static_cast<uint32_t>(cal.Outside(lo)) | static_cast<uint32_t>(cal.Outside(hi))) &
               static_cast<uint32_t>(!discarded);
  }
  bool Outside() const { return outside != 0; }
};

// The rows of a vectorised call that its caller discards (tallycal.pandas's
// missing values), left out of the horizon warning; none when `rows` is null.
struct Discarded {
  const bool* rows = nullptr;
  bool operator()(py::ssize_t i) const { return rows != nullptr && rows[i]; }
};
using BoolRows = py::array_t<bool, py::array::c_style | py::array::forcecast>;

// ---- the Calendar

class Calendar {
 public:
  Calendar(std::vector<uint8_t> bytes, bool force, std::string name, py::object path)
      : force_(force), name_(std::move(name)), path_(std::move(path)) {
    const size_t size = bytes.size();
    if (size < core::kMinImageSize) {
      Raise(g_calendar_error, "calendar " + name_ + ": " + std::to_string(size) +
                                  " bytes, shorter than the 176 bytes of the eight entries");
    }
    if (size > core::kMaxImageSize) {
      Raise(g_calendar_error, "calendar " + name_ + ": longer than 65535 bytes");
    }
    if (!force) {
      const std::vector<std::string> problems = core::RefusingProblems(bytes);
      if (!problems.empty()) {
        std::string message = "calendar " + name_ +
                              " has problems that change results (force=True loads "
                              "it as the library would):";
        py::tuple list(problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
          message += "\n  " + problems[i];
          list[i] = py::str(problems[i]);
        }
        py::object error = py::reinterpret_borrow<py::object>(g_calendar_error)(message);
        error.attr("problems") = list;
        PyErr_SetObject(g_calendar_error, error.ptr());
        throw py::error_already_set();
      }
    }
    image_ = std::make_unique<CalendarImage>(std::move(bytes));
    for (const std::string& c : image_->Codes()) codes_.push_back(c);
  }

  static std::shared_ptr<Calendar> FromPath(py::object path, bool force) {
    py::object file_path = py::module_::import("os").attr("fspath")(path);
    py::object f = py::module_::import("io").attr("open")(file_path, "rb");
    py::bytes data;
    try {
      data = f.attr("read")(core::kMaxImageSize + 1);
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    const std::string_view view = data;
    std::string name = py::str(file_path).cast<std::string>();
    return std::make_shared<Calendar>(std::vector<uint8_t>(view.begin(), view.end()), force,
                                      Quoted(name), file_path);
  }

  // A pickled Calendar: its file's bytes, checked again as from_bytes checks
  // them, under the path it was first loaded from (the file is not read).
  static std::shared_ptr<Calendar> FromPickle(const py::bytes& data, bool force, py::object path) {
    const std::string_view view = data;
    std::string name = path.is_none() ? "image" : Quoted(py::str(path).cast<std::string>());
    return std::make_shared<Calendar>(std::vector<uint8_t>(view.begin(), view.end()), force,
                                      std::move(name), std::move(path));
  }

  py::tuple reduce() const {
    // A function of the package's Python part: pickle refers to it by name.
    return py::make_tuple(py::module_::import("tallycal").attr("_restore"),
                          py::make_tuple(image(), force_, path_));
  }

  // Equal files give equal tokens, so Dask names a graph's calendar key by content.
  py::tuple dask_token() const {
    const py::object digest = py::module_::import("hashlib").attr("sha256")(image());
    return py::make_tuple("tallycal.Calendar", digest.attr("hexdigest")(), force_);
  }

  static std::shared_ptr<Calendar> FromBytes(const py::buffer& data, bool force) {
    const py::buffer_info info = data.request();
    const auto* p = static_cast<const uint8_t*>(info.ptr);
    const auto size = static_cast<size_t>(info.size * info.itemsize);
    return std::make_shared<Calendar>(std::vector<uint8_t>(p, p + size), force, "image",
                                      py::none());
  }

  py::bytes image() const {
    const auto& b = image_->bytes();
    return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
  }
  bool force() const { return force_; }
  py::object path() const { return path_; }
  py::tuple codes() const { return py::cast(codes_); }

  std::string repr() const {
    std::string out = "tallycal.Calendar(" + (path_.is_none() ? "image" : name_) + ", codes=(";
    for (size_t i = 0; i < codes_.size(); ++i) out += (i ? ", " : "") + Quoted(codes_[i]);
    if (codes_.size() == 1) out += ",";
    return out + ")" + (force_ ? ", force=True" : "") + ")";
  }

  // The calendar a code selects, as the working-day exports select it.
  const WorkCalendarView& Resolve(py::handle code) const {
    if (!IsText(code)) {
      throw py::type_error("a calendar code must be a str, not " +
                           std::string(Py_TYPE(code.ptr())->tp_name));
    }
    const std::string_view text = TextOf(code, "calendar code");
    const int index =
        text.size() > static_cast<size_t>(core::kCodeLength) ? -1 : image_->Select(text);
    if (index < 0) {
      std::string codes;
      for (size_t i = 0; i < codes_.size(); ++i) codes += (i ? ", " : "") + codes_[i];
      Raise(g_unknown_code, "no calendar " + Repr(code) + " in " + name_ + "; its codes are " +
                                (codes.empty() ? "none" : codes));
    }
    const WorkCalendarView& cal = image_->calendar(index);
    if (!cal.usable()) {
      Raise(g_calendar_error, "calendar " + Repr(code) + " of " + name_ +
                                  " has holidays outside the file; the library makes no call "
                                  "on it");
    }
    return cal;
  }

  // The code's calendar looked up as the calls look it up, raising as they do.
  void RequireCode(py::handle code) const { Resolve(code); }

  // ---- the calls

  py::object Count(py::handle code, py::handle begin, py::handle end,
                   py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(begin) && !IsArrayLike(end)) {
      const Units from = UnitsOf(begin), to = UnitsOf(end);
      py::int_ out(cal.Count(from, to));
      if (cal.Outside(CountFirst(from, to)) || cal.Outside(CountLast(from, to))) {
        WarnOutsideHorizon(cal);
      }
      return out;
    }
    BoolRows mask;
    DaysSeen seen;
    Ticks ta, tb;
    if (TicksOf(begin, ta) && TicksOf(end, tb)) {
      const auto pair = BroadcastPair(ta.view, tb.view);
      const Discarded skip = DiscardedRows(discarded, pair.n, mask);
      py::array_t<int64_t> out = ResultArray<int64_t>(pair.shape);
      int64_t* dst = out.mutable_data();
      bool done = true;
      {
        py::gil_scoped_release release;
        const int64_t* a = pair.a;
        const int64_t* b = pair.b;
        for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
          Units from = 0, to = 0;
          if (!UnitsOfTicks(*a, ta.per_day, from) || !UnitsOfTicks(*b, tb.per_day, to)) {
            done = false;
            break;
          }
          dst[i] = cal.Count(from, to);
          seen.See(cal, CountFirst(from, to), CountLast(from, to), skip(i));
        }
      }
      if (done) {
        if (seen.Outside()) WarnOutsideHorizon(cal);
        return out;
      }
      seen = {};  // the general route names the element at fault
    }
    const auto pair = BroadcastPair(DatesIn(begin, "begin"), DatesIn(end, "end"));
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array_t<int64_t> out = ResultArray<int64_t>(pair.shape);
    int64_t* dst = out.mutable_data();
    {
      py::gil_scoped_release release;
      const Units* a = pair.a;
      const Units* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        dst[i] = cal.Count(*a, *b);
        seen.See(cal, CountFirst(*a, *b), CountLast(*a, *b), skip(i));
      }
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  py::object IsWorkday(py::handle code, py::handle date, py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(date)) {
      const Units day = UnitsOf(date);
      py::bool_ out(cal.IsWorkday(day));
      if (cal.Outside(day)) WarnOutsideHorizon(cal);
      return out;
    }
    const py::array_t<Units> days = UnitsArray(date, "date");
    py::array_t<bool> out(ShapeOf(days));
    bool* dst = out.mutable_data();
    const Units* src = days.data();
    const py::ssize_t n = days.size();
    BoolRows mask;
    const Discarded skip = DiscardedRows(discarded, n, mask);
    DaysSeen seen;
    {
      py::gil_scoped_release release;
      for (py::ssize_t i = 0; i < n; ++i) {
        dst[i] = cal.IsWorkday(src[i]);
        seen.See(cal, src[i], src[i], skip(i));
      }
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  py::object Move(py::handle code, py::handle date, py::handle count, int direction,
                  py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(date) && !IsArrayLike(count)) {
      const Units day = UnitsOf(date);
      const int16_t n = CountOf(count);
      Units moved = 0;
      if (!MoveOne(cal, day, n, direction, moved)) MoveFailed(cal, code, day, n, direction, "");
      py::object out = DateOf(moved);
      if (cal.Outside(day) || cal.Outside(moved)) WarnOutsideHorizon(cal);
      return out;
    }
    BoolRows mask;
    DaysSeen seen;
    Ticks td;
    if (TicksOf(date, td)) {
      py::object moved = MoveTicks(cal, td, count, direction, discarded, mask, seen);
      if (!moved.is_none()) {
        if (seen.Outside()) WarnOutsideHorizon(cal);
        return moved;
      }
      seen = {};  // the general route names the element at fault
    }
    py::array_t<Units> days = IsArrayLike(date) ? UnitsArray(date, "date") : Scalar(UnitsOf(date));
    py::array_t<int16_t> counts =
        IsArrayLike(count) ? CountArray(count, "count") : Scalar(CountOf(count));
    const auto pair = BroadcastPair(days, counts);
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array out(DayDtype(), pair.shape);
    auto* dst = static_cast<int64_t*>(out.mutable_data());
    py::ssize_t bad = -1;
    bool not_gregorian = false;
    {
      py::gil_scoped_release release;
      const Units* a = pair.a;
      const int16_t* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        Units moved = 0;
        if (!MoveOne(cal, *a, *b, direction, moved)) {
          bad = i;
          break;
        }
        if (DaysFromUnits(moved, dst[i]) != DayStatus::kOk) {
          bad = i;
          not_gregorian = true;
          break;
        }
        seen.See(cal, *a, moved, skip(i));
      }
    }
    if (bad >= 0) {
      const Units day = pair.a[bad * pair.a_step];
      const int16_t n = pair.b[bad * pair.b_step];
      const std::string where = "element " + IndexText(pair.shape, bad) + ": ";
      if (not_gregorian) {
        Units moved = 0;
        MoveOne(cal, day, n, direction, moved);
        RaiseValue(where + NotGregorian(moved));
      }
      MoveFailed(cal, code, day, n, direction, where);
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

 private:
  template <typename T>
  static py::array_t<T> Scalar(T v) {
    py::array_t<T> a(std::vector<py::ssize_t>{});
    *a.mutable_data() = v;
    return a;
  }

  static py::array_t<Units> DatesIn(py::handle o, const char* name) {
    return IsArrayLike(o) ? UnitsArray(o, name) : Scalar(UnitsOf(o));
  }

  // Moves of a datetime64 array by int64 counts (an array or an int), converted
  // inside the loop; None when the counts are of another kind or any element
  // fails, for the general route to answer.
  static py::object MoveTicks(const WorkCalendarView& cal, const Ticks& td, py::handle count,
                              int direction, py::handle discarded, BoolRows& mask,
                              DaysSeen& seen_out) {
    py::array_t<int64_t> counts;
    if (PyLong_Check(count.ptr())) {
      counts = Scalar(int64_t{CountOf(count)});
    } else if (py::isinstance<py::array>(count) &&
               py::reinterpret_borrow<py::array>(count).dtype().is(py::dtype::of<int64_t>())) {
      counts = py::reinterpret_borrow<py::array_t<int64_t>>(count);
    } else {
      return py::none();
    }
    const auto pair = BroadcastPair(td.view, counts);
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array out(DayDtype(), pair.shape);
    auto* dst = static_cast<int64_t*>(out.mutable_data());
    bool done = true;
    DaysSeen seen;  // a local: the calls in the loop cannot reach it
    {
      py::gil_scoped_release release;
      const int64_t* a = pair.a;
      const int64_t* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        Units day = 0, moved = 0;
        if (*b < -kMaxMove || *b > kMaxMove || !UnitsOfTicks(*a, td.per_day, day) ||
            !MoveOne(cal, day, static_cast<int16_t>(*b), direction, moved) ||
            DaysFromUnits(moved, dst[i]) != DayStatus::kOk) {
          done = false;
          break;
        }
        seen.See(cal, day, moved, skip(i));
      }
    }
    seen_out = seen;
    return done ? py::object(out) : py::object(py::none());
  }

  // The rows of `discarded` (None, or a bool array of the call's n rows, kept
  // alive in `mask`) as Discarded.
  static Discarded DiscardedRows(py::handle discarded, py::ssize_t n, BoolRows& mask) {
    if (discarded.is_none()) return {};
    mask = BoolRows::ensure(discarded);
    // Rows that do not match the call's: its caller then refuses the result.
    if (!mask || mask.size() != n) return {};
    return {mask.data()};
  }

  static bool MoveOne(const WorkCalendarView& cal, Units day, int16_t n, int direction,
                      Units& out) {
    return direction > 0 ? cal.Add(day, n, out) : cal.Subtract(day, n, out);
  }

  [[noreturn]] void MoveFailed(const WorkCalendarView& cal, py::handle code, Units day, int16_t n,
                               int direction, const std::string& where) const {
    const std::string move = core::UnitsToSql(day) + (direction > 0 ? " + " : " - ") +
                             std::to_string(n) + " working days on calendar " + Repr(code);
    if (!cal.has_working_weekday()) {
      Raise(g_calendar_error, where + move + ": the calendar has no working weekday");
    }
    if (!cal.consistent()) {
      Raise(g_calendar_error, where + move +
                                  ": no result (the calendar's WorkDaysPerWeek does not match "
                                  "its weekday flags, so the move may never end, or it leaves "
                                  "1900-01-01..32767-12-31)");
    }
    RaiseValue(where + move + " leaves 1900-01-01..32767-12-31, the library's range");
  }

  bool force_;
  std::string name_;
  py::object path_;
  std::unique_ptr<CalendarImage> image_;
  std::vector<std::string> codes_;
};

// ---- the date functions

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

}  // namespace

PYBIND11_MODULE(_tallycal, m) {
  m.doc() = "The compiled part of the tallycal package; use the package itself.";
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();
  g_units_minus_days = core::UnitsOfDate(1970, 1, 1) - DaysFromCivil(1970, 1, 1);
  g_units_last_shared = core::UnitsOfDate(2100, 2, 28);
  py::module_& np = Numpy();
  g_datetime64 = py::object(np.attr("datetime64")).release().ptr();
  g_np_integer = py::object(np.attr("integer")).release().ptr();
  g_np_generic = py::object(np.attr("generic")).release().ptr();

  g_calendar_error = PyErr_NewExceptionWithDoc(
      "tallycal.CalendarError",
      "A calendar file or calendar that the package refuses, and why (a ValueError).\n\n"
      "For a file refused by the checks, `problems` holds each problem that changes "
      "results.",
      PyExc_ValueError, nullptr);
  g_unknown_code = PyErr_NewExceptionWithDoc(
      "tallycal.UnknownCode",
      "A calendar code that the file does not hold (a KeyError), also in a file with one "
      "calendar; the message names the file's codes.",
      PyExc_KeyError, nullptr);
  if (g_calendar_error == nullptr || g_unknown_code == nullptr) throw py::error_already_set();
  m.attr("CalendarError") = py::handle(g_calendar_error);
  m.attr("UnknownCode") = py::handle(g_unknown_code);
  m.attr("FIRST_UNITS") = core::kFirstUnits;
  m.attr("LAST_UNITS") = core::kLastUnits;

  py::class_<Calendar, std::shared_ptr<Calendar>>(m, "Calendar", R"doc(
A calendar file held in memory, with the working-day calls on its calendars.

Each call takes the calendar's code first; dates may be scalars or arrays
(see the package's help for the conventions).

>>> cal = tallycal.Calendar("std.cal")
>>> cal.add("STD", "2024-12-20", 5)
datetime.date(2024, 12, 31))doc")
      .def(py::init(&Calendar::FromPath), "path"_a, "force"_a = false, R"doc(
Loads a calendar file (any path-like) into memory.

The file must hold 176 to 65535 bytes (the eight entries, then the holidays),
else CalendarError even with force. Without force, a file with a problem that
changes results (by the checks of `tallycal calendar check`: a holiday run
outside the file, out of order or repeated, a calendar with no working weekday,
WorkDaysPerWeek not matching the flags, a holiday on a non-working weekday)
raises CalendarError listing each such problem (also in its `problems` tuple);
the checks' notes (flags other than 0 and 1, a Reserved byte, a code no
request can select) do not refuse. With force=True the file is loaded as the
library would load it. OSError when the file cannot be read.

>>> cal = tallycal.Calendar("std.cal")
>>> cal.codes
('STD', 'SIXDAY'))doc")
      .def_static("from_bytes", &Calendar::FromBytes, "data"_a, "force"_a = false, R"doc(
A Calendar from the bytes of a calendar file (bytes, bytearray, memoryview),
checked as Calendar(path, force) checks a file. The bytes are copied.

>>> same = tallycal.Calendar.from_bytes(cal.image))doc")
      .def_property_readonly("image", &Calendar::image, "The calendar file's bytes.")
      .def_property_readonly("force", &Calendar::force,
                             "True when the file was loaded without the format checks.")
      .def_property_readonly("path", &Calendar::path,
                             "The path the file was loaded from, None for from_bytes.")
      .def_property_readonly("codes", &Calendar::codes, R"doc(
The codes that select a calendar, in file order, e.g. ('STD', 'SIXDAY').

A code is matched as the library matches it: a-z upper-cased, blank-padded to 8
(so "std" and "STD " are STD), compared over all 8 bytes. The empty code (or one
that begins with a blank) selects the first calendar. Any other code must be one
of these, also in a file with one calendar, where the library would take any
code for it (unless its code is blank: then every code selects it); a code of
more than 8 characters is never one. Other codes raise UnknownCode, as the
tallycal command refuses them.)doc")
      .def("__repr__", &Calendar::repr)
      .def("__reduce__", &Calendar::reduce,
           "Pickles as the file's bytes and force flag; unpickling checks the bytes again.")
      .def("__dask_tokenize__", &Calendar::dask_token)
      .def("_require_code", &Calendar::RequireCode, "code"_a,
           "Raises as a call would for a code that selects no calendar (for Dask graphs).")
      .def(
          "_call_discarding",
          [](const Calendar& c, const std::string& call, py::handle code, py::handle a,
             py::handle b, py::handle discarded) {
            if (call == "count") return c.Count(code, a, b, discarded);
            if (call == "add") return c.Move(code, a, b, +1, discarded);
            if (call == "sub") return c.Move(code, a, b, -1, discarded);
            if (call == "is_workday") return c.IsWorkday(code, a, discarded);
            throw py::value_error("no call " + call);
          },
          "call"_a, "code"_a, "a"_a, "b"_a, "discarded"_a,
          "calendar.<call>(code, a[, b]) on arrays whose rows `discarded` (a bool array, or "
          "None) the caller drops: they give no warning (for tallycal.pandas).")
      .def(
          "count",
          [](const Calendar& c, py::handle code, py::handle begin, py::handle end) {
            if (IsPandas(begin) || IsPandas(end)) {
              return PandasCall(py::cast(&c), "count", code, begin, end);
            }
            return c.Count(code, begin, end);
          },
          "code"_a, "begin"_a, "end"_a, R"doc(
Working days in [begin, end): the working weekdays of the span less the
calendar's holidays inside it (a holiday counts against whatever its weekday),
negated when end lies before begin. Exact, as an int or an int64 array.

>>> cal.count("STD", "2024-12-01", "2025-01-01")
20
>>> cal.count("STD", ["2024-12-01", "2025-01-01"], "2024-12-25")
array([17, -3]))doc")
      .def(
          "add",
          [](const Calendar& c, py::handle code, py::handle date, py::handle count) {
            if (IsPandas(date) || IsPandas(count)) {
              return PandasCall(py::cast(&c), "add", code, date, count);
            }
            return c.Move(code, date, count, +1);
          },
          "code"_a, "date"_a, "count"_a, R"doc(
The date `count` working days after `date` (before it for a negative count),
as DCALADD moves: then onto a working day in the direction of travel, so a
count of 0 gives the first working day on or after `date`. A datetime.date, or a
datetime64[D] array. ValueError when the result would leave 1900-01-01..32767-12-31
or is a day Python and numpy lack; OverflowError for a count outside -32767..32767.

>>> cal.add("STD", "2024-12-20", 5)
datetime.date(2024, 12, 31))doc")
      .def(
          "sub",
          [](const Calendar& c, py::handle code, py::handle date, py::handle count) {
            if (IsPandas(date) || IsPandas(count)) {
              return PandasCall(py::cast(&c), "sub", code, date, count);
            }
            return c.Move(code, date, count, -1);
          },
          "code"_a, "date"_a, "count"_a, R"doc(
The date `count` working days before `date`, as DCALSUB moves: add(code, date,
-count), except that a count of 0 gives the last working day on or before `date`.

>>> cal.sub("STD", "2025-01-02", 3)
datetime.date(2024, 12, 27))doc")
      .def(
          "is_workday",
          [](const Calendar& c, py::handle code, py::handle date) {
            if (IsPandas(date))
              return PandasCall(py::cast(&c), "is_workday", code, date, py::none());
            return c.IsWorkday(code, date);
          },
          "code"_a, "date"_a, R"doc(
True when `date` is a working weekday of the calendar and none of its holidays.
A bool, or a bool array.

>>> cal.is_workday("STD", "2024-12-25")
False)doc");

  m.def("_from_pickle", &Calendar::FromPickle, "data"_a, "force"_a, "path"_a,
        "Unpickles a Calendar: Calendar.from_bytes(data, force), remembering its path.");
  m.def(
      "sql_to_units",
      [](py::handle text) {
        if (!IsText(text)) throw py::type_error("a date text must be a str");
        Units u = 0;
        if (!core::SqlToUnits(TextOf(text, "date text"), u)) RaiseValue(BadText(Repr(text)));
        return u;
      },
      "text"_a, R"doc(
The library's day number of an SQL date text, read exactly as DSQLTOUNITS reads
it (0 is 1989-09-17). ValueError for a text it refuses.

>>> tallycal.sql_to_units("2024-02-05")
12559)doc");
  m.def(
      "art_to_units",
      [](py::handle text) {
        if (!IsText(text)) throw py::type_error("a date text must be a str");
        Units u = 0;
        if (!core::ArtToUnits(TextOf(text, "date text"), u)) {
          RaiseValue("invalid date text " + Repr(text) + ": not an ART date such as 15-Jan-91");
        }
        return u;
      },
      "text"_a, R"doc(
The day number of an ART date text ("15-Jan-91", " 5-Jan-91"), read exactly as
DARTTOUNITS reads it: two-digit years 00-39 are 2000-2039, 40-99 1940-1999.
ValueError for a text it refuses.

>>> tallycal.art_to_units("15-Jan-91")
485)doc");
  m.def(
      "units_to_sql", [](py::handle units) { return core::UnitsToSql(UnitsArg(units)); }, "units"_a,
      R"doc(
The SQL date text of a day number, as DUNITSTOSQL writes it, for any 32-bit
value (years past 9999 are written "****").

>>> tallycal.units_to_sql(12559)
'2024-02-05')doc");
  m.def(
      "units_to_art", [](py::handle units) { return core::UnitsToArt(UnitsArg(units)); }, "units"_a,
      R"doc(
The ART date text of a day number, as DUNITSTOART writes it, for any 32-bit value.

>>> tallycal.units_to_art(485)
'15-Jan-91')doc");
}
