#include <cstdlib>
#include <new>

#include "platform/handle_table.h"
#include "platform/memory.h"
#include "platform/no_destroy.h"

namespace tallycal::platform {

Memory::Pinned Memory::Pin(Handle handle) {
  Pinned pinned;
  pinned.address = GlobalLock(handle);
  if (pinned.address == nullptr) return pinned;
  pinned.bytes = GlobalSize(handle);
  pinned.attachment = Attachment(handle);
  return pinned;
}

uint16_t Memory::Unpin(Handle handle, const Pinned& /*pinned*/) {
  return GlobalUnlock(handle);
}

namespace {

constexpr uint32_t kSlotCount = kHandleCount + 1;
constexpr uint32_t kMaxLocks = UINT32_MAX;
constexpr uint32_t kPinsPerGroup = 64;
constexpr uint32_t kNoStart = UINT32_MAX;

// The pin slot that this thread tries first: its own from its first pin on, and
// the one it last found free after that.
thread_local uint32_t t_pin_start = kNoStart;

// The slot this thread last claimed and the serial number of the table it lies
// in: the next pin on that table tries it first, without looking for it.
// Serial numbers are never reused, so a table made where a destroyed one lay is
// never taken for it.
constinit thread_local uint64_t t_slot_table = 0;
constinit thread_local void* t_slot = nullptr;
std::atomic<uint64_t> g_table_serials{0};

}  // namespace

struct alignas(64) HandleTable::Block {
  void* memory = nullptr;
  uint32_t bytes = 0;
  std::atomic<uint32_t> locks{0};   // written under the table's lock, read by Unpin
  std::atomic<bool> filled{false};  // from the first unlock to 0 on: pins may hold it
  std::atomic<void*> attachment{nullptr};
  DestroyAttachment destroy = nullptr;
};

struct alignas(64) HandleTable::PinSlot {
  std::atomic<const Block*> block{nullptr};  // null when free

  // Takes the slot for `held` when it is free.
  bool Claim(const Block* held) {
    const Block* expected = nullptr;
    return block.load(std::memory_order_relaxed) == nullptr &&
           block.compare_exchange_strong(expected, held);
  }
};

struct HandleTable::PinGroup {
  PinSlot slots[kPinsPerGroup];
  std::atomic<PinGroup*> next{nullptr};
};

namespace {

template <typename T>
std::atomic_ref<T*> Entry(T** entries, Handle handle) {
  return std::atomic_ref<T*>(entries[handle]);
}

}  // namespace

HandleTable::~HandleTable() {
  Block** entries = entries_.load();
  if (entries != nullptr) {
    for (uint32_t h = 1; h < kSlotCount; ++h) {
      if (entries[h] != nullptr) Release(entries[h]);
    }
    std::free(entries);
  }
  for (PinGroup* group = pins_.load(); group != nullptr;) {
    PinGroup* next = group->next.load();
    delete group;
    group = next;
  }
}

void HandleTable::Release(Block* block) {
  void* attachment = block->attachment.load(std::memory_order_acquire);
  if (attachment != nullptr) block->destroy(attachment);
  std::free(block->memory);
  delete block;
}

HandleTable::Block* HandleTable::Find(Handle handle) const {
  Block** entries = entries_.load(std::memory_order_relaxed);
  if (handle == 0 || entries == nullptr) return nullptr;
  return Entry(entries, handle).load(std::memory_order_relaxed);
}

Handle HandleTable::GlobalAlloc(uint16_t flags, uint32_t bytes) {
  std::lock_guard<TableLock> lock(lock_);
  if (flags != kGmemMoveable || bytes == 0 || live_ == kHandleCount) return 0;
  Block** entries = entries_.load(std::memory_order_relaxed);
  if (entries == nullptr) {
    if (pins_.load(std::memory_order_relaxed) == nullptr) {
      auto* group = new (std::nothrow) PinGroup;
      if (group == nullptr) return 0;
      pins_.store(group);
      serial_ = g_table_serials.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    entries = static_cast<Block**>(std::calloc(kSlotCount, sizeof(Block*)));
    if (entries == nullptr) return 0;
    entries_.store(entries, std::memory_order_release);
  }
  // Some number is free, so the scan ends; it stops at the first free one, which in
  // the usual case is the very next number.
  Handle handle = last_issued_;
  do {
    handle = handle == kHandleCount ? 1 : static_cast<Handle>(handle + 1);
  } while (entries[handle] != nullptr);

  auto* block = new (std::nothrow) Block;
  if (block == nullptr) return 0;
  block->memory = std::calloc(1, bytes);
  if (block->memory == nullptr) {
    delete block;
    return 0;
  }
  block->bytes = bytes;
  Entry(entries, handle).store(block);
  ++live_;
  last_issued_ = handle;
  return handle;
}

void* HandleTable::GlobalLock(Handle handle) {
  std::lock_guard<TableLock> lock(lock_);
  Block* block = Find(handle);
  if (block == nullptr) return nullptr;
  const uint32_t locks = block->locks.load(std::memory_order_relaxed);
  if (locks == kMaxLocks) return nullptr;
  block->locks.store(locks + 1, std::memory_order_relaxed);
  return block->memory;
}

uint16_t HandleTable::GlobalUnlock(Handle handle) {
  std::lock_guard<TableLock> lock(lock_);
  Block* block = Find(handle);
  if (block == nullptr) return 0;
  uint32_t locks = block->locks.load(std::memory_order_relaxed);
  if (locks == 0) return 0;
  --locks;
  block->locks.store(locks, std::memory_order_release);
  if (locks == 0) block->filled.store(true, std::memory_order_release);
  return locks > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(locks);
}

Handle HandleTable::GlobalFree(Handle handle) {
  Block* block = nullptr;
  {
    std::lock_guard<TableLock> lock(lock_);
    block = Find(handle);
    if (block == nullptr || block->locks.load(std::memory_order_relaxed) > 0) return handle;
    // Out of the entry first, then the slots: a pin that published the block
    // before this point is seen below, one that publishes it after finds the
    // entry changed.
    Block** entries = entries_.load(std::memory_order_relaxed);
    Entry(entries, handle).store(nullptr);
    if (IsPinned(block)) {
      Entry(entries, handle).store(block);
      return handle;
    }
    --live_;
  }
  Release(block);
  return 0;
}

uint32_t HandleTable::GlobalSize(Handle handle) {
  std::lock_guard<TableLock> lock(lock_);
  const Block* block = Find(handle);
  return block == nullptr ? 0 : block->bytes;
}

bool HandleTable::Attach(Handle handle, void* object, DestroyAttachment destroy) {
  std::lock_guard<TableLock> lock(lock_);
  Block* block = Find(handle);
  if (block == nullptr || block->attachment.load(std::memory_order_relaxed) != nullptr ||
      object == nullptr || destroy == nullptr)
    return false;
  block->destroy = destroy;
  block->attachment.store(object, std::memory_order_release);
  return true;
}

void* HandleTable::Attachment(Handle handle) {
  std::lock_guard<TableLock> lock(lock_);
  const Block* block = Find(handle);
  return block == nullptr ? nullptr : block->attachment.load(std::memory_order_relaxed);
}

bool HandleTable::IsPinned(const Block* block) const {
  for (const PinGroup* group = pins_.load(); group != nullptr; group = group->next.load()) {
    for (const PinSlot& slot : group->slots) {
      if (slot.block.load() == block) return true;
    }
  }
  return false;
}

HandleTable::PinSlot* HandleTable::ClaimSlot(const Block* block) {
  if (t_slot_table == serial_) {
    auto* last = static_cast<PinSlot*>(t_slot);
    if (last->Claim(block)) return last;
  }
  PinSlot* claimed = ClaimAnySlot(block);
  if (claimed != nullptr) {
    t_slot_table = serial_;
    t_slot = claimed;
  }
  return claimed;
}

HandleTable::PinSlot* HandleTable::ClaimAnySlot(const Block* block) {
  uint32_t& start = t_pin_start;
  if (start == kNoStart) {
    start = next_start_.fetch_add(1, std::memory_order_relaxed) % kPinsPerGroup;
  }
  // This thread's own slot first; then every slot in order, and the first free one
  // becomes this thread's; with none free, one more group.
  PinGroup* group = pins_.load();
  for (uint32_t g = start / kPinsPerGroup; g > 0 && group != nullptr; --g) {
    group = group->next.load();
  }
  if (group != nullptr && group->slots[start % kPinsPerGroup].Claim(block)) {
    return &group->slots[start % kPinsPerGroup];
  }
  for (;;) {
    uint32_t index = 0;
    PinGroup* last = nullptr;
    for (group = pins_.load(); group != nullptr; group = group->next.load()) {
      for (PinSlot& slot : group->slots) {
        if (slot.Claim(block)) {
          start = index;
          return &slot;
        }
        ++index;
      }
      last = group;
    }
    if (last == nullptr) return nullptr;
    auto* more = new (std::nothrow) PinGroup;
    if (more == nullptr) return nullptr;
    PinGroup* expected = nullptr;
    if (!last->next.compare_exchange_strong(expected, more)) delete more;  // another came first
  }
}

Memory::Pinned HandleTable::Pin(Handle handle) {
  Pinned pinned;
  Block** entries = entries_.load(std::memory_order_acquire);
  if (handle == 0 || entries == nullptr) return pinned;
  Block* block = Entry(entries, handle).load();
  PinSlot* slot = nullptr;
  if (block != nullptr) {
    slot = ClaimSlot(block);
    if (slot == nullptr) return pinned;
    if (Entry(entries, handle).load() != block) {
      slot->block.store(nullptr, std::memory_order_release);
      slot = nullptr;
    }
  }
  if (slot == nullptr) {
    // No block at this moment: none is live, or a GlobalFree is deciding. Under the
    // table's lock the entry is settled.
    std::lock_guard<TableLock> lock(lock_);
    block = Find(handle);
    if (block == nullptr) return pinned;
    slot = ClaimSlot(block);
    if (slot == nullptr) return pinned;
  }
  if (!block->filled.load(std::memory_order_acquire)) {
    slot->block.store(nullptr, std::memory_order_release);
    return pinned;
  }
  pinned.address = block->memory;
  pinned.bytes = block->bytes;
  pinned.attachment = block->attachment.load(std::memory_order_acquire);
  pinned.token = slot;
  return pinned;
}

uint16_t HandleTable::Unpin(Handle /*handle*/, const Pinned& pinned) {
  auto* slot = static_cast<PinSlot*>(pinned.token);
  const uint32_t locks = slot->block.load(std::memory_order_relaxed)->locks.load();
  slot->block.store(nullptr, std::memory_order_release);
  return locks > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(locks);
}

bool HandleTable::IsLive(Handle handle) const {
  std::lock_guard<TableLock> lock(lock_);
  return Find(handle) != nullptr;
}

uint32_t HandleTable::LockCount(Handle handle) const {
  std::lock_guard<TableLock> lock(lock_);
  const Block* block = Find(handle);
  return block == nullptr ? 0 : block->locks.load(std::memory_order_relaxed);
}

uint32_t HandleTable::LiveBlocks() const {
  std::lock_guard<TableLock> lock(lock_);
  return live_;
}

namespace {

// Constant-initialised and never destroyed: the blocks belong to the hosts, which
// may still free them from their own exit-time code.
constinit NoDestroy<HandleTable> g_table;

}  // namespace

HandleTable& SystemHandleTable() {
  return g_table.value;
}

Memory& SystemMemory() {
  return g_table.value;
}

}  // namespace tallycal::platform
