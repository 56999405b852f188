// The working time of a schedule counted ahead of the calls: its merged sessions,
// block by block of kBlockDays local days, each block with the running sum of its
// sessions' lengths. Working time is then two binary searches and the sum of the
// whole blocks between, and a deadline the blocks' sums walked to the block that
// holds it and one binary search there, whatever the span.
//
// A block is made on its first use, once, whichever thread asks first (the
// schedule is shared by threads and never changes); a call touches only the
// blocks its instants fall in, so a schedule made for one question stays cheap.
// The first call that would walk more than kWalkBlocks blocks makes them all and
// the running sum of their totals, once: from then on every call takes the
// blocks between as one subtraction and the block of a deadline by one binary
// search.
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
  // The local days of one block.
  static constexpr int32_t kBlockDays = 256;
  // The most blocks a call sums or walks one by one.
  static constexpr size_t kWalkBlocks = 8;

  ScheduleIndex() = default;
  ScheduleIndex(const ScheduleIndex&) = delete;
  ScheduleIndex& operator=(const ScheduleIndex&) = delete;
  ~ScheduleIndex();

  // The schedule's working time in [a, b), first() <= a <= b <= last().
  int64_t WorkingTime(const Schedule& s, int64_t a, int64_t b) const;
  // The schedule's Add for t within its range and d != 0.
  std::optional<int64_t> Add(const Schedule& s, int64_t t, int64_t d) const;

 private:
  // The merged sessions of [begin, end) clipped to it, and before[k] the working
  // time from begin to the opening of session k (before[size] the block's total).
  struct Block {
    std::vector<int64_t> open, close, before;
    int64_t total() const { return before.back(); }
    // The working time from the block's start to t, within the block.
    int64_t Upto(int64_t t) const;
  };

  void Layout(const Schedule& s) const;
  size_t BlockOf(int64_t t) const;
  const Block& Get(const Schedule& s, size_t i) const;
  // The working time from first() to the start of each block, and to last().
  const std::vector<int64_t>& Running(const Schedule& s) const;
  // The instant within `b` after exactly `target` of its working time: the
  // earliest (ahead) or the latest (back) of those.
  static int64_t At(const Block& b, int64_t target, bool ahead);
  // The same for `target` counted from block i's start, in whichever block holds
  // it, by the running sums (once made).
  std::optional<int64_t> Search(const Schedule& s, size_t i, int64_t target, bool ahead) const;

  mutable std::once_flag layout_once_;
  // The instants where the blocks start (their first local midnight), and the end
  // of the last one (the schedule's last()).
  mutable std::vector<int64_t> starts_;
  mutable std::unique_ptr<std::once_flag[]> block_once_;
  mutable std::unique_ptr<std::atomic<const Block*>[]> blocks_;
  mutable std::once_flag running_once_;
  mutable std::vector<int64_t> running_;
  mutable std::atomic<bool> running_made_{false};
};

}  // namespace tallycal::hours

#endif  // TALLYCAL_HOURS_INDEX_H
