// FakeMemory: global memory for tests. A real HandleTable underneath, so it keeps
// the whole Memory contract, plus counters and failures on demand.
//
// What a failing call does:
//  - GlobalAlloc returns 0 and allocates nothing (no handle number is used up).
//  - GlobalLock returns null and leaves the lock count alone.
//  - GlobalUnlock releases the lock as usual but reports non-zero ("still
//    locked"), as if another lock were still held.
//  - GlobalFree refuses: it returns the handle and the block stays live.
//  - GlobalSize returns 0.
// A test can hold an extra lock of its own by calling GlobalLock directly.
// Pin and Unpin are the Memory base's: GlobalLock, GlobalSize and Attachment, then
// GlobalUnlock, each counted and failing as above.
#ifndef TALLYCAL_PLATFORM_FAKE_FAKE_MEMORY_H
#define TALLYCAL_PLATFORM_FAKE_FAKE_MEMORY_H

#include <array>
#include <cstdint>

#include "platform/fake/fault_schedule.h"
#include "platform/handle_table.h"
#include "platform/memory.h"

namespace tallycal::platform {

enum class MemoryOp { kAlloc, kLock, kUnlock, kFree, kSize };

class FakeMemory : public Memory {
 public:
  Handle GlobalAlloc(uint16_t flags, uint32_t bytes) override;
  void* GlobalLock(Handle handle) override;
  uint16_t GlobalUnlock(Handle handle) override;
  Handle GlobalFree(Handle handle) override;
  uint32_t GlobalSize(Handle handle) override;
  bool Attach(Handle handle, void* object, DestroyAttachment destroy) override {
    return table_.Attach(handle, object, destroy);
  }
  void* Attachment(Handle handle) override { return table_.Attachment(handle); }

  // The nth call of `op` from now fails, once (nth below 1 counts as 1).
  void FailNext(MemoryOp op, int nth = 1) { Schedule(op).Arm(nth, false); }
  // The nth call of `op` from now fails, and so does every later one.
  void FailFrom(MemoryOp op, int nth = 1) { Schedule(op).Arm(nth, true); }
  void ClearFailures();

  // Calls of `op` so far, failed ones included.
  int Calls(MemoryOp op) const { return faults_[Index(op)].Calls(); }
  uint32_t LiveBlocks() const { return table_.LiveBlocks(); }
  bool IsLive(Handle handle) const { return table_.IsLive(handle); }
  uint32_t LockCount(Handle handle) const { return table_.LockCount(handle); }

 private:
  static constexpr int Index(MemoryOp op) { return static_cast<int>(op); }
  FaultSchedule& Schedule(MemoryOp op) { return faults_[Index(op)]; }

  HandleTable table_;
  std::array<FaultSchedule, 5> faults_{};
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_FAKE_FAKE_MEMORY_H
