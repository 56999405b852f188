// Text helpers that only the tests' literal reference models use: the building
// blocks in which the date texts are first described (a substring with clamped
// positions, fixed-width numbers, bounded concatenation). The library reads and
// writes its texts without them, straight on the bytes.
#ifndef TALLYCAL_TESTS_DATES_LITERAL_TEXT_H
#define TALLYCAL_TESTS_DATES_LITERAL_TEXT_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/short_text.h"

namespace tallycal::dates::literal_text {

// `count` bytes of `text` from 1-based `start`: a start below 1 counts as 1, a
// negative count as 0, a start past the end gives the empty text, and the count
// stops at the end. The result has capacity 255.
inline text::ShortText Substring(const text::ShortText& text, int start, int count) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  text::ShortText out;
  if (start > text.Length()) return out;
  const int available = text.Length() - start + 1;
  out.Assign(text.View().substr(static_cast<size_t>(start - 1),
                                static_cast<size_t>(std::min(count, available))));
  return out;
}

// Value in decimal, right-aligned in Width characters with leading zeros ("-005"
// for (-5, 4)); Width asterisks when it does not fit ((123, 2) -> "**").
inline text::ShortText FormatZeroPadded(int16_t value, int16_t width) {
  static constexpr std::string_view kStars = "****************";
  const std::string digits = std::to_string(value);
  text::ShortText t;
  for (int i = static_cast<int>(digits.size()); i < width && i < text::kMaxTextLength; ++i) {
    t.Append(text::kBlank);
  }
  t.Append(digits);
  if (t.Length() > width) {
    return text::ShortText::Of(kStars.substr(0, static_cast<size_t>(std::max<int16_t>(width, 0))));
  }
  if (value >= 0) {
    for (int pos = 1; pos <= width && t.At(pos) == text::kBlank; ++pos) t.Set(pos, '0');
  } else if (t.At(1) != '-') {
    t.Set(1, '-');
    for (int pos = 2; pos <= width && (t.At(pos) == text::kBlank || t.At(pos) == '-'); ++pos) {
      t.Set(pos, '0');
    }
  }
  return t;
}

// Bounded concatenation: never past 255 characters nor past dest's capacity.
inline void AppendText(text::ShortText& dest, const text::ShortText& src) {
  dest.Append(src.View());
}
inline void AppendChar(text::ShortText& dest, char ch) {
  dest.Append(ch);
}

}  // namespace tallycal::dates::literal_text

#endif  // TALLYCAL_TESTS_DATES_LITERAL_TEXT_H
