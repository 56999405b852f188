// ShortText: the library's one text type, a length-counted text of 0 to 255 bytes
// held inline, with positions counted from 1.
//
// Every variable has a declared capacity from 1 to 255. Assigning a longer text
// keeps the first `capacity` bytes and drops the rest without notice; no operation
// reports an overflow, and nothing is ever written past the capacity. Bytes are
// compared as bytes; the only case mapping anywhere is a-z to A-Z.
//
// Copy construction copies the capacity with the text (a copy is a new variable of
// the same declaration); assignment into an existing variable keeps its capacity.
#ifndef TALLYCAL_TEXT_SHORT_TEXT_H
#define TALLYCAL_TEXT_SHORT_TEXT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tallycal::text {

inline constexpr int kMaxTextLength = 255;
inline constexpr char kBlank = ' ';

class ShortText {
 public:
  // An empty text of the given capacity, clamped to 1..255.
  explicit ShortText(int capacity = kMaxTextLength) : capacity_(ClampCapacity(capacity)) {}
  ShortText(int capacity, std::string_view text) : capacity_(ClampCapacity(capacity)) {
    Assign(text);
  }
  // A text of capacity 255 holding (the first 255 bytes of) `text`.
  static ShortText Of(std::string_view text) { return ShortText(kMaxTextLength, text); }

  ShortText(const ShortText& other) : capacity_(other.capacity_), length_(other.length_) {
    std::memcpy(chars_, other.chars_, length_);
  }
  ShortText& operator=(const ShortText& other) {
    Assign(other.View());
    return *this;
  }

  int Capacity() const { return capacity_; }
  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return std::string_view(chars_, length_); }
  const char* Data() const { return chars_; }

  // The byte at 1-based position `pos`, 1 <= pos <= Length().
  char At(int pos) const { return chars_[pos - 1]; }
  void Set(int pos, char c) { chars_[pos - 1] = c; }

  // Keeps the first Capacity() bytes of `text`.
  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min<size_t>(text.size(), capacity_));
    std::memmove(chars_, text.data(), length_);
  }
  // Shortens the text to `length` bytes (never lengthens it).
  void Truncate(int length) {
    if (length < length_) length_ = static_cast<uint8_t>(std::max(length, 0));
  }

  // 1-based position of the leftmost occurrence of `pattern`, or 0 when the
  // pattern is empty, longer than the text, or absent.
  int Search(std::string_view pattern) const {
    if (pattern.empty() || pattern.size() > length_) return 0;
    size_t at = View().find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
  }
  int Search(const ShortText& pattern) const { return Search(pattern.View()); }

  // Removes `count` bytes from `index` on. Does nothing for a count of 0 or less
  // or an index outside the text; stops at the end.
  void Delete(int index, int count) {
    if (count <= 0 || index < 1 || index > length_) return;
    count = std::min(count, length_ - index + 1);
    std::memmove(chars_ + index - 1, chars_ + index - 1 + count, length_ - (index - 1) - count);
    length_ = static_cast<uint8_t>(length_ - count);
  }

  // Places `source` in front of position `index` (at the end when index is one past
  // the last byte), then cuts the result to the capacity from its end. An index
  // below 1 counts as 1, one further past the end as the end.
  void Insert(std::string_view source, int index) {
    index = std::clamp(index, 1, length_ + 1);
    int head = index - 1;
    int moved = std::min<int>(length_ - head,
                              std::max<int>(capacity_ - head - static_cast<int>(source.size()), 0));
    int copied = std::min<int>(static_cast<int>(source.size()), capacity_ - head);
    std::memmove(chars_ + head + copied, chars_ + head, moved);
    std::memmove(chars_ + head, source.data(), copied);
    length_ = static_cast<uint8_t>(head + copied + moved);
  }

  // Concatenation: appends as much of `tail` as keeps the text within the smaller
  // of 255 and its capacity.
  void Append(std::string_view tail) {
    int room = capacity_ - length_;
    int n = std::min<int>(static_cast<int>(tail.size()), room);
    std::memcpy(chars_ + length_, tail.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }
  void Append(char c) {
    if (length_ < capacity_) chars_[length_++] = c;
  }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }

 private:
  static uint8_t ClampCapacity(int capacity) {
    return static_cast<uint8_t>(std::clamp(capacity, 1, kMaxTextLength));
  }

  uint8_t capacity_;
  uint8_t length_ = 0;
  char chars_[kMaxTextLength];
};

// The library's only case conversion: a-z to A-Z, every other byte unchanged.
constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

}  // namespace tallycal::text

#endif  // TALLYCAL_TEXT_SHORT_TEXT_H
