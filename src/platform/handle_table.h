// HandleTable: the real global memory, a table of 16-bit handles over zero-filled
// blocks from the C heap. SystemHandleTable() is one process-wide instance (also
// SystemMemory()); tests make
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
//  - Nothing throws; a failing allocator gives 0.
//
// Threads. Every operation may be called from any number of threads at once. The
// table's own lock guards the table operations (alloc, lock, unlock, free, size,
// attach) and is held only for the table operation itself. Pins take no lock and
// write nothing that another thread's pin writes:
//  - A pin is recorded in a pin slot (a cache line of its own) that the thread
//    claims for the length of the pin; each thread starts at a slot of its own, so
//    threads do not meet in one slot. There are 64 slots in a group and another
//    group is added when all are busy.
//  - Pin publishes the block in its slot, then reads the handle's entry again: the
//    block is held when the entry still names it. When the handle names no block
//    at that moment, the answer is taken again under the table's lock.
//  - GlobalFree takes the block out of its entry, then looks at every slot: when a
//    pin holds the block, it puts the block back and refuses (returns the handle);
//    otherwise the block is freed.
//  - From GlobalAlloc until the first GlobalUnlock that brings its lock count back
//    to 0, a block is being filled by the one who allocated it: Pin treats it as no
//    block. (LOADCALENDAR's lock on the block it reads the file into is such a lock,
//    so a block is never pinned while its file is read.)
//  - The block's address, size and attachment do not change while it is pinned.
#ifndef TALLYCAL_PLATFORM_HANDLE_TABLE_H
#define TALLYCAL_PLATFORM_HANDLE_TABLE_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/memory.h"
#include "platform/table_lock.h"

namespace tallycal::platform {

// The number of handles: every 16-bit value except 0.
inline constexpr uint32_t kHandleCount = 65535;

class HandleTable final : public Memory {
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
  Pinned Pin(Handle handle) override;
  uint16_t Unpin(Handle handle, const Pinned& pinned) override;

  bool IsLive(Handle handle) const;
  // The lock count (GlobalLock's, not the pins) of a live block, 0 for anything else.
  uint32_t LockCount(Handle handle) const;
  uint32_t LiveBlocks() const;

 private:
  struct Block;
  struct PinSlot;
  struct PinGroup;

  // The live block of `handle`, or null; with the table's lock held.
  Block* Find(Handle handle) const;
  // A free pin slot, claimed for `block`; null when no slot can be had. The slot
  // this thread last claimed on this table first, then ClaimAnySlot.
  PinSlot* ClaimSlot(const Block* block);
  PinSlot* ClaimAnySlot(const Block* block);
  // Whether a pin slot holds `block`.
  bool IsPinned(const Block* block) const;
  // Frees the block, its attachment and its record.
  static void Release(Block* block);

  mutable TableLock lock_;
  // Indexed by handle (entry 0 unused); every access goes through std::atomic_ref,
  // since pins read the entries without the lock. Taken zeroed from calloc on the
  // first allocation, so an unused table costs nothing and the pages of entries
  // never used are never touched.
  std::atomic<Block**> entries_{nullptr};
  std::atomic<PinGroup*> pins_{nullptr};  // the first group, made with the entries
  std::atomic<uint32_t> next_start_{0};   // the first pin slot of the next new thread
  uint64_t serial_ = 0;  // this table's number among all tables, set with the entries
  uint32_t live_ = 0;
  Handle last_issued_ = 0;
};

// The process-wide table itself (SystemMemory() is the same object): the exports
// call into it directly, with no virtual dispatch.
HandleTable& SystemHandleTable();

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_HANDLE_TABLE_H
