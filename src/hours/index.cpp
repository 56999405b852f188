#include "hours/index.h"

#include <algorithm>
#include <utility>

#include "hours/hours.h"

namespace tallycal::hours {

ScheduleIndex::~ScheduleIndex() {
  if (!blocks_) return;
  for (size_t i = 0; i + 1 < starts_.size(); ++i) delete blocks_[i].load();
}

int64_t ScheduleIndex::Block::Upto(int64_t t) const {
  // The last session that opens at or before t.
  const auto it = std::upper_bound(open.begin(), open.end(), t);
  if (it == open.begin()) return 0;
  const size_t k = static_cast<size_t>(it - open.begin()) - 1;
  return before[k] + std::min(t, close[k]) - open[k];
}

void ScheduleIndex::Layout(const Schedule& s) const {
  // Made aside and then kept, so that a failed allocation (thrown to the caller,
  // and then to the next call to try again) leaves nothing half made.
  std::call_once(layout_once_, [&] {
    std::vector<int64_t> starts;
    for (DayUnits d = kFirstHoursDay; d <= kLastHoursDay; d += kBlockDays)
      starts.push_back(std::max(s.first(), ResolveOpen(s.zone(), LocalMidnight(d))));
    starts.push_back(s.last());
    const size_t n = starts.size() - 1;
    auto once = std::make_unique<std::once_flag[]>(n);
    auto blocks = std::make_unique<std::atomic<const Block*>[]>(n);
    for (size_t i = 0; i < n; ++i) blocks[i].store(nullptr, std::memory_order_relaxed);
    starts_ = std::move(starts);
    block_once_ = std::move(once);
    blocks_ = std::move(blocks);
  });
}

size_t ScheduleIndex::BlockOf(int64_t t) const {
  // The last block starting at or before t; last() is the end of the last block.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, t);
  return it == starts_.begin() ? 0 : static_cast<size_t>(it - starts_.begin()) - 1;
}

const ScheduleIndex::Block& ScheduleIndex::Get(const Schedule& s, size_t i) const {
  if (const Block* b = blocks_[i].load(std::memory_order_acquire)) return *b;
  std::call_once(block_once_[i], [&] {
    auto block = std::make_unique<Block>();
    const int64_t begin = starts_[i], end = starts_[i + 1];
    block->before.push_back(0);
    for (const Session& m : s.Merged(begin, end)) {
      const int64_t lo = std::max(m.open, begin), hi = std::min(m.close, end);
      if (hi <= lo) continue;
      block->open.push_back(lo);
      block->close.push_back(hi);
      block->before.push_back(block->before.back() + (hi - lo));
    }
    blocks_[i].store(block.release(), std::memory_order_release);
  });
  return *blocks_[i].load(std::memory_order_acquire);
}

const std::vector<int64_t>& ScheduleIndex::Running(const Schedule& s) const {
  std::call_once(running_once_, [&] {
    const size_t n = starts_.size() - 1;
    std::vector<int64_t> running(1, 0);
    for (size_t i = 0; i < n; ++i) running.push_back(running.back() + Get(s, i).total());
    running_ = std::move(running);
    running_made_.store(true, std::memory_order_release);
  });
  return running_;
}

int64_t ScheduleIndex::WorkingTime(const Schedule& s, int64_t a, int64_t b) const {
  Layout(s);
  const size_t ia = BlockOf(a), ib = BlockOf(b);
  if (ia == ib) {
    const Block& block = Get(s, ia);
    return block.Upto(b) - block.Upto(a);
  }
  const int64_t head = Get(s, ia).Upto(a), tail = Get(s, ib).Upto(b);
  if (ib - ia > kWalkBlocks || running_made_.load(std::memory_order_acquire)) {
    const std::vector<int64_t>& running = Running(s);
    return running[ib] + tail - running[ia] - head;
  }
  int64_t sum = Get(s, ia).total() - head;
  for (size_t i = ia + 1; i < ib; ++i) sum += Get(s, i).total();
  return sum + tail;
}

std::optional<int64_t> ScheduleIndex::Add(const Schedule& s, int64_t t, int64_t d) const {
  Layout(s);
  const size_t n = starts_.size() - 1;
  size_t i = BlockOf(t);
  const Block* block = &Get(s, i);
  int64_t target = block->Upto(t) + d;
  if (running_made_.load(std::memory_order_acquire)) return Search(s, i, target, d > 0);
  // Within kWalkBlocks blocks of t's either way (until the running sums are
  // made): walked block by block.
  for (size_t walked = 0;; ++walked) {
    if (d > 0 ? target <= block->total() : target >= 0) return At(*block, target, d > 0);
    if (walked == kWalkBlocks) break;
    if (d > 0) {
      target -= block->total();
      if (++i == n) return std::nullopt;
      block = &Get(s, i);
    } else {
      if (i == 0) return std::nullopt;
      block = &Get(s, --i);
      target += block->total();
    }
  }
  Running(s);
  return Search(s, i, target, d > 0);
}

int64_t ScheduleIndex::At(const Block& b, int64_t target, bool ahead) {
  const auto from = b.before.begin() + 1;
  const auto it = ahead ? std::lower_bound(from, b.before.end(), target)
                        : std::upper_bound(from, b.before.end(), target);
  const size_t k = static_cast<size_t>(it - from);
  return b.open[k] + (target - b.before[k]);
}

std::optional<int64_t> ScheduleIndex::Search(const Schedule& s, size_t i, int64_t target,
                                             bool ahead) const {
  const size_t n = starts_.size() - 1;
  target += running_[i];
  size_t j = i;
  // Mostly in block i still; else the block whose running sums hold the target.
  if (ahead ? target > running_[i + 1] : target < running_[i]) {
    if (target > running_[n] || target < 0) return std::nullopt;
    const auto from = running_.begin() + 1;
    const auto it = ahead ? std::lower_bound(from, running_.end(), target)
                          : std::upper_bound(from, running_.end(), target);
    j = static_cast<size_t>(it - from);
  }
  return At(Get(s, j), target - running_[j], ahead);
}

std::optional<int64_t> Schedule::WorkingTime(Instant a, Instant b) const {
  if (!InRange(a) || !InRange(b)) return std::nullopt;
  return b < a ? -index_->WorkingTime(*this, b, a) : index_->WorkingTime(*this, a, b);
}

std::optional<Instant> Schedule::Add(Instant t, int64_t d) const {
  // No answer lies further than the whole range (which also keeps -d in range).
  if (!InRange(t) || d > last_ - first_ || d < first_ - last_) return std::nullopt;
  if (d == 0) return t;
  return index_->Add(*this, t, d);
}

}  // namespace tallycal::hours
