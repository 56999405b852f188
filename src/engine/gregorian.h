// The two date numberings a host meets, as the engine's hosts name them: one copy,
// in the dates library (dates/gregorian.h), which the calendar compiler uses too.
#ifndef TALLYCAL_ENGINE_GREGORIAN_H
#define TALLYCAL_ENGINE_GREGORIAN_H

#include "dates/gregorian.h"

namespace tallycal::engine {

using dates::DateOf;
using dates::IsGregorianDate;
using dates::IsGregorianLeapYear;
using dates::IsLibraryDate;
using dates::kFirstUnits;
using dates::kLastSqlUnits;
using dates::kLastUnits;
using dates::UnitsOf;
using dates::YearMonthDay;

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_GREGORIAN_H
