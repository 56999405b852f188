// The C interface of core_adapter.h over the library's pure functions. Every
// function catches what could escape, so no C++ exception reaches the server.
#include "core_adapter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>

#include "calendar/arithmetic.h"
#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"

namespace {

namespace cal = tallycal::calendar;
namespace dates = tallycal::dates;

// The texts that the conversion exports read: their first 31 bytes.
constexpr int kDateTextBound = 31;

// tcpg_select copies a WorkCalendar byte for byte into the 48 bytes of TcpgCalendar.opaque, and
// Work reads it back in place. Size, alignment and trivial copying must therefore all hold, and no
// destructor ever runs on the copy.
static_assert(sizeof(cal::WorkCalendar) <= sizeof(TcpgCalendar));
static_assert(alignof(cal::WorkCalendar) <= alignof(TcpgCalendar));
static_assert(std::is_trivially_copyable_v<cal::WorkCalendar>);
// The tag holds just one pointer, stored as bytes; the rest of its 64 bytes stay unused.
static_assert(TCPG_IMAGE_TAG_BYTES >= sizeof(cal::ImageIndex*));
static_assert(TCPG_HEADER_SIZE == cal::kHeaderSize && TCPG_MAX_IMAGE_SIZE == cal::kMaxFileSize);

const cal::WorkCalendar& Work(const TcpgCalendar* c) {
  return *reinterpret_cast<const cal::WorkCalendar*>(c->opaque);
}

dates::DateRec Rec(int year, int month, int day) {
  dates::DateRec rec;
  rec.Year = static_cast<int16_t>(year);
  rec.Month = static_cast<int16_t>(month);
  rec.Day = static_cast<int16_t>(day);
  return rec;
}

// The image's derived data (its searches), built from the image on its first
// use and kept through a pointer in the caller's zero-filled tag until
// tcpg_release_tag; the image never changes while the tag is kept. Null when it
// cannot be allocated: the walks then go in list order, with the same results.
const cal::ImageIndex* Index(const uint8_t* image, uint32_t size, void* tag) {
  // An all-zero tag reads back as a null pointer, which means nothing has been built yet. memcpy
  // is used because the tag is plain bytes with no promised alignment.
  cal::ImageIndex* index = nullptr;
  std::memcpy(&index, tag, sizeof index);
  if (index == nullptr) {
    // Ownership passes from the smart pointer to the tag. If the result is null, the tag stays
    // zero and the next call tries again.
    index = cal::BuildImageIndex(image, size).release();
    std::memcpy(tag, &index, sizeof index);
  }
  return index;
}

bool IsBlank(const cal::CalendarCode& code) {
  for (char byte : code.bytes) {
    if (byte != ' ') return false;
  }
  return true;
}

}  // namespace

// The C glue checks day ranges with the macro, so the build stops if it drifts from the library's
// constant.
static_assert(TCPG_FIRST_DAY == dates::kFirstDay);

extern "C" {

TcpgSelect tcpg_select(const uint8_t* image, uint32_t size, void* tag, const char* code,
                       size_t code_length, TcpgCalendar* out) {
  if (size < cal::kHeaderSize || size > cal::kMaxFileSize) return TCPG_NOT_AN_IMAGE;
  // No stored code is longer than 8 bytes; the exports would take the first 8.
  if (code_length > cal::kCodeLength) return TCPG_UNKNOWN_CODE;
  // The exports' steps: upper-case the text, pad.
  char text[cal::kCodeLength + 1] = {};
  std::memcpy(text, code, code_length);
  cal::UpperCodeInPlace(text);
  cal::CalendarCode padded;
  cal::PadCalendarCode(text, padded);
  cal::CalendarIndex index = 0;
  if (!cal::LookupCalendar(image, padded, index)) return TCPG_UNKNOWN_CODE;
  const cal::CalendarEntry entry = cal::ReadEntry(image, index);
  // The lookup gives entry 0 for any code of a single-calendar file (and for a
  // code that begins with a blank): only its own code, a blank request or a
  // blank stored code select it here.
  if (!IsBlank(padded) && !IsBlank(entry.code) && !(entry.code == padded)) return TCPG_UNKNOWN_CODE;
  if (!cal::HolidayRunInside(entry, size)) return TCPG_HOLIDAYS_OUTSIDE;
  const cal::ImageIndex* derived = Index(image, size, tag);
  const cal::WorkCalendar work = derived != nullptr
                                     ? cal::MakeWorkCalendar(image, entry, *derived, index)
                                     : cal::MakeWorkCalendar(image, entry);
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->opaque, &work, sizeof work);
  return TCPG_SELECTED;
}

void tcpg_release_tag(void* tag) {
  cal::ImageIndex* index = nullptr;
  std::memcpy(&index, tag, sizeof index);
  // Deleting null does nothing, so a tag that was never used, or was already released, may be
  // passed.
  delete index;
  index = nullptr;
  std::memcpy(tag, &index, sizeof index);
}

void tcpg_codes(const uint8_t* image, uint32_t size, char* out, size_t capacity) {
  if (capacity == 0) return;
  size_t at = 0;
  out[0] = '\0';
  if (size < cal::kHeaderSize) return;
  // One byte is kept back for the terminator. Eight full codes need 64 characters, 14 for
  // separators and the final zero, 79 in all, which fits the 81-byte buffer of calendar_for.
  auto put = [&](char c) {
    if (at + 1 < capacity) out[at++] = c;
  };
  bool first = true;
  for (cal::CalendarIndex i = 0; i < cal::kEntryCount; ++i) {
    const cal::CalendarEntry e = cal::ReadEntry(image, i);
    int length = cal::kCodeLength;
    while (length > 0 && e.code.bytes[length - 1] == ' ') --length;
    if (length == 0) continue;
    if (!first) {
      put(',');
      put(' ');
    }
    // Tracks the first code written, not entry 0, so blank entries at the front leave no leading
    // comma.
    first = false;
    for (int b = 0; b < length; ++b) put(e.code.bytes[b]);
  }
  out[at] = '\0';
}

int64_t tcpg_count(const TcpgCalendar* c, int32_t from, int32_t to) {
  return cal::CountWorkDaysExact(Work(c), from, to);
}

int tcpg_is_workday(const TcpgCalendar* c, int32_t day) {
  return cal::IsWorkingDay(Work(c), day) ? 1 : 0;
}

int tcpg_has_working_weekday(const TcpgCalendar* c) {
  for (uint8_t flag : Work(c).work_day) {
    if (flag != 0) return 1;
  }
  return 0;
}

int tcpg_move(const TcpgCalendar* c, int32_t day, int32_t count, int direction, int32_t* result) {
  // Must come before the narrowing: 40000 cast to 16 bits would become -25536 and move the wrong
  // way.
  if (count < -32767 || count > 32767) return 0;
  const auto n = static_cast<int16_t>(count);
  dates::DayUnits moved = 0;
  const bool done = direction > 0 ? cal::AddWorkDays(Work(c), day, n, moved)
                                  : cal::SubtractWorkDays(Work(c), day, n, moved);
  if (done) *result = moved;
  return done ? 1 : 0;
}

int32_t tcpg_units_of(int year, int month, int day) {
  return dates::DateRecToUnits(Rec(year, month, day));
}

void tcpg_date_of(int32_t units, int* year, int* month, int* day) {
  const dates::DateRec rec = dates::UnitsToDateRec(units);
  *year = rec.Year;
  *month = rec.Month;
  *day = rec.Day;
}

int tcpg_sql_to_units(const char* text, size_t length, int32_t* units) {
  const tallycal::text::ShortText s(kDateTextBound, std::string_view(text, length));
  dates::DayUnits u = 0;
  if (!dates::ParseSqlDate(s, u)) return 0;
  *units = u;
  return 1;
}

int tcpg_art_to_units(const char* text, size_t length, int32_t* units) {
  const tallycal::text::ShortText s(kDateTextBound, std::string_view(text, length));
  dates::DayUnits u = 0;
  if (!dates::ArtTextToUnits(s, u)) return 0;
  *units = u;
  return 1;
}

int tcpg_units_to_sql(int32_t units, char* out) {
  // No range check happens here; the SQL functions pass their argument through day_number_arg
  // first.
  return dates::WriteSqlDate(units, out);
}

int tcpg_units_to_art(int32_t units, char* out) {
  return dates::WriteArtDate(units, out);
}

int tcpg_check_image(const uint8_t* image, size_t size, char** messages) {
  *messages = nullptr;
  try {
    const auto problems = cal::CheckCalendarFile(std::span<const uint8_t>(image, size));
    if (problems.empty()) return 0;
    std::string text;
    for (const auto& p : problems) {
      // tallycal_calendar_problems splits the text at these newlines and sizes its array by the
      // returned count.
      if (!text.empty()) text += '\n';
      text += cal::FormatProblemWithSeverity(p);
    }
    // Allocated with malloc because the C caller releases it with free().
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return -1;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *messages = copy;
    return static_cast<int>(problems.size());
  } catch (...) {
    // `*messages` is set only after the last step that can fail, so it is still null here and the
    // caller has nothing to free.
    return -1;
  }
}

int tcpg_refusing_problems(const uint8_t* image, size_t size) {
  try {
    int count = 0;
    for (const auto& p : cal::CheckCalendarFile(std::span<const uint8_t>(image, size))) {
      if (cal::IsRefusing(p)) ++count;
    }
    return count;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
