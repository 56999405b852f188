// The Python package's one window onto the library's C++ code: date texts, the
// calendar image (decoding, code lookup, file checks) and the working-day
// arithmetic. Only pure functions are used; nothing here touches the exports'
// library-wide state (call guard, current calendar, handle table, report), so the
// package can share a process with libtallycal.so.1.
#ifndef TALLYCAL_PYTHON_CORE_ADAPTER_H
#define TALLYCAL_PYTHON_CORE_ADAPTER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::pyext {

using Units = int32_t;  // the library's day number: 0 is 1989-09-17

inline constexpr Units kFirstUnits = -32766;   // 1900-01-01
inline constexpr Units kLastUnits = 11241769;  // 32767-12-31
inline constexpr std::size_t kMinImageSize = 176;
inline constexpr std::size_t kMaxImageSize = 65535;
inline constexpr int kCodeLength = 8;
inline constexpr int kCalendarCount = 8;

// ---- dates

// An SQL date text read as the library reads one (the first 31 bytes; fields at
// fixed positions). `text` holds no zero byte.
bool SqlToUnits(std::string_view text, Units& units);
// An ART date text read as the library reads one.
bool ArtToUnits(std::string_view text, Units& units);
// The library's texts of any day number (at most 10 characters).
std::string UnitsToSql(Units units);
std::string UnitsToArt(Units units);

struct YearMonthDay {
  int year = 0, month = 0, day = 0;
};
// The day number of a year-month-day of the library's numbering (year 1900 to
// 32767, month 1 to 12, day within the month).
Units UnitsOfDate(int year, int month, int day);
// The year-month-day of a day number in [kFirstUnits, kLastUnits].
YearMonthDay DateOfUnits(Units units);
// True when the library's numbering has this day (2100-02-29 yes, 1900-02-29 no).
bool LibraryHasDate(int year, int month, int day);

// ---- calendar files

// The problems of a calendar file that change results, as the tallycal command
// words them: what refuses the file. The notes of its checks (flags other than 0
// and 1, a Reserved byte, codes no request can select, ...) leave results as
// they are and are not among them.
std::vector<std::string> RefusingProblems(std::span<const uint8_t> bytes);

// One calendar of an image, resolved for the arithmetic. Reads only its image.
class WorkCalendarView {
 public:
  WorkCalendarView();
  ~WorkCalendarView();
  WorkCalendarView(const WorkCalendarView&) = delete;
  WorkCalendarView& operator=(const WorkCalendarView&) = delete;

  // False when the calendar's holidays do not lie inside the image: the library
  // makes no call on such a calendar.
  bool usable() const { return usable_; }
  bool has_working_weekday() const { return has_working_weekday_; }
  // WorkDaysPerWeek equals the number of working weekday flags.
  bool consistent() const { return consistent_; }

  // The entry's code as stored, trailing blanks dropped.
  const std::string& code() const { return code_; }
  // The years the calendar lists holidays for: from 1 January of its first
  // holiday's year to 31 December of its last one's. A calendar without holidays
  // has no such years: every day lies inside. Without branches, as the loops of
  // vectorised calls test every day they see.
  bool Outside(Units day) const {
    return static_cast<uint32_t>(day) - static_cast<uint32_t>(horizon_first_) > horizon_width_;
  }
  Units horizon_first() const { return horizon_first_; }
  Units horizon_last() const { return horizon_last_; }

  // Working days in [from, to), negated when to < from; exact (not 16-bit).
  int64_t Count(Units from, Units to) const;
  bool IsWorkday(Units day) const;
  // `day` moved by `count` working days (-32767..32767); false when the library's
  // move gives no result.
  bool Add(Units day, int16_t count, Units& result) const;
  bool Subtract(Units day, int16_t count, Units& result) const;

 private:
  friend class CalendarImage;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool usable_ = false;
  bool has_working_weekday_ = false;
  bool consistent_ = false;
  std::string code_;
  Units horizon_first_ = INT32_MIN;  // no holidays: every day inside
  Units horizon_last_ = INT32_MAX;
  uint32_t horizon_width_ = UINT32_MAX;  // horizon_last_ - horizon_first_
};

// A calendar file held in memory, immutable once made, so it may be shared
// between threads.
class CalendarImage {
 public:
  // Precondition: kMinImageSize <= bytes.size() <= kMaxImageSize.
  explicit CalendarImage(std::vector<uint8_t> bytes);
  CalendarImage(const CalendarImage&) = delete;
  CalendarImage& operator=(const CalendarImage&) = delete;

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The entry that a request for `code` uses, or -1 when none: the library's
  // selection (upper-cased a-z, blank-padded to 8 bytes, as the working-day
  // exports do; a code that begins with a blank, the empty one too, selects entry
  // 0), except that in a file of one calendar, where the library gives entry 0
  // for every code, only that calendar's code selects it (any code when its code
  // is blank), as the tallycal command has it. `code` holds no zero byte and at
  // most 8 bytes.
  int Select(std::string_view code) const;
  // The codes a request can select, blanks trimmed, in entry order, each once.
  std::vector<std::string> Codes() const;

  const WorkCalendarView& calendar(int index) const { return calendars_[index]; }

 private:
  std::vector<uint8_t> bytes_;
  // The image's derived searches, which the calendars point into (opaque here).
  std::shared_ptr<const void> index_;
  WorkCalendarView calendars_[kCalendarCount];
};

}  // namespace tallycal::pyext

#endif  // TALLYCAL_PYTHON_CORE_ADAPTER_H
