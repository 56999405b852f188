// What a host reads from a calendar file's bytes without opening a Calendar: the
// sizes a file may have, each entry's code and holidays, and the file's problems
// (those `tallycal calendar check` lists, and those a request for one code meets)
// in their printed form.
#ifndef TALLYCAL_ENGINE_CALENDAR_FILE_H
#define TALLYCAL_ENGINE_CALENDAR_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::engine {

// A calendar file holds its eight entries (176 bytes) and at most what the
// library's one 16-bit read loads.
inline constexpr uint32_t kEntryCount = 8;
inline constexpr size_t kMinFileSize = 176;
inline constexpr size_t kMaxFileSize = 65535;

// The lowest and the highest holiday of one calendar.
struct HolidayRange {
  int32_t first = 0;
  int32_t last = 0;
};

// One entry of a file as stored.
struct EntryInfo {
  // False for an entry that no calendar uses: a blank code and every other byte 0.
  bool in_use = false;
  std::string code;       // the stored code, blank padding dropped
  int holiday_count = 0;  // HolidayCount as stored (it may be negative)
  // None when the entry lists no holiday or its run does not lie inside the file.
  std::optional<HolidayRange> holidays;
};

// Entry `index` (0..7) of `bytes`, which hold at least kMinFileSize bytes.
EntryInfo ReadEntryInfo(std::span<const uint8_t> bytes, uint8_t index);

// One problem of a file, worded as `tallycal calendar check` words it.
struct FileProblem {
  std::string text;      // "entry 2 FirstHoliday = 0: message" or "file size = 100: ..."
  bool refusing = true;  // false for a note
  std::string checked;   // text, with "note: " before a note (as the check prints it)
};

// Every problem of `bytes` (any bytes): the constraints of the file format on the
// file, every entry in use and entry 0. With `rest_day_holidays_are_notes`,
// holidays on a calendar's non-working weekdays are notes rather than refusing.
std::vector<FileProblem> CheckFile(std::span<const uint8_t> bytes,
                                   bool rest_day_holidays_are_notes = false);

// The refusing problems that working-day requests for `code` meet (so that a host
// that trusts its results refuses the file): those of CheckFile that belong to
// the file as a whole or to the entry that Select gives for `code`. A file
// shorter than its entries gives its size; a code that selects no entry gives
// none (the host names the file's codes for it).
std::vector<FileProblem> ProblemsForCode(std::span<const uint8_t> bytes, std::string_view code);

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_CALENDAR_FILE_H
