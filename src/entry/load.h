// LOADCALENDAR and DESTROYCALENDAR over a platform: the calendar file read whole
// into one movable global memory block, and the block freed again.
#ifndef TALLYCAL_ENTRY_LOAD_H
#define TALLYCAL_ENTRY_LOAD_H

#include <cstdint>

#include "platform/platform.h"
#include "text/short_text.h"

namespace tallycal::calendar {

// The longest name that the open is given.
inline constexpr int kFileNameOpenBound = 79;

// Why a load ended. Only kLoaded is success; LOADCALENDAR reports the rest as 0.
enum class LoadOutcome : uint8_t {
  kLoaded,
  kEmptyName,   // the name normalises to the empty text
  kOpenFailed,  // see `file_status`
  kSizeFailed,
  kTooShort,  // fewer than 176 bytes: not all eight entries
  kTooLong,   // more than 65,535 bytes
  kAllocFailed,
  kLockFailed,    // handle written, block allocated
  kReadFailed,    // handle written; see `file_status` (kShortRead for a short read)
  kCloseFailed,   // handle written, image complete
  kUnlockFailed,  // handle written, block still locked
};

struct LoadResult {
  LoadOutcome outcome;
  platform::FileStatus file_status;  // of the failing file step, else kOk
};

// The name that the open is given: TextFromZ's 255 bytes normalised (keeping the
// host's letter case; the file layer deals with case), cut to 79.
text::ShortText FileNameForOpen(const char* file_name);

// LOADCALENDAR: writes 0 to *handle, then the new block's handle as soon as it is
// allocated; a failure after that leaves the handle there for DESTROYCALENDAR.
// CurrentCalendar receives the locked address (null when the lock fails). After
// a complete read the image's derived data (ImageIndex) is attached to the block;
// when it cannot be made the image loads all the same.
LoadResult LoadCalendar(platform::Platform& platform, uint16_t* handle, const char* file_name);

// DESTROYCALENDAR: frees the block and clears *handle; 0 for a 0 handle or a
// refused free, leaving *handle as it was. The memory layer refuses a block that a
// working-day call on another thread holds at that moment.
//
// Both are safe against each other and against working-day calls on other
// threads: the block is filled under the load's own lock, and a pin never holds a
// block before that lock is first released.
int32_t DestroyCalendar(platform::Memory& memory, uint16_t* handle);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_ENTRY_LOAD_H
