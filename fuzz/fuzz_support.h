// Helpers shared by the fuzz targets: a check that stops the run with a message
// (libFuzzer then saves the input), and exact-size copies of the input so that
// AddressSanitizer sees any read past the bytes that a caller owns.
#ifndef TALLYCAL_FUZZ_FUZZ_SUPPORT_H
#define TALLYCAL_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace tallycal::fuzz {

// A host's text argument made from fuzz bytes: exactly `size` bytes when they hold
// a zero byte or at least `bound` bytes (the reader must stop by itself), else the
// bytes and one zero byte. Heap-allocated at exactly that size.
inline std::unique_ptr<char[]> HostText(const uint8_t* data, size_t size, size_t bound) {
  const bool stops = size >= bound || std::memchr(data, 0, size) != nullptr;
  const size_t bytes = stops ? size : size + 1;
  std::unique_ptr<char[]> text(new char[bytes]);
  if (size > 0) std::memcpy(text.get(), data, size);
  if (!stops) text[size] = '\0';
  return text;
}

// Little-endian reader over the fuzz bytes; reads past the end give 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - at_; }
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return uint32_t{U16()} | uint32_t{U16()} << 16; }
  // The next `n` bytes (fewer at the end).
  std::string_view Take(size_t n) {
    n = n < Remaining() ? n : Remaining();
    std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace tallycal::fuzz

#endif  // TALLYCAL_FUZZ_FUZZ_SUPPORT_H
