/*
 * Reads calendar entries out of an image in memory, selects one by its code, and manages the
 * global memory block that holds the image. LoadCalendar checks the file's size, allocates and
 * locks a block, reads the file into it and publishes the locked address in
 * frame::CurrentCalendar. FindCalendar wraps the silent LookupCalendar and reports a fatal error
 * when there is no image or no match. The handle that a load writes is what DestroyCalendar later
 * frees.
 */
#include "calendar/image.h"

#include "frame/state.h"
#include "frame/textz.h"
#include "report/report.h"
#include "text/normalise.h"

namespace tallycal::calendar {

CalendarEntry ReadEntry(const uint8_t* image, CalendarIndex index) {
  const uint8_t* p = image + kEntrySize * index;
  CalendarEntry e;
  std::memcpy(e.code.bytes, p, kCodeLength);
  e.work_days_per_week = ReadU16(p + 8);
  e.holiday_count = static_cast<int16_t>(ReadU16(p + 10));
  e.first_holiday = ReadU16(p + 12);
  std::memcpy(e.work_day, p + 14, 7);
  e.reserved = p[21];
  return e;
}

// Works with the last element's 1-based number: 276 bytes hold 25 elements, so a run of 6 from
// element 20 just fits and a run of 7 does not.
bool HolidayRunInside(const CalendarEntry& entry, uint32_t size) {
  if (entry.holiday_count <= 0) return true;
  if (entry.first_holiday < 1) return false;
  const uint32_t last = uint32_t{entry.first_holiday} + uint32_t(entry.holiday_count) - 1;
  return last <= HolidayElementCount(size);
}

void PadCalendarCode(const char* source, CalendarCode& code) {
  std::memset(code.bytes, ' ', kCodeLength);
  for (int i = 0; i < kCodeLength && source[i] != '\0'; ++i) code.bytes[i] = source[i];
}

bool LookupCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index) {
  index = 0;
  // A file with one calendar keeps it in entry 0 and starts entry 1's code with a
  // blank; an empty (all-blank) request also means "the first calendar".
  if (code.bytes[0] == ' ' || image[kEntrySize] == ' ') return true;
  for (CalendarIndex i = 0; i < kEntryCount; ++i) {
    if (std::memcmp(image + kEntrySize * i, code.bytes, kCodeLength) == 0) {
      index = i;
      return true;
    }
  }
  return false;
}

bool FindCalendar(const uint8_t* image, const CalendarCode& code, CalendarIndex& index,
                  platform::Ui& ui) {
  // Copied before index is written, so the lookup keeps the original code even if the two share
  // storage.
  const CalendarCode requested = code;
  index = 0;
  if (image == nullptr) {
    report::ReportFatalError(ui, report::kMessageCalendarNotLoaded);
    return false;
  }
  if (LookupCalendar(image, requested, index)) return true;
  report::ReportFatalError(ui, report::kMessageInvalidCalendarCode);
  return false;
}

text::ShortText FileNameForOpen(const char* file_name) {
  text::ShortText name =
      text::ShortText::Of(frame::TextFromZ(file_name, frame::kFileNameBound).View());
  text::NormaliseFileNameKeepCase(name);
  // Cut after normalising, so the bound applies to the name as it is opened.
  name.Truncate(kFileNameOpenBound);
  return name;
}

LoadResult LoadCalendar(platform::Platform& platform, uint16_t* handle, const char* file_name) {
  using platform::FileStatus;
  *handle = 0;
  const text::ShortText name = FileNameForOpen(file_name);
  if (name.Empty()) return {LoadOutcome::kEmptyName, FileStatus::kOk};

  platform::FileId file = 0;
  FileStatus status = platform.files.Open(name.View(), file);
  if (status != FileStatus::kOk) return {LoadOutcome::kOpenFailed, status};

  // Each failure from here closes the file; the close's own status is not looked at.
  auto fail = [&](LoadOutcome outcome, FileStatus why) {
    (void)platform.files.Close(file);
    return LoadResult{outcome, why};
  };

  uint64_t size = 0;
  status = platform.files.Size(file, size);
  if (status != FileStatus::kOk) return fail(LoadOutcome::kSizeFailed, status);
  // All eight entries must be there, and the image is addressed with 16 bits.
  if (size < kHeaderSize) return fail(LoadOutcome::kTooShort, FileStatus::kOk);
  if (size > kMaxFileSize) return fail(LoadOutcome::kTooLong, FileStatus::kOk);

  const platform::Handle block =
      platform.memory.GlobalAlloc(platform::kGmemMoveable, static_cast<uint32_t>(size));
  *handle = block;
  if (block == 0) return fail(LoadOutcome::kAllocFailed, FileStatus::kOk);

  auto* image = static_cast<uint8_t*>(platform.memory.GlobalLock(block));
  // Stored before the null test, so a failed lock leaves null here and not an earlier image's
  // address.
  frame::CurrentCalendar = image;
  if (image == nullptr) return fail(LoadOutcome::kLockFailed, FileStatus::kOk);

  status = platform.files.Read(file, image, static_cast<uint32_t>(size));
  if (status != FileStatus::kOk) {
    (void)platform.memory.GlobalUnlock(block);
    return fail(LoadOutcome::kReadFailed, status);
  }
  status = platform.files.Close(file);
  if (status != FileStatus::kOk) {
    (void)platform.memory.GlobalUnlock(block);
    // Returns without fail, which would close the file a second time; the handle stays set for
    // DestroyCalendar.
    return {LoadOutcome::kCloseFailed, status};
  }
  // A nonzero result means the block is still locked; the load took one lock and expects the count
  // to reach zero here.
  if (platform.memory.GlobalUnlock(block) != 0)
    return {LoadOutcome::kUnlockFailed, FileStatus::kOk};
  return {LoadOutcome::kLoaded, FileStatus::kOk};
}

int32_t DestroyCalendar(platform::Memory& memory, uint16_t* handle) {
  if (*handle == 0) return 0;
  // A nonzero result is a refused free; the handle is kept so that the call can be made again.
  if (memory.GlobalFree(*handle) != 0) return 0;
  *handle = 0;
  return 1;
}

}  // namespace tallycal::calendar
