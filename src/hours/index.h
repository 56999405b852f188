// The working time of a schedule counted ahead of the calls: its merged sessions,
// block by block of kBlockDays UTC days, and in each block one bucket a UTC day
// holding the working time from the block's start to the bucket's and the (at
// most kSlots) pieces of sessions within that day. Working time at an instant is
// then its bucket's sum plus a sum over the slots without a branch, whatever the
// span; the blocks between two instants are one subtraction of running sums (or
// a short walk), and a deadline is found by stepping from a guess made by the
// blocks' and buckets' average working time, so it costs about the same a day
// or ten years ahead.
//
// A block is made on its first use, once, whichever thread asks first (the
// schedule is shared by threads and never changes); a call touches only the
// blocks its instants fall in, so a schedule made for one question stays cheap.
// The first call that would walk more than kWalkBlocks blocks makes them all and
// the running sum of their totals, once.
#ifndef TALLYCAL_HOURS_INDEX_H
#define TALLYCAL_HOURS_INDEX_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "dates/day_units.h"

namespace tallycal::hours {

class Schedule;

class ScheduleIndex {
 public:
  // The UTC days of one block.
  static constexpr int32_t kBlockDays = 256;
  // The most blocks a call sums or walks one by one.
  static constexpr size_t kWalkBlocks = 8;
  // The pieces of sessions a bucket holds itself; a day with more reads the
  // block's list of sessions.
  static constexpr int kSlots = 4;

  ScheduleIndex() = default;
  ScheduleIndex(const ScheduleIndex&) = delete;
  ScheduleIndex& operator=(const ScheduleIndex&) = delete;
  ~ScheduleIndex();

  // The schedule's working time in [a, b), first() <= a <= b <= last().
  int64_t WorkingTime(const Schedule& s, int64_t a, int64_t b) const;
  // The schedule's Add for t within its range and d != 0.
  std::optional<int64_t> Add(const Schedule& s, int64_t t, int64_t d) const;
  // Whether the schedule is open at t, first() <= t < last().
  bool IsOpen(const Schedule& s, int64_t t) const;

 private:
  // One UTC day of a block: `base` and `end` the working time from the block's
  // start to the day's start and end, and the sessions within the day as
  // `count` pieces from `first` on in the block's lists; with count <= kSlots
  // also as seconds after the day's start in open/len (unused slots 0, 0). A
  // cache line each, so that a call reads one line of the day it lands on.
  struct alignas(64) Bucket {
    int64_t base = 0, end = 0;
    uint32_t first = 0, count = 0;
    int32_t open[kSlots] = {};
    int32_t len[kSlots] = {};
  };
  // The merged sessions of [begin, end) clipped to it and to each UTC day
  // (before[k] the working time from begin to the opening of piece k,
  // before[size] the block's total), and the block's buckets.
  struct Block {
    int64_t begin = 0, sum = 0;  // sum: before.back(), kept beside begin
    // Buckets a second of working time takes on average here (0 for a block
    // without working time): where a deadline's search starts.
    double buckets_per_second = 0;
    std::vector<int64_t> open, close, before;
    std::vector<Bucket> buckets;
    int64_t total() const { return sum; }
    // The working time from the block's start to t, within the block.
    int64_t Upto(int64_t t) const;
    // The instant within the block after exactly `target` of its working time
    // (0 <= target <= total(); < total() back): the earliest (ahead) or the
    // latest (back) of those.
    int64_t At(int64_t target, bool ahead) const;
  };

  void Layout(const Schedule& s) const;
  size_t BlockOf(int64_t t) const;
  const Block& Get(const Schedule& s, size_t i) const;
  // The working time from first() to the start of each block, and to last().
  const std::vector<int64_t>& Running(const Schedule& s) const;
  // The instant after `target` of working time counted from block i's start,
  // in whichever block holds it, by the running sums (once made).
  std::optional<int64_t> Search(const Schedule& s, size_t i, int64_t target, bool ahead) const;

  mutable std::once_flag layout_once_;
  mutable std::atomic<bool> laid_out_{false};
  // The UTC midnight at or before first(), where block 0 starts, the number of
  // blocks, and the schedule's range.
  mutable int64_t origin_ = 0, first_ = 0, last_ = 0;
  mutable size_t blocks_count_ = 0;
  mutable std::unique_ptr<std::once_flag[]> block_once_;
  mutable std::unique_ptr<std::atomic<const Block*>[]> blocks_;
  mutable std::once_flag running_once_;
  mutable std::vector<int64_t> running_;
  // Blocks a second of working time takes on average (where a far deadline's
  // search starts).
  mutable double blocks_per_second_ = 0;
  mutable std::atomic<bool> running_made_{false};
};

}  // namespace tallycal::hours

#endif  // TALLYCAL_HOURS_INDEX_H
