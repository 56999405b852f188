// The calendar compiler's names (src/source) as the tool uses them.
#ifndef TALLYCAL_TOOLS_SOURCE_NAMES_H
#define TALLYCAL_TOOLS_SOURCE_NAMES_H

#include "source/source.h"

namespace tallycal::tool {

using source::CodeSource;
using source::FormatError;
using source::FormatLeftOut;
using source::HoursInFileRefusals;
using source::LeaveOutRestDayHolidays;
using source::LeftOutHolidays;
using source::PrintCalendarSource;
using source::ReadCalendarSource;
using source::ShowCalendarFile;
using source::ShowResult;
using source::SourceCalendar;
using source::SourceError;
using source::SourceFile;
using source::SourceLoader;
using source::SourceResult;
using source::WriteCalendarFile;

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_SOURCE_NAMES_H
