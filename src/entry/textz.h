// The two ways in which text crosses between a host and the library. Date texts
// are read in place by the date readers (dates/sql_date.h, dates/art_date.h) with
// the same bound and the same bytes as TextFromZ would take in.
#ifndef TALLYCAL_ENTRY_TEXTZ_H
#define TALLYCAL_ENTRY_TEXTZ_H

#include <cstdint>

#include "text/short_text.h"

namespace tallycal::frame {

// Bounds of the texts that come in: every date text, and the calendar file name.
inline constexpr uint16_t kDateTextBound = 31;
inline constexpr uint16_t kFileNameBound = 255;

// Copies bytes of `source` up to, not including, its first zero byte or
// `max_chars` bytes (at most 255), whichever comes first. `source` is never read
// past that point, so it needs no zero byte within the bound. The result has
// capacity `max_chars`.
text::ShortText TextFromZ(const char* source, uint16_t max_chars);

// Writes the text's bytes and one zero byte to `dest`; the caller provides room.
void TextToZ(char* dest, const text::ShortText& source);

}  // namespace tallycal::frame

#endif  // TALLYCAL_ENTRY_TEXTZ_H
