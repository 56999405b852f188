#include <cstdlib>

#include "platform/handle_table.h"
#include "platform/memory.h"
#include "platform/no_destroy.h"

namespace tallycal::platform {

namespace {

constexpr uint32_t kSlotCount = kHandleCount + 1;
constexpr uint32_t kMaxLocks = UINT32_MAX;

}  // namespace

HandleTable::~HandleTable() {
  if (slots_ == nullptr) return;
  for (uint32_t h = 1; h < kSlotCount; ++h) Release(slots_[h]);
  std::free(slots_);
}

void HandleTable::Release(Slot& slot) {
  if (slot.attachment != nullptr) slot.destroy(slot.attachment);
  std::free(slot.block);
  slot = Slot{};
}

const HandleTable::Slot* HandleTable::Find(Handle handle) const {
  if (handle == 0 || slots_ == nullptr || slots_[handle].block == nullptr) return nullptr;
  return &slots_[handle];
}

Handle HandleTable::GlobalAlloc(uint16_t flags, uint32_t bytes) {
  if (flags != kGmemMoveable || bytes == 0 || live_ == kHandleCount) return 0;
  if (slots_ == nullptr) {
    slots_ = static_cast<Slot*>(std::calloc(kSlotCount, sizeof(Slot)));
    if (slots_ == nullptr) return 0;
  }
  // Some number is free, so the scan ends; it stops at the first free one, which in
  // the usual case is the very next number.
  Handle handle = last_issued_;
  do {
    handle = handle == kHandleCount ? 1 : static_cast<Handle>(handle + 1);
  } while (slots_[handle].block != nullptr);

  void* block = std::calloc(1, bytes);
  if (block == nullptr) return 0;
  slots_[handle] = Slot{block, bytes, 0, nullptr, nullptr};
  ++live_;
  last_issued_ = handle;
  return handle;
}

void* HandleTable::GlobalLock(Handle handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr || slot->locks == kMaxLocks) return nullptr;
  ++slot->locks;
  return slot->block;
}

uint16_t HandleTable::GlobalUnlock(Handle handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr || slot->locks == 0) return 0;
  --slot->locks;
  return slot->locks > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(slot->locks);
}

Handle HandleTable::GlobalFree(Handle handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr || slot->locks > 0) return handle;
  Release(*slot);
  --live_;
  return 0;
}

uint32_t HandleTable::GlobalSize(Handle handle) {
  const Slot* slot = Find(handle);
  return slot == nullptr ? 0 : slot->bytes;
}

bool HandleTable::Attach(Handle handle, void* object, DestroyAttachment destroy) {
  Slot* slot = Find(handle);
  if (slot == nullptr || slot->attachment != nullptr || object == nullptr || destroy == nullptr)
    return false;
  slot->attachment = object;
  slot->destroy = destroy;
  return true;
}

void* HandleTable::Attachment(Handle handle) {
  Slot* slot = Find(handle);
  return slot == nullptr ? nullptr : slot->attachment;
}

uint32_t HandleTable::LockCount(Handle handle) const {
  const Slot* slot = Find(handle);
  return slot == nullptr ? 0 : slot->locks;
}

Memory& SystemMemory() {
  // Constant-initialised and never destroyed: the blocks belong to the hosts, which
  // may still free them from their own exit-time code.
  static constinit NoDestroy<HandleTable> table;
  return table.value;
}

}  // namespace tallycal::platform
