#include "entry/entry_points.h"

#include "calendar/arithmetic.h"
#include "calendar/fast_move.h"
#include "calendar/file_format.h"
#include "dates/sql_date.h"
#include "entry/state.h"
#include "entry/textz.h"
#include "report/report.h"

namespace tallycal::calendar {

namespace {

// The host's date text, read in place up to its zero byte or the date bound.
bool ReadSqlDate(const char* text, DayUnits& day) {
  return dates::ReadSqlDateText(text, frame::kDateTextBound, day);
}

// The result date as DUNITSTOSQL writes it: its 10 characters straight into the
// host's buffer, then the zero byte.
void WriteResultDate(DayUnits day, char* dest) {
  dest[dates::WriteSqlDate(day, dest)] = '\0';
}

// The calendar of entry `index`, with the image's derived data when the block
// holds it.
WorkCalendar CalendarOf(const platform::Memory::Pinned& block, const uint8_t* image,
                        const CalendarEntry& entry, CalendarIndex index) {
  const auto* derived = static_cast<const ImageIndex*>(block.attachment);
  return derived != nullptr ? MakeWorkCalendar(image, entry, *derived, index)
                            : MakeWorkCalendar(image, entry);
}

// The services a call runs on: a memory layer of static type Mem (the real
// handle table for the exports, so that every call into it is a direct one, or
// any Memory behind its virtual interface for tests), and the window layer, which
// only a report needs and which `ui()` gives when asked.
template <typename Mem, typename UiOf>
struct Services {
  Mem& memory;
  UiOf ui;
};

struct GivenUi {
  platform::Ui& given;
  platform::Ui& operator()() const { return given; }
};

struct SourcedUi {
  UiSource source;
  platform::Ui& operator()() const { return source(); }
};

// Steps 1 to 4 and 7 around `work`, which reads the dates, computes and writes
// the output, and says whether it succeeded. The block is pinned, not locked: a
// pin holds it for this call alone and writes nothing that a call on another
// thread writes, and the image, complete since its load, is only read.
template <typename Mem, typename UiOf, typename Work>
int32_t RunCall(const Services<Mem, UiOf>& on, const uint16_t* handle, char* code, Work work) {
  int32_t result = 0;
  frame::CallGuard = frame::kCallGuardMarker;
  const platform::Handle h = *handle;  // read once: the host's variable may change meanwhile
  const platform::Memory::Pinned block = on.memory.Pin(h);
  const auto* image = static_cast<const uint8_t*>(block.address);
  frame::CurrentCalendar = image;
  if (image == nullptr) return result;

  UpperCodeInPlace(code);
  CalendarCode padded;
  PadCalendarCode(code, padded);
  const uint32_t size = block.bytes;
  bool done = false;
  CalendarIndex index = 0;
  // A block too small for the eight entries cannot come from LOADCALENDAR;
  // nothing is read from one.
  if (size >= kHeaderSize) {
    if (LookupCalendar(image, padded, index)) {
      const auto* derived = static_cast<const ImageIndex*>(block.attachment);
      if (derived != nullptr && derived->image == image && derived->size == size) {
        // Made at load from this image at this address and size: its run was
        // inside exactly when it was built.
        if (derived->runs[index].built)
          done = work(derived->calendars[index], &derived->moves[index]);
      } else {
        const CalendarEntry entry = ReadEntry(image, index);
        if (HolidayRunInside(entry, size)) {
          done = work(CalendarOf(block, image, entry, index), nullptr);
        }
      }
    } else {
      report::ReportFatalError(on.ui(), report::kMessageInvalidCalendarCode, frame::CallGuard);
    }
  }
  if (on.memory.Unpin(h, block) == 0 && done) result = 1;
  return result;
}

template <typename Mem, typename UiOf>
int32_t DifCall(const Services<Mem, UiOf>& on, const uint16_t* handle, char* code, const char* from,
                const char* to, int16_t* count) {
  return RunCall(on, handle, code, [&](const WorkCalendar& cal, const MoveLevels* levels) {
    DayUnits first = 0, second = 0;
    if (!ReadSqlDate(from, first) || !ReadSqlDate(to, second)) return false;
    *count = levels != nullptr ? CountWorkDaysFast(cal, *levels, first, second)
                               : CountWorkDays(cal, first, second);
    return true;
  });
}

using MoveFn = bool (*)(const WorkCalendar&, DayUnits, int16_t, DayUnits&);
using FastMoveFn = bool (*)(const WorkCalendar&, const MoveLevels&, DayUnits, int16_t, DayUnits&);

// A move through the image's index where there is one (its closed form where the
// entry has the tables, proven equal to the stepping, failures included; the
// stepping otherwise), by the stepping without one.
template <typename Mem, typename UiOf>
int32_t MoveCall(const Services<Mem, UiOf>& on, const uint16_t* handle, char* code,
                 const char* date, char* result, const int16_t* count, MoveFn move,
                 FastMoveFn fast) {
  return RunCall(on, handle, code, [&](const WorkCalendar& cal, const MoveLevels* levels) {
    DayUnits day = 0, moved = 0;
    if (!ReadSqlDate(date, day)) return false;
    const bool found =
        levels != nullptr ? fast(cal, *levels, day, *count, moved) : move(cal, day, *count, moved);
    if (!found) return false;
    WriteResultDate(moved, result);
    return true;
  });
}

Services<platform::Memory, GivenUi> On(platform::Platform& platform) {
  return {platform.memory, GivenUi{platform.ui}};
}

Services<platform::HandleTable, SourcedUi> On(platform::HandleTable& memory, UiSource ui) {
  return {memory, SourcedUi{ui}};
}

}  // namespace

bool FindCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index,
                  platform::Ui& ui) {
  const CalendarCode requested = code;
  index = 0;
  if (image == nullptr) {
    report::ReportFatalError(ui, report::kMessageCalendarNotLoaded, frame::CallGuard);
    return false;
  }
  if (LookupCalendar(image, requested, index)) return true;
  report::ReportFatalError(ui, report::kMessageInvalidCalendarCode, frame::CallGuard);
  return false;
}

int32_t CalendarDif(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* from, const char* to, int16_t* count) {
  return DifCall(On(platform), handle, code, from, to, count);
}

int32_t CalendarAdd(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count) {
  return MoveCall(On(platform), handle, code, date, result, count, AddWorkDays, AddWorkDaysFast);
}

int32_t CalendarSub(platform::Platform& platform, const uint16_t* handle, char* code,
                    const char* date, char* result, const int16_t* count) {
  return MoveCall(On(platform), handle, code, date, result, count, SubtractWorkDays,
                  SubtractWorkDaysFast);
}

int32_t CalendarDifOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* from, const char* to, int16_t* count) {
  return DifCall(On(memory, ui), handle, code, from, to, count);
}

int32_t CalendarAddOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* date, char* result, const int16_t* count) {
  return MoveCall(On(memory, ui), handle, code, date, result, count, AddWorkDays, AddWorkDaysFast);
}

int32_t CalendarSubOnTable(platform::HandleTable& memory, UiSource ui, const uint16_t* handle,
                           char* code, const char* date, char* result, const int16_t* count) {
  return MoveCall(On(memory, ui), handle, code, date, result, count, SubtractWorkDays,
                  SubtractWorkDaysFast);
}

}  // namespace tallycal::calendar
