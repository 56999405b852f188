// HandleTable: the real global memory, a table of 16-bit handles over zero-filled
// blocks from the C heap. SystemMemory() is one process-wide instance; tests make
// their own.
//
// Beyond the Memory contract:
//  - Flags: only kGmemMoveable alone is accepted; any other flags value is refused
//    (GlobalAlloc returns 0), so a caller that asks for something else notices.
//  - A request for 0 bytes is refused (returns 0): there would be nothing to lock.
//  - Handles are issued round-robin: the first number after the last one issued that
//    is not live, wrapping from 65535 to 1, so a freed number comes back as late as
//    possible. With all 65,535 live, GlobalAlloc returns 0 until one is freed.
//  - GlobalUnlock of anything that is not a live block returns 0; while locks
//    remain it returns their count (at most 0xFFFF).
//  - GlobalFree(0) returns 0, which is the handle itself, and does nothing.
//  - The address of a block never changes while it is live.
//  - Nothing throws; a failing allocator gives 0. No lock guards the table: calls
//    must not overlap.
#ifndef TALLYCAL_PLATFORM_HANDLE_TABLE_H
#define TALLYCAL_PLATFORM_HANDLE_TABLE_H

#include <cstdint>

#include "platform/memory.h"

namespace tallycal::platform {

// The number of handles: every 16-bit value except 0.
inline constexpr uint32_t kHandleCount = 65535;

class HandleTable : public Memory {
 public:
  constexpr HandleTable() = default;
  ~HandleTable() override;  // frees every block still live
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle GlobalAlloc(uint16_t flags, uint32_t bytes) override;
  void* GlobalLock(Handle handle) override;
  uint16_t GlobalUnlock(Handle handle) override;
  Handle GlobalFree(Handle handle) override;
  uint32_t GlobalSize(Handle handle) override;
  bool Attach(Handle handle, void* object, DestroyAttachment destroy) override;
  void* Attachment(Handle handle) override;

  bool IsLive(Handle handle) const { return Find(handle) != nullptr; }
  // The lock count of a live block, 0 for anything else.
  uint32_t LockCount(Handle handle) const;
  uint32_t LiveBlocks() const { return live_; }

 private:
  struct Slot {
    void* block;  // null when the handle is not live
    uint32_t bytes;
    uint32_t locks;
    void* attachment;  // null when none
    DestroyAttachment destroy;
  };

  const Slot* Find(Handle handle) const;
  Slot* Find(Handle handle) {
    return const_cast<Slot*>(static_cast<const HandleTable*>(this)->Find(handle));
  }
  // Frees the slot's block and attachment and clears it.
  static void Release(Slot& slot);

  // Indexed by handle (slot 0 unused). Taken zeroed from calloc on the first
  // allocation, so an unused table costs nothing and the pages of slots never used
  // are never touched.
  Slot* slots_ = nullptr;
  uint32_t live_ = 0;
  Handle last_issued_ = 0;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_HANDLE_TABLE_H
