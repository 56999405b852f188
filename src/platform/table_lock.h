// TableLock: a mutual-exclusion lock that is built without running code (constant
// initialisation, on every platform, where std::mutex is not always so) and needs
// no destruction, so that the process-wide handle table that holds one can be
// constinit and outlive the host's exit-time code. A waiter sleeps on the flag
// (C++20 atomic wait) rather than spinning; the lock is meant to be held only for
// the few instructions of one table operation.
#ifndef TALLYCAL_PLATFORM_TABLE_LOCK_H
#define TALLYCAL_PLATFORM_TABLE_LOCK_H

#include <atomic>

namespace tallycal::platform {

class TableLock {
 public:
  constexpr TableLock() = default;
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  void lock() noexcept {
    while (held_.test_and_set(std::memory_order_acquire))
      held_.wait(true, std::memory_order_relaxed);
  }
  void unlock() noexcept {
    held_.clear(std::memory_order_release);
    held_.notify_one();
  }

 private:
  std::atomic_flag held_;  // clear when constructed
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_TABLE_LOCK_H
