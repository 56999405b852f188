// Movable global memory under 16-bit handles: the block that holds a loaded
// calendar image lives here from LOADCALENDAR until DESTROYCALENDAR.
//
// Contract of every implementation (the real handle table and the test double):
//  - 0 is never a handle. GlobalAlloc returns 0 when it cannot allocate, and
//    zero-fills the block it returns.
//  - GlobalLock of 0, of a handle never issued or of a freed handle gives null and
//    touches no block; otherwise it raises the lock count and returns the address.
//  - GlobalUnlock lowers the lock count and returns 0 once it is back to 0 (also for
//    a block that was not locked), non-zero while locks remain.
//  - GlobalFree returns 0 when it freed the block, and the handle itself when it
//    refused (unknown handle, or a block that is still locked).
//  - GlobalSize gives the block's size in bytes, 0 for anything that is not a live
//    block.
//  - Pin and Unpin hold a block for reading for the length of one working-day call.
//    The base implementation is GlobalLock, GlobalSize and Attachment, and then
//    GlobalUnlock; the real table keeps pins apart from the lock count (see
//    handle_table.h), so that calls on one block from many threads write no shared
//    count. Either way GlobalFree refuses a pinned block, and Unpin gives what the
//    GlobalUnlock of the call's own lock would give: 0 once no lock remains.
#ifndef TALLYCAL_PLATFORM_MEMORY_H
#define TALLYCAL_PLATFORM_MEMORY_H

#include <cstdint>

namespace tallycal::platform {

using Handle = uint16_t;

// The only flag the library passes: a movable block.
inline constexpr uint16_t kGmemMoveable = 0x0002;

class Memory {
 public:
  virtual ~Memory() = default;
  virtual Handle GlobalAlloc(uint16_t flags, uint32_t bytes) = 0;
  virtual void* GlobalLock(Handle handle) = 0;
  virtual uint16_t GlobalUnlock(Handle handle) = 0;
  virtual Handle GlobalFree(Handle handle) = 0;
  virtual uint32_t GlobalSize(Handle handle) = 0;

  // Optional: one object kept beside a live block (not part of it: GlobalSize and
  // the block's bytes are unaffected), whose type only its maker knows. Attach
  // gives the block `object` and returns true; the block then owns it and calls
  // `destroy(object)` when it is freed. False, ownership staying with the caller,
  // for anything that is not a live block, a block that already holds one, and
  // implementations that keep nothing. Attachment gives the object, or null.
  using DestroyAttachment = void (*)(void* object);
  virtual bool Attach(Handle /*handle*/, void* /*object*/, DestroyAttachment /*destroy*/) {
    return false;
  }
  virtual void* Attachment(Handle /*handle*/) { return nullptr; }

  // What a pin gives: the block's address (null when the block could not be held;
  // nothing is then held), its size and its attachment, and a token that only the
  // implementation reads, for the Unpin of the same pin.
  struct Pinned {
    void* address = nullptr;
    uint32_t bytes = 0;
    void* attachment = nullptr;
    void* token = nullptr;
  };
  virtual Pinned Pin(Handle handle);
  // Releases a pin whose address was not null; returns 0 when the block is then
  // no longer locked, non-zero while locks that GlobalLock took remain.
  virtual uint16_t Unpin(Handle handle, const Pinned& pinned);
};

// The process-wide handle table that the exports use.
Memory& SystemMemory();

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_MEMORY_H
