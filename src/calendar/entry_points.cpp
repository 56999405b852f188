/*
 * Counts working days between two SQL dates, or moves a date by working days, on a calendar held
 * in a global memory block. Each call passes its own computation as a lambda to RunCall, which
 * locks the block, looks the calendar up by code, runs the lambda and unlocks. RunCall also
 * records the marker and the locked image in the frame state. Calls return 1 for success and 0
 * otherwise.
 */
#include "calendar/entry_points.h"

#include "calendar/arithmetic.h"
#include "calendar/image.h"
#include "dates/sql_date.h"
#include "frame/state.h"
#include "frame/textz.h"

namespace tallycal::calendar {

namespace {

bool ReadSqlDate(const char* text, DayUnits& day) {
  const text::ShortText s = frame::TextFromZ(text, frame::kDateTextBound);
  return dates::ParseSqlDate(s, day);
}

void WriteSqlDate(char* dest, DayUnits day) {
  text::ShortText s(31);
  s = dates::FormatSqlDate(day);
  frame::TextToZ(dest, s);
}

// Steps 1 to 4 and 7 around `work`, which reads the dates, computes and writes
// the output, and says whether it succeeded.
template <typename Work>
int32_t RunCall(platform::Platform& platform, const uint16_t* handle, char* code, Work work) {
  int32_t result = 0;
  frame::CallGuard = frame::kCallGuardMarker;
  const auto* image = static_cast<const uint8_t*>(platform.memory.GlobalLock(*handle));
  frame::CurrentCalendar = image;
  // A failed lock leaves nothing to unlock, and returning here also leaves the caller's code text
  // unchanged.
  if (image == nullptr) return result;

  // Rewrites the caller's own buffer, so the code stays in upper case even when the lookup then
  // fails.
  UpperCodeInPlace(code);
  CalendarCode padded;
  PadCalendarCode(code, padded);
  const uint32_t size = platform.memory.GlobalSize(*handle);
  bool done = false;
  CalendarIndex index = 0;
  // A block too small for the eight entries cannot come from LOADCALENDAR;
  // nothing is read from one.
  if (size >= kHeaderSize && FindCalendar(image, padded, index, platform.ui)) {
    const CalendarEntry entry = ReadEntry(image, index);
    // MakeWorkCalendar requires this check; if it fails, done stays false and the block is still
    // unlocked below.
    if (HolidayRunInside(entry, size)) {
      done = work(MakeWorkCalendar(image, entry, platform.memory.BlockTag(*handle)));
    }
  }
  // The unlock comes first in the condition so that it also runs after a failure. GlobalUnlock
  // gives 0 once the lock count reaches zero; if another lock remains, the call returns 0 although
  // the output was written.
  if (platform.memory.GlobalUnlock(*handle) == 0 && done) result = 1;
  return result;
}

}  // namespace

void UpperCodeInPlace(char* code) {
  for (char* p = code; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 0x20);
  }
}

int32_t CalendarDif(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* from, const char* to, int16_t* count) {
  return RunCall(platform, handle, code, [&](const WorkCalendar& cal) {
    DayUnits first = 0, second = 0;
    if (!ReadSqlDate(from, first) || !ReadSqlDate(to, second)) return false;
    *count = CountWorkDays(cal, first, second);
    return true;
  });
}

namespace {

using MoveFn = bool (*)(const WorkCalendar&, DayUnits, int16_t, DayUnits&);

int32_t MoveCall(platform::Platform& platform, const uint16_t* handle, char* code, const char* date,
                 char* result, const int16_t* count, MoveFn move) {
  return RunCall(platform, handle, code, [&](const WorkCalendar& cal) {
    DayUnits day = 0, moved = 0;
    // The move runs only on a parsed date, and result is written only if both succeed.
    if (!ReadSqlDate(date, day) || !move(cal, day, *count, moved)) return false;
    WriteSqlDate(result, moved);
    return true;
  });
}

}  // namespace

int32_t CalendarAdd(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count) {
  return MoveCall(platform, handle, code, date, result, count, AddWorkDays);
}

int32_t CalendarSub(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count) {
  return MoveCall(platform, handle, code, date, result, count, SubtractWorkDays);
}

}  // namespace tallycal::calendar
