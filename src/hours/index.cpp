#include "hours/index.h"

#include <algorithm>
#include <utility>

#include "hours/hours.h"

namespace tallycal::hours {

namespace {

constexpr int64_t kBlockSeconds = ScheduleIndex::kBlockDays * kDaySeconds;

// The smallest k in [0, n) with pred(k), pred being false then true along k and
// true at n - 1: stepped from `guess`, a few steps at most, then by halving.
template <typename Pred>
size_t SmallestFrom(size_t guess, size_t n, Pred pred) {
  constexpr int kSteps = 12;
  size_t lo = 0, hi = n - 1;  // the answer lies in [lo, hi]
  size_t k = std::min(guess, hi);
  if (pred(k)) {
    hi = k;
    for (int step = 0; step < kSteps; ++step) {
      if (k == 0 || !pred(k - 1)) return k;
      hi = --k;
    }
  } else {
    lo = k + 1;
    for (int step = 0; step < kSteps; ++step) {
      if (pred(lo)) return lo;
      ++lo;
    }
  }
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

ScheduleIndex::~ScheduleIndex() {
  if (!blocks_) return;
  for (size_t i = 0; i < blocks_count_; ++i) delete blocks_[i].load();
}

int64_t ScheduleIndex::Block::Upto(int64_t t) const {
  const int64_t from = t - begin;
  const auto k = static_cast<size_t>(from / kDaySeconds);
  const Bucket& b = buckets[k];
  const int64_t r = from - static_cast<int64_t>(k) * kDaySeconds;
  int64_t sum = b.base;
  if (b.count <= static_cast<uint32_t>(kSlots)) {
    // Unused slots are (0, 0) and add nothing.
    for (int j = 0; j < kSlots; ++j)
      sum += std::min<int64_t>(std::max<int64_t>(r - b.open[j], 0), b.len[j]);
    return sum;
  }
  for (uint32_t p = b.first; p < b.first + b.count; ++p)
    sum += std::clamp<int64_t>(t - open[p], 0, close[p] - open[p]);
  return sum;
}

int64_t ScheduleIndex::Block::At(int64_t target, bool ahead) const {
  const size_t n = buckets.size();
  // Ahead the first bucket whose end reaches the target, back the first that
  // passes it.
  const auto guess = static_cast<size_t>(static_cast<double>(target) * buckets_per_second);
  const size_t k = ahead
                       ? SmallestFrom(guess, n, [&](size_t j) { return buckets[j].end >= target; })
                       : SmallestFrom(guess, n, [&](size_t j) { return buckets[j].end > target; });
  const Bucket& b = buckets[k];
  int64_t rest = target - b.base;
  if (b.count <= static_cast<uint32_t>(kSlots)) {
    for (uint32_t j = 0; j < b.count; ++j) {
      if (ahead ? rest <= b.len[j] : rest < b.len[j])
        return begin + static_cast<int64_t>(k) * kDaySeconds + b.open[j] + rest;
      rest -= b.len[j];
    }
  } else {
    for (uint32_t p = b.first; p < b.first + b.count; ++p) {
      const int64_t len = close[p] - open[p];
      if (ahead ? rest <= len : rest < len) return open[p] + rest;
      rest -= len;
    }
  }
  // Not reached: the bucket's pieces hold the rest of the target.
  return begin + static_cast<int64_t>(k + 1) * kDaySeconds;
}

void ScheduleIndex::Layout(const Schedule& s) const {
  // Checked before std::call_once, which costs more than a call's work.
  if (laid_out_.load(std::memory_order_acquire)) return;
  // Made aside and then kept, so that a failed allocation (thrown to the caller,
  // and then to the next call to try again) leaves nothing half made.
  std::call_once(layout_once_, [&] {
    const int64_t first = s.first(), last = s.last();
    int64_t origin = first / kDaySeconds * kDaySeconds;
    if (origin > first) origin -= kDaySeconds;
    const auto n = static_cast<size_t>((last - origin) / kBlockSeconds + 1);
    auto once = std::make_unique<std::once_flag[]>(n);
    auto blocks = std::make_unique<std::atomic<const Block*>[]>(n);
    for (size_t i = 0; i < n; ++i) blocks[i].store(nullptr, std::memory_order_relaxed);
    origin_ = origin;
    first_ = first;
    last_ = last;
    blocks_count_ = n;
    block_once_ = std::move(once);
    blocks_ = std::move(blocks);
    laid_out_.store(true, std::memory_order_release);
  });
}

size_t ScheduleIndex::BlockOf(int64_t t) const {
  return static_cast<size_t>((t - origin_) / kBlockSeconds);
}

const ScheduleIndex::Block& ScheduleIndex::Get(const Schedule& s, size_t i) const {
  if (const Block* b = blocks_[i].load(std::memory_order_acquire)) return *b;
  std::call_once(block_once_[i], [&] {
    auto block = std::make_unique<Block>();
    block->begin = origin_ + static_cast<int64_t>(i) * kBlockSeconds;
    const int64_t begin = std::max(block->begin, first_);
    const int64_t end = std::min(block->begin + kBlockSeconds, last_);
    block->before.push_back(0);
    // Each session clipped to the block and cut at every UTC midnight.
    for (const Session& m : s.Merged(begin, end)) {
      int64_t lo = std::max(m.open, begin);
      const int64_t hi = std::min(m.close, end);
      while (lo < hi) {
        const int64_t midnight =
            block->begin + ((lo - block->begin) / kDaySeconds + 1) * kDaySeconds;
        const int64_t piece = std::min(hi, midnight);
        block->open.push_back(lo);
        block->close.push_back(piece);
        block->before.push_back(block->before.back() + (piece - lo));
        lo = piece;
      }
    }
    block->sum = block->before.back();
    block->buckets.resize(kBlockDays);
    uint32_t p = 0;
    const auto pieces = static_cast<uint32_t>(block->open.size());
    for (size_t k = 0; k < block->buckets.size(); ++k) {
      Bucket& b = block->buckets[k];
      const int64_t day = block->begin + static_cast<int64_t>(k) * kDaySeconds;
      b.first = p;
      b.base = block->before[p];
      while (p < pieces && block->open[p] < day + kDaySeconds) ++p;
      b.count = p - b.first;
      b.end = block->before[p];
      if (b.count <= static_cast<uint32_t>(kSlots)) {
        for (uint32_t j = 0; j < b.count; ++j) {
          b.open[j] = static_cast<int32_t>(block->open[b.first + j] - day);
          b.len[j] = static_cast<int32_t>(block->close[b.first + j] - block->open[b.first + j]);
        }
      }
    }
    if (block->sum > 0)
      block->buckets_per_second = static_cast<double>(kBlockDays) / static_cast<double>(block->sum);
    blocks_[i].store(block.release(), std::memory_order_release);
  });
  return *blocks_[i].load(std::memory_order_acquire);
}

const std::vector<int64_t>& ScheduleIndex::Running(const Schedule& s) const {
  std::call_once(running_once_, [&] {
    std::vector<int64_t> running(1, 0);
    for (size_t i = 0; i < blocks_count_; ++i)
      running.push_back(running.back() + Get(s, i).total());
    if (running.back() > 0)
      blocks_per_second_ = static_cast<double>(blocks_count_) / static_cast<double>(running.back());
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

bool ScheduleIndex::IsOpen(const Schedule& s, int64_t t) const {
  Layout(s);
  const Block& block = Get(s, BlockOf(t));
  const int64_t from = t - block.begin;
  const auto k = static_cast<size_t>(from / kDaySeconds);
  const Bucket& b = block.buckets[k];
  // The day's pieces in the block's lists (every bucket has them, slots or not).
  for (uint32_t p = b.first; p < b.first + b.count; ++p) {
    if (block.open[p] <= t && t < block.close[p]) return true;
  }
  return false;
}

std::optional<int64_t> ScheduleIndex::Add(const Schedule& s, int64_t t, int64_t d) const {
  Layout(s);
  const size_t n = blocks_count_;
  const bool ahead = d > 0;
  size_t i = BlockOf(t);
  const Block* block = &Get(s, i);
  int64_t target = block->Upto(t) + d;
  if (running_made_.load(std::memory_order_acquire)) return Search(s, i, target, ahead);
  // Within kWalkBlocks blocks of t's either way (until the running sums are
  // made): walked block by block.
  for (size_t walked = 0;; ++walked) {
    if (ahead ? target <= block->total() : target >= 0) return block->At(target, ahead);
    if (walked == kWalkBlocks) break;
    if (ahead) {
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
  return Search(s, i, target, ahead);
}

std::optional<int64_t> ScheduleIndex::Search(const Schedule& s, size_t i, int64_t target,
                                             bool ahead) const {
  const size_t n = blocks_count_;
  target += running_[i];
  size_t j = i;
  // Mostly in block i still; else the block whose running sums hold the target,
  // searched from the guess of the blocks' average working time.
  if (ahead ? target > running_[i + 1] : target < running_[i]) {
    if (target > running_[n] || target < 0) return std::nullopt;
    const auto from = static_cast<size_t>(static_cast<double>(target) * blocks_per_second_);
    j = ahead ? SmallestFrom(from, n, [&](size_t k) { return running_[k + 1] >= target; })
              : SmallestFrom(from, n, [&](size_t k) { return running_[k + 1] > target; });
  }
  return Get(s, j).At(target - running_[j], ahead);
}

std::optional<int64_t> Schedule::WorkingTime(Instant a, Instant b) const {
  if (!InRange(a) || !InRange(b)) return std::nullopt;
  return WorkingTimeWithin(a, b);
}

int64_t Schedule::WorkingTimeWithin(Instant a, Instant b) const {
  return b < a ? -index_->WorkingTime(*this, b, a) : index_->WorkingTime(*this, a, b);
}

std::optional<Instant> Schedule::Add(Instant t, int64_t d) const {
  Instant u = 0;
  if (!InRange(t) || !AddWithin(t, d, u)) return std::nullopt;
  return u;
}

bool Schedule::AddWithin(Instant t, int64_t d, Instant& u) const {
  // No answer lies further than the whole range (which also keeps -d in range).
  if (d > last_ - first_ || d < first_ - last_) return false;
  if (d == 0) {
    u = t;
    return true;
  }
  const std::optional<int64_t> r = index_->Add(*this, t, d);
  if (r) u = *r;
  return r.has_value();
}

}  // namespace tallycal::hours
