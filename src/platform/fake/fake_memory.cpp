#include "platform/fake/fake_memory.h"

namespace tallycal::platform {

Handle FakeMemory::GlobalAlloc(uint16_t flags, uint32_t bytes) {
  if (Schedule(MemoryOp::kAlloc).Tick()) return 0;
  return table_.GlobalAlloc(flags, bytes);
}

void* FakeMemory::GlobalLock(Handle handle) {
  if (Schedule(MemoryOp::kLock).Tick()) return nullptr;
  return table_.GlobalLock(handle);
}

uint16_t FakeMemory::GlobalUnlock(Handle handle) {
  const bool fail = Schedule(MemoryOp::kUnlock).Tick();
  const uint16_t remaining = table_.GlobalUnlock(handle);
  return fail && remaining == 0 ? 1 : remaining;
}

Handle FakeMemory::GlobalFree(Handle handle) {
  if (Schedule(MemoryOp::kFree).Tick()) return handle;
  return table_.GlobalFree(handle);
}

uint32_t FakeMemory::GlobalSize(Handle handle) {
  if (Schedule(MemoryOp::kSize).Tick()) return 0;
  return table_.GlobalSize(handle);
}

void FakeMemory::ClearFailures() {
  for (FaultSchedule& fault : faults_) fault.Clear();
}

}  // namespace tallycal::platform
