#include "entry/textz.h"

#include <cstring>

namespace tallycal::frame {

text::ShortText TextFromZ(const char* source, uint16_t max_chars) {
  const int bound = max_chars > text::kMaxTextLength ? text::kMaxTextLength : max_chars;
  // A byte-at-a-time scan: library string scans may read whole words, which
  // could touch bytes past the bound.
  int length = 0;
  while (length < bound && source[length] != '\0') ++length;
  return text::ShortText(bound, std::string_view(source, static_cast<size_t>(length)));
}

void TextToZ(char* dest, const text::ShortText& source) {
  std::memcpy(dest, source.Data(), static_cast<size_t>(source.Length()));
  dest[source.Length()] = '\0';
}

}  // namespace tallycal::frame
