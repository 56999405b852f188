// A calendar image from any bytes, then working-day calls decoded from the rest of
// the input, all through the core entry points on test doubles (FakeUi, so that an
// unknown code never waits on a terminal).
//
// Input: u16 image size N, N image bytes (fewer at the end of the input), then up
// to kMaxCalls records of 12 bytes:
//   op      u8   0 DCALDIF, 1 DCALADD, 2 DCALSUB (mod 3)
//   code    u8   low 3 bits: the entry whose code is used; bit 3: lower-cased;
//                bit 4: empty code; bit 5: a code no entry should hold
//   first   i32  DayUnits of the first date text (written as SQL date text)
//   second  i32  DayUnits of DCALDIF's second date
//   count   i16  DCALADD/DCALSUB count
//
// Properties: the image lives in a block of exactly its size, so AddressSanitizer
// sees any read outside it; every call returns 0 or 1 and leaves its output alone
// on 0; DCALDIF(a, b) == -DCALDIF(b, a) modulo 65536; on a calendar that meets the
// file constraints (holidays ascending and unique, WorkDaysPerWeek equal to the
// number of working weekday flags, run inside the image) each result of DCALADD and
// DCALSUB is a working day of it; DESTROYCALENDAR frees the block.
//
// Built with TALLYCAL_COUNT_OPERATIONS (the fuzz preset), the arithmetic counts
// its steps and every other operation of each call, and the harness checks the
// bound that docs/decisions.md states: no steps on a calendar whose WorkDaysPerWeek
// equals its working weekday flags, at most kStepsPerHoliday * (n + 1) on any
// other, and at most (3 * steps + 12) * (log2(n + 2) + 1) operations in all, for a
// calendar of n holidays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "calendar/file_format.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "entry/entry_points.h"
#include "entry/load.h"
#include "fuzz_support.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_memory.h"
#include "platform/platform.h"
#include "window/fake/fake_ui.h"

namespace {

namespace calendar = tallycal::calendar;
namespace dates = tallycal::dates;
namespace platform = tallycal::platform;
using dates::DayUnits;
using tallycal::fuzz::ByteReader;

// Keeps each input short on the slow-but-correct paths (long holiday lists).
constexpr int kMaxCalls = 8;
constexpr char kResultFill = 0x7F;
constexpr int16_t kCountFill = 0x5A5A;

// True when entry `index` meets the constraints that a calendar file promises.
bool WellFormed(const uint8_t* image, uint32_t size, calendar::CalendarIndex index) {
  const calendar::CalendarEntry e = calendar::ReadEntry(image, index);
  int flags = 0;
  for (uint8_t f : e.work_day) flags += f != 0;
  if (e.work_days_per_week != flags) return false;
  if (e.holiday_count <= 0) return true;
  if (!calendar::HolidayRunInside(e, size)) return false;
  for (int32_t k = 1; k < e.holiday_count; ++k) {
    if (calendar::HolidayElement(image, e.first_holiday + k - 1) >=
        calendar::HolidayElement(image, e.first_holiday + k))
      return false;
  }
  return true;
}

// An independent reading of "working day": a working weekday flag and no holiday.
bool IsWorkingDay(const uint8_t* image, calendar::CalendarIndex index, DayUnits day) {
  const calendar::CalendarEntry e = calendar::ReadEntry(image, index);
  if (e.work_day[dates::WeekdayOf(day)] == 0) return false;
  for (int32_t k = 0; k < e.holiday_count; ++k) {
    if (calendar::HolidayElement(image, e.first_holiday + k) == day) return false;
  }
  return true;
}

// A zero-terminated SQL date text in a heap block of exactly its size.
std::unique_ptr<char[]> DateText(DayUnits day) {
  const tallycal::text::ShortText s = dates::FormatSqlDate(day);
  std::unique_ptr<char[]> out(new char[s.Length() + 1]);
  std::memcpy(out.get(), s.Data(), s.Length());
  out[s.Length()] = '\0';
  return out;
}

// The code text of a call, writable and exactly sized.
std::unique_ptr<char[]> CodeText(const uint8_t* image, uint32_t size, uint8_t selector) {
  std::string code;
  if (selector & 0x20) {
    code = "NO#SUCH";
  } else if ((selector & 0x10) == 0 && size >= calendar::kHeaderSize) {
    const uint8_t* p = image + calendar::kEntrySize * (selector & 7);
    for (int i = 0; i < calendar::kCodeLength && p[i] != 0; ++i) {
      const char c = static_cast<char>(p[i]);
      code += (selector & 0x08) && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
    }
  }
  std::unique_ptr<char[]> out(new char[code.size() + 1]);
  std::memcpy(out.get(), code.c_str(), code.size() + 1);
  return out;
}

// The entry that a call with this code text reads (the entry points' own rule), or
// false when none does.
bool Selected(const uint8_t* image, const char* code, calendar::CalendarIndex& index) {
  std::string upper(code);
  calendar::UpperCodeInPlace(upper.data());
  calendar::CalendarCode padded;
  calendar::PadCalendarCode(upper.c_str(), padded);
  return calendar::LookupCalendar(image, padded, index);
}

#ifdef TALLYCAL_COUNT_OPERATIONS
int64_t g_steps = 0;
int64_t g_operations = 0;

// Steps of a move between two holidays that its steps walk (see docs/decisions.md).
constexpr int64_t kStepsPerHoliday = 115;
#endif

// Checks the counted cost of the call just made on entry `index`.
void CheckCost(const uint8_t* image, calendar::CalendarIndex index) {
#ifdef TALLYCAL_COUNT_OPERATIONS
  const calendar::CalendarEntry e = calendar::ReadEntry(image, index);
  const int64_t holidays = e.holiday_count > 0 ? e.holiday_count : 0;
  int flags = 0;
  for (uint8_t f : e.work_day) flags += f != 0;
  int64_t log = 1;
  while ((int64_t{1} << log) < holidays + 2) ++log;
  if (flags > 0 && e.work_days_per_week == flags) {
    FUZZ_CHECK(g_steps == 0);
  } else {
    FUZZ_CHECK(g_steps <= kStepsPerHoliday * (holidays + 1));
  }
  FUZZ_CHECK(g_operations <= (3 * g_steps + 12) * (log + 1));
  g_steps = g_operations = 0;
#else
  (void)image;
  (void)index;
#endif
}

}  // namespace

#ifdef TALLYCAL_COUNT_OPERATIONS
extern "C" void tallycal_count_operation(int kind) {
  ++(kind == 0 ? g_steps : g_operations);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One handle table for the process (so that handles go round); a fresh file
  // system and window layer per input, so that their logs do not grow.
  static platform::FakeMemory memory;
  platform::FakeFiles files;
  platform::FakeUi ui;
  platform::Platform on{memory, files, ui};

  ByteReader in(data, size);
  const uint16_t image_size = in.U16();
  const std::string_view image_bytes = in.Take(image_size);
  files.AddFile("fuzz.cal", image_bytes);

  uint16_t handle = 0;
  const calendar::LoadResult load = calendar::LoadCalendar(on, &handle, "fuzz.cal");
  const bool loaded = load.outcome == calendar::LoadOutcome::kLoaded;
  FUZZ_CHECK(files.OpenFiles() == 0);
  FUZZ_CHECK(loaded == (handle != 0));
  // A private copy to judge the results by, in a block of exactly the image size.
  const uint32_t n = loaded ? static_cast<uint32_t>(image_bytes.size()) : 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[n == 0 ? 1 : n]);
  if (n > 0) std::memcpy(copy.get(), image_bytes.data(), n);
  const uint8_t* image = copy.get();

  for (int call = 0; call < kMaxCalls && in.Remaining() > 0; ++call) {
#ifdef TALLYCAL_COUNT_OPERATIONS
    g_steps = g_operations = 0;
#endif
    const uint8_t op = in.U8() % 3;
    const uint8_t selector = in.U8();
    const auto first = static_cast<DayUnits>(in.U32());
    const auto second = static_cast<DayUnits>(in.U32());
    const auto count = static_cast<int16_t>(in.U16());
    auto code = CodeText(image, n, selector);
    calendar::CalendarIndex index = 0;
    const bool selectable = loaded && Selected(image, code.get(), index);
    const auto from = DateText(first);

    if (op == 0) {
      const auto to = DateText(second);
      int16_t forward = kCountFill, backward = kCountFill;
      const int32_t r1 =
          calendar::CalendarDif(on, &handle, code.get(), from.get(), to.get(), &forward);
      if (selectable) CheckCost(image, index);
      const int32_t r2 =
          calendar::CalendarDif(on, &handle, code.get(), to.get(), from.get(), &backward);
      if (selectable) CheckCost(image, index);
      FUZZ_CHECK(r1 == r2);
      FUZZ_CHECK(r1 == 0 || r1 == 1);
      if (r1 == 1) {
        FUZZ_CHECK(selectable);
        FUZZ_CHECK(static_cast<uint16_t>(forward + backward) == 0);
      } else {
        FUZZ_CHECK(forward == kCountFill && backward == kCountFill);
      }
    } else {
      std::unique_ptr<char[]> result(new char[11]);
      std::memset(result.get(), kResultFill, 11);
      const int32_t r =
          op == 1
              ? calendar::CalendarAdd(on, &handle, code.get(), from.get(), result.get(), &count)
              : calendar::CalendarSub(on, &handle, code.get(), from.get(), result.get(), &count);
      if (selectable) CheckCost(image, index);
      FUZZ_CHECK(r == 0 || r == 1);
      if (r == 0) {
        for (int i = 0; i < 11; ++i) FUZZ_CHECK(result[i] == kResultFill);
      } else {
        FUZZ_CHECK(selectable);
        FUZZ_CHECK(std::strlen(result.get()) == 10);
        DayUnits day = 0;
        FUZZ_CHECK(dates::ParseSqlDate(tallycal::text::ShortText::Of(result.get()), day) ||
                   result[0] == '*');
        if (result[0] != '*' && WellFormed(image, n, index)) {
          FUZZ_CHECK(IsWorkingDay(image, index, day));
        }
      }
    }
    if (handle != 0) FUZZ_CHECK(memory.LockCount(handle) == 0);
  }

  if (loaded) {
    FUZZ_CHECK(calendar::DestroyCalendar(memory, &handle) == 1);
    FUZZ_CHECK(handle == 0);
  }
  FUZZ_CHECK(memory.LiveBlocks() == 0);
  return 0;
}
