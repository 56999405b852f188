// The export table: each entry point is a thin frame that makes one call into the
// core. Date texts are read in place, bounded as TextFromZ bounds them, and
// written straight into the host's buffer. The working-day calls run on the
// process-wide handle table by its own type, so nothing on their path is a virtual
// call. Names and ordinals are in tallycal.def.
#include "tallycal.h"

#include "dates/art_date.h"
#include "dates/sql_date.h"
#include "entry/entry_points.h"
#include "entry/load.h"
#include "entry/textz.h"
#include "frame/system_platform.h"
#include "platform/handle_table.h"
#include "window/ui.h"

using tallycal::frame::kDateTextBound;
using tallycal::frame::SystemPlatform;
using tallycal::platform::SystemHandleTable;
using tallycal::platform::SystemUi;

namespace {

// Ends a date text that a writer has put into the host's buffer with its zero
// byte, and gives the exports' success result. The writers put at most 10
// characters for any day number, so the cut at 31 that a text result gets never
// applies and the characters can go straight to the host's buffer.
int32_t TerminateDateText(char* buffer, int length) {
  buffer[length] = '\0';
  return 1;
}

}  // namespace

extern "C" {

int32_t TALLYCAL_CALL LOADCALENDAR(uint16_t* handle, const char* file_name) {
  const auto loaded = tallycal::calendar::LoadCalendar(SystemPlatform(), handle, file_name);
  return loaded.outcome == tallycal::calendar::LoadOutcome::kLoaded ? 1 : 0;
}

int32_t TALLYCAL_CALL DCALDIF(const uint16_t* handle, char* code, const char* from, const char* to,
                              int16_t* count) {
  return tallycal::calendar::CalendarDifOnTable(SystemHandleTable(), SystemUi, handle, code, from,
                                                to, count);
}

int32_t TALLYCAL_CALL DCALADD(const uint16_t* handle, char* code, const char* date, char* result,
                              const int16_t* count) {
  return tallycal::calendar::CalendarAddOnTable(SystemHandleTable(), SystemUi, handle, code, date,
                                                result, count);
}

int32_t TALLYCAL_CALL DCALSUB(const uint16_t* handle, char* code, const char* date, char* result,
                              const int16_t* count) {
  return tallycal::calendar::CalendarSubOnTable(SystemHandleTable(), SystemUi, handle, code, date,
                                                result, count);
}

int32_t TALLYCAL_CALL DESTROYCALENDAR(uint16_t* handle) {
  return tallycal::calendar::DestroyCalendar(SystemPlatform().memory, handle);
}

int32_t TALLYCAL_CALL DSQLTOUNITS(const char* text, int32_t* units) {
  return tallycal::dates::ReadSqlDateText(text, kDateTextBound, *units) ? 1 : 0;
}

int32_t TALLYCAL_CALL DUNITSTOSQL(char* buffer, const int32_t* units) {
  return TerminateDateText(buffer, tallycal::dates::WriteSqlDate(*units, buffer));
}

int32_t TALLYCAL_CALL DARTTOUNITS(const char* text, int32_t* units) {
  return tallycal::dates::ReadArtDateText(text, kDateTextBound, *units) ? 1 : 0;
}

int32_t TALLYCAL_CALL DUNITSTOART(char* buffer, const int32_t* units) {
  return TerminateDateText(buffer, tallycal::dates::WriteArtDate(*units, buffer));
}

int16_t TALLYCAL_CALL WEP(int16_t /*exit_type*/) {
  return 1;
}

}  // extern "C"
