// The Calendar class of the package (calendar.cpp).
#ifndef TALLYCAL_PYTHON_CALENDAR_H
#define TALLYCAL_PYTHON_CALENDAR_H

#include <pybind11/pybind11.h>

namespace tallycal::python {

// Adds tallycal.Calendar (and the unpickling function) to the module.
void BindCalendar(pybind11::module_& m);

}  // namespace tallycal::python

#endif  // TALLYCAL_PYTHON_CALENDAR_H
