// Long vectorised calls shared among threads, and instants of finer units read as
// whole seconds.
#ifndef TALLYCAL_PYTHON_SHARED_H
#define TALLYCAL_PYTHON_SHARED_H

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tallycal::python {

namespace py = pybind11;

// A count of 1/kPer seconds rounded down to whole seconds (numpy's datetime64
// casts round down too).
template <int64_t kPer>
constexpr int64_t FloorSeconds(int64_t v) {
  if constexpr (kPer == 1) {
    return v;
  } else {
    return v / kPer - (v % kPer < 0 ? 1 : 0);
  }
}

// The threads a long call is shared among: TALLYCAL_THREADS when it is set to
// 1..64, else the processors this process may run on, at most 8.
inline unsigned CallThreads() {
  if (const char* text = std::getenv("TALLYCAL_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 64) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::clamp(n, 1U, 8U);
}

// The fewest rows a thread of a shared call takes: below, starting a thread
// costs more than the rows.
inline constexpr py::ssize_t kRowsPerThread = 32768;

// rows(begin, end) over [0, n) in consecutive pieces on up to CallThreads()
// threads (the calling thread takes the first), with the GIL already released.
// `rows` returns a fault whose `bad` is the first row at fault or -1; the fault
// of the lowest piece that has one is returned, so the row named is the one a
// single loop would have stopped at. An exception of a piece is rethrown.
template <typename Rows>
auto Shared(py::ssize_t n, const Rows& rows) -> decltype(rows(py::ssize_t{0}, py::ssize_t{0})) {
  using Fault = decltype(rows(py::ssize_t{0}, py::ssize_t{0}));
  const auto most = static_cast<py::ssize_t>(CallThreads());
  const py::ssize_t pieces = std::clamp<py::ssize_t>(n / kRowsPerThread, 1, most);
  if (pieces == 1) return rows(0, n);
  std::vector<Fault> faults(static_cast<size_t>(pieces));
  std::vector<std::exception_ptr> errors(static_cast<size_t>(pieces));
  const auto run = [&](py::ssize_t k) {
    try {
      faults[static_cast<size_t>(k)] = rows(n * k / pieces, n * (k + 1) / pieces);
    } catch (...) {
      errors[static_cast<size_t>(k)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(pieces - 1));
  for (py::ssize_t k = 1; k < pieces; ++k) threads.emplace_back(run, k);
  run(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  for (const Fault& f : faults) {
    if (f.bad >= 0) return f;
  }
  return faults.front();
}

}  // namespace tallycal::python

#endif  // TALLYCAL_PYTHON_SHARED_H
