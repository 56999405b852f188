// Small routines that tidy one ShortText in place; NormaliseFileName strings them
// together for the calendar file name. None allocates, none reports anything.
// A blank is 0x20 alone: TAB is not a blank except for NormaliseFileName.
#ifndef TALLYCAL_TEXT_NORMALISE_H
#define TALLYCAL_TEXT_NORMALISE_H

#include "text/short_text.h"

namespace tallycal::text {

// What ReplaceFirst leaves in a full text that it refuses to grow.
inline constexpr std::string_view kProgrammerErrorMarker = "***programmer error***";

void TrimLeft(ShortText& text);
void TrimRight(ShortText& text);
void UpperText(ShortText& text);

// Replaces the leftmost occurrence of `pattern` in `text` by `replacement` and
// returns true. Returns false, text unchanged, when the pattern is empty or absent.
// Refusal: when `text` is full (255 bytes) and `replacement` begins with `pattern`
// (a loop on that pair could only grow the text), the text becomes the marker and
// the result is false. A replacement that would push bytes past 255 loses them.
bool ReplaceFirst(ShortText replacement, ShortText pattern, ShortText& text);

// Every run of blanks becomes one blank (in passes over runs of 33, 8, 4 and 2, so
// a long run costs few searches).
void CollapseSpaces(ShortText& text);

// TABs to blanks, trailing then leading blanks trimmed, runs collapsed, a-z
// upper-cased.
void NormaliseFileName(ShortText& text);

// NormaliseFileName without the upper-casing: the same blanks, the host's letter
// case. UpperText of it equals NormaliseFileName of the same input.
void NormaliseFileNameKeepCase(ShortText& text);

}  // namespace tallycal::text

#endif  // TALLYCAL_TEXT_NORMALISE_H
