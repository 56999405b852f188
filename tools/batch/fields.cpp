#include "fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tallycal::tool {

namespace {

// Calls take(field) for each field of `line`, as SplitFields splits it.
template <typename Take>
void ForEachField(std::string_view line, Take take) {
  if (line.find('\t') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      take(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
      if (start == line.size()) break;
    }
    return;
  }
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) take(line.substr(start, i - start));
  }
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, size_t keep, size_t& count) {
  std::vector<std::string> fields;
  count = 0;
  ForEachField(line, [&](std::string_view field) {
    if (count++ < keep) fields.emplace_back(field);
  });
  return fields;
}

std::vector<std::string> SplitFields(std::string_view line) {
  size_t count = 0;
  return SplitFields(line, SIZE_MAX, count);
}

namespace {

// Blank-separated fields are found eight bytes at a time: each byte's high bit
// marks a match, and the matches of a block of 64 bytes become one bit a byte.
constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;

// The high bit of every byte of `word` that is zero, and no other bit.
constexpr uint64_t ZeroBytes(uint64_t word) {
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

constexpr uint64_t BytesEqual(uint64_t word, unsigned char byte) {
  return ZeroBytes(word ^ (kEveryByte * byte));
}

// The high bits of ZeroBytes as 8 bits, bit i for byte i.
constexpr uint64_t ByteBits(uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080) >> 56;
}

// The 8 bytes from `p`, the first one lowest.
uint64_t LoadWord(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xff) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// The last `n` (1 to 7) bytes of a line that ends at `end` and starts at `begin`,
// the first one lowest, zero bytes above them.
uint64_t LoadTail(const char* begin, const char* end, size_t n) {
  if (end - begin >= 8) return LoadWord(end - 8) >> (8 * (8 - n));
  const char* const tail = end - n;
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<unsigned char>(tail[i])} << (8 * i);
  return word;
}

}  // namespace

size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields) {
  bool holds_nul = false;
  return SplitFieldViews(line, fields, holds_nul);
}

size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields, bool& holds_nul) {
  const char* const data = line.data();
  const size_t size = line.size();
  size_t count = 0;
  auto take = [&](size_t begin, size_t end) {
    if (count < fields.size()) fields[count] = std::string_view(data + begin, end - begin);
    ++count;
  };
  holds_nul = false;
  size_t open = 0;                 // where the field that runs on into this block began
  uint64_t before = ~uint64_t{0};  // bit 63: the byte before this block is a blank
  for (size_t base = 0; base < size; base += 64) {
    const size_t n = std::min<size_t>(64, size - base);
    // Bit i: byte base + i is a blank; the bytes past the line's end count as blanks.
    uint64_t blanks = n == 64 ? 0 : ~uint64_t{0} << n;
    uint64_t tabs = 0;
    uint64_t nuls = 0;
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
      const uint64_t word = LoadWord(data + base + at);
      blanks |= ByteBits(BytesEqual(word, ' ')) << at;
      tabs |= BytesEqual(word, '\t');
      nuls |= ZeroBytes(word);
    }
    if (at < n) {
      // The zero bytes above the tail are neither blanks nor TABs, nor of the line.
      const uint64_t word = LoadTail(data, data + size, n - at);
      blanks |= ByteBits(BytesEqual(word, ' ')) << at;
      tabs |= BytesEqual(word, '\t');
      nuls |= ZeroBytes(word) & ((uint64_t{1} << (8 * (n - at))) - 1);
    }
    holds_nul = holds_nul || nuls != 0;
    if (tabs != 0) {
      holds_nul = std::memchr(data, '\0', size) != nullptr;
      count = 0;
      ForEachField(line, [&](std::string_view field) {
        take(static_cast<size_t>(field.data() - data),
             static_cast<size_t>(field.data() + field.size() - data));
      });
      return count;
    }
    // A field starts at a non-blank after a blank and ends at a blank after a
    // non-blank; inside a block each start is followed by its end, unless the
    // field runs on into the next block.
    const uint64_t blank_before = (blanks << 1) | (before >> 63);
    uint64_t starts = ~blanks & blank_before;
    uint64_t ends = blanks & ~blank_before;
    const bool runs_on = (before >> 63) == 0;
    before = blanks;
    if (runs_on) {              // the field of the block before ends here
      if (ends == 0) continue;  // or runs on past it
      take(open, base + static_cast<size_t>(std::countr_zero(ends)));
      ends &= ends - 1;
    }
    while (starts != 0) {
      const size_t start = base + static_cast<size_t>(std::countr_zero(starts));
      starts &= starts - 1;
      if (ends == 0) {
        open = start;
        break;
      }
      take(start, base + static_cast<size_t>(std::countr_zero(ends)));
      ends &= ends - 1;
    }
  }
  if ((before >> 63) == 0) take(open, size);  // the last byte is no blank
  return count;
}

std::string FieldCountError(size_t expected, size_t got) {
  return "expected " + std::to_string(expected) + " field" + (expected == 1 ? "" : "s") + ", got " +
         std::to_string(got);
}

}  // namespace tallycal::tool
