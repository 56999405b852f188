/*
 * Edits the caller's ShortText in place through its 1-based positions. The tab and blank-run
 * passes repeat ReplaceFirst until it returns false, so they end only because each replacement
 * leaves fewer tabs or a shorter text. Trimming and upper-casing scan the bytes directly.
 */
#include "text/normalise.h"

namespace tallycal::text {

void TrimLeft(ShortText& text) {
  int first = 1;
  while (first <= text.Length() && text.At(first) == kBlank) ++first;
  if (first > text.Length()) {
    text.Truncate(0);
  } else if (first > 1) {
    text.Delete(1, first - 1);
  }
}

void TrimRight(ShortText& text) {
  int last = text.Length();
  while (last >= 1 && text.At(last) == kBlank) --last;
  text.Truncate(last);
}

void UpperText(ShortText& text) {
  for (int pos = 1; pos <= text.Length(); ++pos) text.Set(pos, UpperAscii(text.At(pos)));
}

bool ReplaceFirst(ShortText replacement, ShortText pattern, ShortText& text) {
  // Local copies of capacity 255, whatever the arguments were declared with.
  const ShortText repl = ShortText::Of(replacement.View());
  const ShortText pat = ShortText::Of(pattern.View());
  const int at = text.Search(pat);
  if (at == 0) return false;
  // A length of 255 implies a capacity of 255, so a variable declared shorter never takes this
  // branch, even when full.
  if (text.Length() == kMaxTextLength && repl.Search(pat) == 1) {
    text.Assign(kProgrammerErrorMarker);
    return false;
  }
  text.Delete(at, pat.Length());
  ShortText grown = ShortText::Of(text.View());  // the insert is cut at 255
  grown.Insert(repl.View(), at);
  text.Assign(grown.View());
  return true;
}

void CollapseSpaces(ShortText& text) {
  static const ShortText kOneBlank = ShortText::Of(" ");
  static constexpr std::string_view kBlanks = "                                 ";
  static_assert(kBlanks.size() == 33);
  // Ten blanks become three in the 8 pass, then two, then one in the 2 pass, which must come last
  // to catch what the longer patterns leave.
  for (int run : {33, 8, 4, 2}) {
    const ShortText pattern = ShortText::Of(kBlanks.substr(0, run));
    while (ReplaceFirst(kOneBlank, pattern, text)) {
    }
  }
}

void NormaliseFileNameKeepCase(ShortText& text) {
  static const ShortText kOneBlank = ShortText::Of(" ");
  static const ShortText kTab = ShortText::Of("\t");
  while (ReplaceFirst(kOneBlank, kTab, text)) {
  }
  // Tabs are already blanks here, so those at either end are trimmed too.
  TrimRight(text);
  TrimLeft(text);
  CollapseSpaces(text);
}

void NormaliseFileName(ShortText& text) {
  NormaliseFileNameKeepCase(text);
  UpperText(text);
}

}  // namespace tallycal::text
