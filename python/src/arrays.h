// Arrays of the vectorised calls: dates and counts of any array-like turned into
// arrays of day numbers and counts (naming the element at fault), arrays for the
// results, two operands broadcast against each other, and datetime64 arrays read
// in place.
#ifndef TALLYCAL_PYTHON_ARRAYS_H
#define TALLYCAL_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dates.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tallycal::python {

bool IsArrayLike(py::handle o);
// "[3]", or "[1, 2]" for an element of a 2-d array.
std::string IndexText(const std::vector<py::ssize_t>& shape, py::ssize_t flat);
std::vector<py::ssize_t> ShapeOf(const py::array& a);
py::array AsArray(py::handle o, bool objects);

// The day numbers of an array of dates, of the same shape.
py::array_t<Units> UnitsArray(py::handle o, const char* name);
// Move counts of an array, of the same shape.
py::array_t<int16_t> CountArray(py::handle o, const char* name);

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

// Two arrays broadcast against each other: 1-d element strides (0 for a
// repeated element), a common length and the result's shape.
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

bool TicksOf(py::handle o, Ticks& t);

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

py::dtype DayDtype();

}  // namespace tallycal::python

#endif  // TALLYCAL_PYTHON_ARRAYS_H
