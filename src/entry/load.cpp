#include "entry/load.h"

#include <memory>

#include "calendar/arithmetic.h"
#include "calendar/file_format.h"
#include "entry/state.h"
#include "entry/textz.h"
#include "text/normalise.h"

namespace tallycal::calendar {

namespace {

void DestroyImageIndex(void* derived) {
  delete static_cast<ImageIndex*>(derived);
}

// Builds the image's derived data and gives it to the block. Without it (no
// memory, or a memory layer that keeps nothing beside a block) the working-day
// calls walk the holidays in list order, with the same results.
void AttachImageIndex(platform::Memory& memory, platform::Handle block, const uint8_t* image,
                      uint32_t size) {
  std::unique_ptr<ImageIndex> derived = BuildImageIndex(image, size);
  if (derived != nullptr && memory.Attach(block, derived.get(), DestroyImageIndex)) {
    (void)derived.release();  // the block owns it now
  }
}

}  // namespace

text::ShortText FileNameForOpen(const char* file_name) {
  text::ShortText name =
      text::ShortText::Of(frame::TextFromZ(file_name, frame::kFileNameBound).View());
  text::NormaliseFileNameKeepCase(name);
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
  frame::CurrentCalendar = image;
  if (image == nullptr) return fail(LoadOutcome::kLockFailed, FileStatus::kOk);

  status = platform.files.Read(file, image, static_cast<uint32_t>(size));
  if (status != FileStatus::kOk) {
    (void)platform.memory.GlobalUnlock(block);
    return fail(LoadOutcome::kReadFailed, status);
  }
  // The image is complete and never changes again: what is derived from it now
  // holds for every later call.
  AttachImageIndex(platform.memory, block, image, static_cast<uint32_t>(size));
  status = platform.files.Close(file);
  if (status != FileStatus::kOk) {
    (void)platform.memory.GlobalUnlock(block);
    return {LoadOutcome::kCloseFailed, status};
  }
  if (platform.memory.GlobalUnlock(block) != 0)
    return {LoadOutcome::kUnlockFailed, FileStatus::kOk};
  return {LoadOutcome::kLoaded, FileStatus::kOk};
}

int32_t DestroyCalendar(platform::Memory& memory, uint16_t* handle) {
  const platform::Handle h = *handle;
  if (h == 0) return 0;
  if (memory.GlobalFree(h) != 0) return 0;
  *handle = 0;
  return 1;
}

}  // namespace tallycal::calendar
