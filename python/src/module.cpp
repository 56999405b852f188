// tallycal._tallycal: the Calendar class and the date functions of the Python
// package. Dates cross in as str (SQL date texts), datetime.date or
// numpy.datetime64 and go out as datetime.date or datetime64[D]; they map by
// year-month-day onto the library's day numbers. Vectorised calls convert their
// inputs, then run without the GIL on the calendar's immutable image.
//
// The parts: dates.h (exceptions, day numbers, scalar dates and counts),
// arrays.h (array operands and results), calendar.h (the Calendar class); all of
// it on the engine (src/engine/), which every host of the library shares.
#include <pybind11/pybind11.h>

#include <string>

#include "calendar.h"
#include "dates.h"
#include "engine/date_text.h"
#include "engine/gregorian.h"

namespace py = pybind11;
using namespace pybind11::literals;

using tallycal::python::BadText;
using tallycal::python::g_calendar_error;
using tallycal::python::g_unknown_code;
using tallycal::python::IsText;
using tallycal::python::RaiseValue;
using tallycal::python::Repr;
using tallycal::python::TextOf;
using tallycal::python::Units;
using tallycal::python::UnitsArg;
namespace engine = tallycal::engine;

PYBIND11_MODULE(_tallycal, m) {
  m.doc() = "The compiled part of the tallycal package; use the package itself.";
  tallycal::python::InitDates();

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
  m.attr("FIRST_UNITS") = engine::kFirstUnits;
  m.attr("LAST_UNITS") = engine::kLastUnits;

  tallycal::python::BindCalendar(m);

  m.def(
      "sql_to_units",
      [](py::handle text) {
        if (!IsText(text)) throw py::type_error("a date text must be a str");
        Units u = 0;
        if (!engine::SqlToUnits(TextOf(text, "date text"), u)) RaiseValue(BadText(Repr(text)));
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
        if (!engine::ArtToUnits(TextOf(text, "date text"), u)) {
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
      "units_to_sql", [](py::handle units) { return engine::UnitsToSql(UnitsArg(units)); },
      "units"_a,
      R"doc(
The SQL date text of a day number, as DUNITSTOSQL writes it, for any 32-bit
value (years past 9999 are written "****").

>>> tallycal.units_to_sql(12559)
'2024-02-05')doc");
  m.def(
      "units_to_art", [](py::handle units) { return engine::UnitsToArt(UnitsArg(units)); },
      "units"_a,
      R"doc(
The ART date text of a day number, as DUNITSTOART writes it, for any 32-bit value.

>>> tallycal.units_to_art(485)
'15-Jan-91')doc");
}
