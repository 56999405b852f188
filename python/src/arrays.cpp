/*
 * Turns Python operands into flat typed arrays that the vectorised calls can loop over, and picks
 * a route by numpy dtype kind. UnitsArray and CountArray pass the operand through AsArray, then
 * fill a new row-major result, so one flat position serves the source, the result and IndexText.
 * The datetime64 and text loops run without the GIL, so they only record the first bad position
 * and raise once it is held again. TicksOf is the shortcut tried first for datetime64 operands;
 * when it declines or an element fails, callers fall back to UnitsArray, which names the element.
 */
#include "arrays.h"

namespace tallycal::python {

using namespace pybind11::literals;

// Numpy scalars also have `__array__`, so they must be ruled out before that last test or a single
// value would count as an array.
bool IsArrayLike(py::handle o) {
  PyObject* p = o.ptr();
  if (IsText(o) || IsDate(o) || PyLong_Check(p) || PyFloat_Check(p)) return false;
  if (PyObject_IsInstance(p, g_np_generic) == 1) return false;
  return py::isinstance<py::array>(o) || PyList_Check(o.ptr()) || PyTuple_Check(o.ptr()) ||
         py::hasattr(o, "__array__");
}

// Peels indices off from the last axis, which varies fastest: shape (2, 3) with flat 5 gives 5 % 3
// = 2, then 1 % 2 = 1, so "[1, 2]".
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

// With `objects`, a list or tuple keeps its elements as they are; numpy would otherwise settle on
// one dtype and could turn a number beside a string into text.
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
  // An empty list becomes a float64 array, which would be refused below; as 'O' it yields an empty
  // result.
  const char kind = n == 0 ? 'O' : a.dtype().kind();
  auto fail = [&](py::ssize_t i, const std::string& why) {
    RaiseValue(std::string(name) + IndexText(shape, i) + ": " + why);
  };
  if (kind == 'M') {
    // The cast to days drops any time of day, and c_style makes the data contiguous so that src[i]
    // follows row-major order.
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
    // Numpy stores 4 bytes per character and pads short strings with NULs: itemsize 48 is width
    // 12, and a 10-character date is trimmed back to length 10.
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
          // Checked before narrowing to char, which would otherwise turn U+0130 into the digit '0'
          // (0x30).
          if (s[k] == 0 || s[k] > 0x7F) {
            bad = i;
            break;
          }
          text[k] = static_cast<char>(s[k]);
        }
        if (bad < 0 && !engine::SqlToUnits(text, dst[i])) bad = i;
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
        // Only a ValueError is raised again with the element's position; other exceptions pass
        // through unchanged.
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
        // Quotes the element from `c`, because in `wide` a large unsigned value has already been
        // cut.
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
  // Non-empty bool and float arrays end here too, even when the floats are whole numbers.
  throw py::type_error(std::string(name) + ": counts must be integers, not " +
                       py::str(a.dtype()).cast<std::string>());
}

// False means "take the general route", not an error, and leaves `t` untouched.
bool TicksOf(py::handle o, Ticks& t) {
  if (!py::isinstance<py::array>(o)) return false;
  const auto a = py::reinterpret_borrow<py::array>(o);
  if (a.dtype().kind() != 'M' || a.size() == 0) return false;
  const py::tuple unit = Numpy().attr("datetime_data")(a.dtype());
  // A multiple such as datetime64[10ns] has ticks of ten units, which per_day cannot express.
  if (unit[1].cast<int64_t>() != 1) return false;
  const auto name = unit[0].cast<std::string>();
  if (name == "D") {
    t.per_day = 1;
  } else if (name == "ns") {
    t.per_day = int64_t{86400} * 1000000000;
  } else {
    return false;
  }
  // The view shares the operand's memory and holds a reference to it, so the ticks stay alive
  // while `t` does.
  t.view = py::reinterpret_borrow<py::array_t<int64_t>>(a.attr("view")("int64"));
  return true;
}

// Deliberately never freed, so no Python reference is dropped during static destruction, after the
// interpreter may have gone.
py::dtype DayDtype() {
  static py::dtype* d = new py::dtype(py::dtype::from_args(py::str("datetime64[D]")));
  return *d;
}

}  // namespace tallycal::python
