#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_memory.h"
#include "platform/handle_table.h"
#include "platform/memory.h"

namespace tallycal::platform {
namespace {

// The Memory contract, kept by the real table and by the test double alike.
template <typename T>
class MemoryContractTest : public ::testing::Test {
 protected:
  T memory_;
};

using MemoryImplementations = ::testing::Types<HandleTable, FakeMemory>;
TYPED_TEST_SUITE(MemoryContractTest, MemoryImplementations);

TYPED_TEST(MemoryContractTest, BlocksHaveTheirSizeAreZeroFilledAndStayPut) {
  Memory& memory = this->memory_;
  // Dirty a block and free it, so the next one of that size probably reuses the
  // heap memory: zero-filling must not rely on fresh pages.
  const Handle dirty = memory.GlobalAlloc(kGmemMoveable, 4096);
  ASSERT_NE(dirty, 0);
  std::memset(memory.GlobalLock(dirty), 0xA5, 4096);
  memory.GlobalUnlock(dirty);
  ASSERT_EQ(memory.GlobalFree(dirty), 0);

  const Handle a = memory.GlobalAlloc(kGmemMoveable, 4096);
  const Handle b = memory.GlobalAlloc(kGmemMoveable, 176);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(memory.GlobalSize(a), 4096u);
  EXPECT_EQ(memory.GlobalSize(b), 176u);

  auto* pa = static_cast<uint8_t*>(memory.GlobalLock(a));
  auto* pb = static_cast<uint8_t*>(memory.GlobalLock(b));
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(std::count(pa, pa + 4096, 0), 4096);
  EXPECT_EQ(std::count(pb, pb + 176, 0), 176);
  // Writing every byte lets the sanitizers catch a block smaller than its size.
  std::memset(pa, 1, 4096);
  std::memset(pb, 2, 176);
  EXPECT_EQ(memory.GlobalLock(a), pa);
  EXPECT_EQ(pb[175], 2);

  memory.GlobalUnlock(a);
  memory.GlobalUnlock(a);
  memory.GlobalUnlock(b);
  EXPECT_EQ(memory.GlobalFree(a), 0);
  EXPECT_EQ(memory.GlobalFree(b), 0);
}

TYPED_TEST(MemoryContractTest, WhatIsNotALiveBlockIsRefused) {
  Memory& memory = this->memory_;
  const Handle freed = memory.GlobalAlloc(kGmemMoveable, 200);
  ASSERT_NE(freed, 0);
  ASSERT_EQ(memory.GlobalFree(freed), 0);
  // A block issued after the free must not be reachable through the stale handle.
  const Handle later = memory.GlobalAlloc(kGmemMoveable, 200);
  ASSERT_NE(later, 0);
  ASSERT_NE(later, freed);

  const struct {
    const char* what;
    Handle handle;
  } cases[] = {{"zero", 0}, {"never issued", 0xFFFF}, {"freed", freed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(memory.GlobalLock(c.handle), nullptr);
    EXPECT_EQ(memory.GlobalSize(c.handle), 0u);
    EXPECT_EQ(memory.GlobalUnlock(c.handle), 0);
    EXPECT_EQ(memory.GlobalFree(c.handle), c.handle);
  }
  EXPECT_EQ(memory.GlobalSize(later), 200u);
  EXPECT_EQ(memory.GlobalFree(later), 0);
}

TYPED_TEST(MemoryContractTest, OtherFlagsAndEmptyBlocksAreRefused) {
  Memory& memory = this->memory_;
  const struct {
    uint16_t flags;
    uint32_t bytes;
  } cases[] = {{0x0000, 176}, {0x0040, 176}, {kGmemMoveable | 0x0040, 176}, {kGmemMoveable, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + ", bytes " + std::to_string(c.bytes));
    EXPECT_EQ(memory.GlobalAlloc(c.flags, c.bytes), 0);
  }
}

TYPED_TEST(MemoryContractTest, LocksAreCountedAndALockedBlockIsNotFreed) {
  Memory& memory = this->memory_;
  const Handle h = memory.GlobalAlloc(kGmemMoveable, 300);
  ASSERT_NE(h, 0);
  EXPECT_EQ(memory.GlobalUnlock(h), 0) << "a block that was never locked";

  void* const first = memory.GlobalLock(h);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(memory.GlobalLock(h), first);
  EXPECT_EQ(memory.GlobalFree(h), h) << "refused while locked";
  EXPECT_EQ(memory.GlobalSize(h), 300u);

  EXPECT_NE(memory.GlobalUnlock(h), 0) << "one lock remains";
  EXPECT_EQ(memory.GlobalFree(h), h) << "still locked once";
  EXPECT_EQ(memory.GlobalUnlock(h), 0);
  EXPECT_EQ(memory.GlobalUnlock(h), 0) << "unlocking an unlocked block";
  EXPECT_EQ(memory.GlobalFree(h), 0);
  EXPECT_EQ(memory.GlobalFree(h), h) << "a second free";
}

// What is attached to a block is destroyed with it, exactly once: when the block
// is freed, or when the table itself goes.
TYPED_TEST(MemoryContractTest, AnAttachmentIsOwnedByItsBlockAndDestroyedWithIt) {
  static int destroyed = 0;
  destroyed = 0;
  const Memory::DestroyAttachment destroy = [](void* object) {
    ++destroyed;
    delete static_cast<int*>(object);
  };
  {
    TypeParam memory;
    const Handle h = memory.GlobalAlloc(kGmemMoveable, 200);
    ASSERT_NE(h, 0);
    EXPECT_EQ(memory.Attachment(h), nullptr);
    int* object = new int(7);
    ASSERT_TRUE(memory.Attach(h, object, destroy));
    EXPECT_EQ(memory.Attachment(h), object);
    EXPECT_EQ(memory.GlobalSize(h), 200u) << "beside the block, not in it";

    int second = 0;
    EXPECT_FALSE(memory.Attach(h, &second, destroy)) << "a block holds one attachment";
    EXPECT_FALSE(memory.Attach(0, &second, destroy));
    EXPECT_FALSE(memory.Attach(static_cast<Handle>(h + 1), &second, destroy)) << "not live";
    EXPECT_EQ(memory.Attachment(static_cast<Handle>(h + 1)), nullptr);

    ASSERT_NE(memory.GlobalLock(h), nullptr);
    EXPECT_EQ(memory.GlobalFree(h), h) << "refused while locked";
    EXPECT_EQ(destroyed, 0);
    memory.GlobalUnlock(h);
    EXPECT_EQ(memory.GlobalFree(h), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(memory.Attachment(h), nullptr);

    const Handle kept = memory.GlobalAlloc(kGmemMoveable, 10);
    ASSERT_TRUE(memory.Attach(kept, new int(8), destroy));
  }
  EXPECT_EQ(destroyed, 2) << "a block still live when its table goes";
}

// Handle numbering of the real table.

TEST(HandleTableTest, HandlesGoRoundRobinAndWrapFrom65535To1) {
  HandleTable table;
  auto alloc = [&table] { return table.GlobalAlloc(kGmemMoveable, 1); };
  ASSERT_EQ(alloc(), 1);
  ASSERT_EQ(alloc(), 2);
  ASSERT_EQ(alloc(), 3);
  ASSERT_EQ(table.GlobalFree(2), 0);
  // The freed 2 comes back only after every later number has been used.
  for (uint32_t expected = 4; expected <= kHandleCount; ++expected) {
    ASSERT_EQ(alloc(), expected);
  }
  EXPECT_EQ(alloc(), 2) << "wrapped past 65535 and the live 1";
  EXPECT_EQ(table.LiveBlocks(), kHandleCount);
  EXPECT_EQ(alloc(), 0) << "all 65,535 handles are live";

  ASSERT_EQ(table.GlobalFree(3), 0);
  EXPECT_EQ(alloc(), 3) << "one free number is found again";
  EXPECT_EQ(alloc(), 0);

  ASSERT_EQ(table.GlobalFree(kHandleCount), 0);
  ASSERT_EQ(table.GlobalFree(1), 0);
  EXPECT_EQ(alloc(), kHandleCount);
  EXPECT_EQ(alloc(), 1);
}

TEST(HandleTableTest, SystemMemoryIsUsable) {
  Memory& memory = SystemMemory();
  const Handle h = memory.GlobalAlloc(kGmemMoveable, 176);
  ASSERT_NE(h, 0);
  EXPECT_NE(memory.GlobalLock(h), nullptr);
  EXPECT_EQ(memory.GlobalUnlock(h), 0);
  EXPECT_EQ(memory.GlobalFree(h), 0);
}

// Pins of the real table: they hold a block apart from its lock count, GlobalFree
// refuses a pinned block, and a block is pinned only once it has been filled.
TEST(HandleTableTest, PinsHoldABlockApartFromItsLocks) {
  HandleTable table;
  int object = 0;
  const Handle h = table.GlobalAlloc(kGmemMoveable, 300);
  ASSERT_NE(h, 0);
  EXPECT_EQ(table.Pin(h).address, nullptr) << "never unlocked: still being filled";
  void* address = table.GlobalLock(h);
  EXPECT_EQ(table.Pin(h).address, nullptr) << "locked by the one filling it";
  ASSERT_EQ(table.GlobalUnlock(h), 0);
  ASSERT_TRUE(table.Attach(h, &object, [](void*) {}));

  const Memory::Pinned a = table.Pin(h), b = table.Pin(h);
  ASSERT_EQ(a.address, address);
  EXPECT_EQ(a.bytes, 300u);
  EXPECT_EQ(a.attachment, &object);
  EXPECT_NE(a.token, b.token) << "each pin has a slot of its own";
  EXPECT_EQ(table.LockCount(h), 0u) << "pins leave the lock count alone";
  EXPECT_EQ(table.GlobalFree(h), h);
  EXPECT_EQ(table.Unpin(h, a), 0);
  EXPECT_EQ(table.GlobalFree(h), h) << "one pin is left";
  ASSERT_EQ(table.GlobalLock(h), address);
  EXPECT_EQ(table.Unpin(h, b), 1) << "the lock that GlobalLock took remains";
  EXPECT_EQ(table.GlobalFree(h), h) << "locked";
  ASSERT_EQ(table.GlobalUnlock(h), 0);
  EXPECT_EQ(table.GlobalFree(h), 0);
  EXPECT_EQ(table.Pin(h).address, nullptr) << "freed";
  EXPECT_EQ(table.Pin(0).address, nullptr);
  EXPECT_EQ(HandleTable().Pin(1).address, nullptr) << "a table that never allocated";
}

// More pins at once than one group of slots holds: every one is seen by GlobalFree.
TEST(HandleTableTest, ManyPinsAtOnce) {
  HandleTable table;
  const Handle h = table.GlobalAlloc(kGmemMoveable, 16);
  ASSERT_NE(table.GlobalLock(h), nullptr);
  ASSERT_EQ(table.GlobalUnlock(h), 0);
  std::vector<Memory::Pinned> pins;
  for (int i = 0; i < 200; ++i) {
    pins.push_back(table.Pin(h));
    ASSERT_NE(pins.back().address, nullptr) << i;
  }
  while (!pins.empty()) {
    EXPECT_EQ(table.GlobalFree(h), h) << pins.size() << " pins left";
    EXPECT_EQ(table.Unpin(h, pins.back()), 0);
    pins.pop_back();
  }
  EXPECT_EQ(table.GlobalFree(h), 0);
}

// Failures on demand of the test double.

TEST(FakeMemoryTest, FailuresFollowTheirSchedule) {
  const struct {
    const char* what;
    bool persistent;
    int nth;
    const char* outcomes;  // one call after another: 'F' failed, '.' worked
  } cases[] = {
      {"next call", false, 1, "F...."},
      {"third call", false, 3, "..F.."},
      {"nth below 1", false, 0, "F...."},
      {"from the second call on", true, 2, ".FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory memory;
    if (c.persistent) {
      memory.FailFrom(MemoryOp::kAlloc, c.nth);
    } else {
      memory.FailNext(MemoryOp::kAlloc, c.nth);
    }
    std::string outcomes;
    for (size_t i = 0; i < std::strlen(c.outcomes); ++i) {
      outcomes += memory.GlobalAlloc(kGmemMoveable, 16) == 0 ? 'F' : '.';
    }
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(memory.Calls(MemoryOp::kAlloc), static_cast<int>(outcomes.size()));
    memory.ClearFailures();
    EXPECT_NE(memory.GlobalAlloc(kGmemMoveable, 16), 0) << "after ClearFailures";
  }
}

TEST(FakeMemoryTest, EachFailingOperationHasItsDocumentedEffect) {
  FakeMemory memory;
  memory.FailNext(MemoryOp::kAlloc);
  EXPECT_EQ(memory.GlobalAlloc(kGmemMoveable, 176), 0);
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  const Handle h = memory.GlobalAlloc(kGmemMoveable, 176);
  EXPECT_EQ(h, 1) << "the failed alloc used up no handle number";

  memory.FailNext(MemoryOp::kLock);
  EXPECT_EQ(memory.GlobalLock(h), nullptr);
  EXPECT_EQ(memory.LockCount(h), 0u);

  ASSERT_NE(memory.GlobalLock(h), nullptr);
  memory.FailNext(MemoryOp::kUnlock);
  EXPECT_NE(memory.GlobalUnlock(h), 0) << "claims the block is still locked";
  EXPECT_EQ(memory.LockCount(h), 0u) << "but the lock was released";

  memory.FailNext(MemoryOp::kSize);
  EXPECT_EQ(memory.GlobalSize(h), 0u);
  EXPECT_EQ(memory.GlobalSize(h), 176u);

  memory.FailNext(MemoryOp::kFree);
  EXPECT_EQ(memory.GlobalFree(h), h);
  EXPECT_TRUE(memory.IsLive(h));
  EXPECT_EQ(memory.GlobalFree(h), 0);
  EXPECT_FALSE(memory.IsLive(h));
  EXPECT_EQ(memory.LiveBlocks(), 0u);

  EXPECT_EQ(memory.Calls(MemoryOp::kAlloc), 2);
  EXPECT_EQ(memory.Calls(MemoryOp::kLock), 2);
  EXPECT_EQ(memory.Calls(MemoryOp::kUnlock), 1);
  EXPECT_EQ(memory.Calls(MemoryOp::kFree), 2);
}

}  // namespace
}  // namespace tallycal::platform
