// The bounds of the dates that the tool takes and the end of the Gregorian
// agreement, as day numbers of the library.
#ifndef TALLYCAL_TOOLS_DAY_BOUNDS_H
#define TALLYCAL_TOOLS_DAY_BOUNDS_H

#include <cstdint>

namespace tallycal::tool {

// The day numbers of 1900-01-01 (-32766) and 9999-12-31, the dates that a
// request may name, and of 2100-02-28, the last day on which the library's
// calendar and the Gregorian one agree.
int32_t FirstDate();
int32_t LastDate();
int32_t LastGregorianDay();

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_DAY_BOUNDS_H
