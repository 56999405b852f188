// The text utilities behind the calendar file name.
//
// The whole input (first 255 bytes) goes through NormaliseFileName: no blank at
// either end, no two blanks together, no TAB, no a-z, never longer than the input;
// the case-keeping form upper-cased is the same text.
//
// Then one ReplaceFirst call: the input split at its first two line feeds into
// replacement, pattern and text (a missing part is empty). A text part that starts
// with '*' is first repeated up to 255 bytes, so full texts are common. The call
// changes at most the leftmost occurrence (checked against a model), and leaves the
// refusal marker only in a text that was full.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/normalise.h"
#include "text/short_text.h"

namespace {

namespace text = tallycal::text;
using text::ShortText;

void CheckNormalise(std::string_view input) {
  ShortText name = ShortText::Of(input);
  const int before = name.Length();
  text::NormaliseFileName(name);
  const std::string_view out = name.View();
  FUZZ_CHECK(out.size() <= static_cast<size_t>(before));
  if (!out.empty()) FUZZ_CHECK(out.front() != ' ' && out.back() != ' ');
  FUZZ_CHECK(out.find("  ") == std::string_view::npos);
  for (char c : out) FUZZ_CHECK(c != '\t' && !(c >= 'a' && c <= 'z'));

  ShortText kept = ShortText::Of(input);
  text::NormaliseFileNameKeepCase(kept);
  FUZZ_CHECK(kept.Length() == name.Length());
  text::UpperText(kept);
  FUZZ_CHECK(kept == name);
}

void CheckReplaceFirst(std::string_view input) {
  const size_t first = input.find('\n');
  const std::string_view replacement = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? "" : input.substr(first + 1);
  const size_t second = rest.find('\n');
  const std::string_view pattern = rest.substr(0, second);
  std::string subject(second == std::string_view::npos ? "" : rest.substr(second + 1));
  if (!subject.empty() && subject[0] == '*') {
    const std::string unit = subject.size() > 1 ? subject.substr(1) : std::string(" ");
    subject.clear();
    while (subject.size() < 255) subject += unit;
  }

  ShortText t = ShortText::Of(subject);
  const std::string original(t.View());
  const ShortText pattern_text = ShortText::Of(pattern);
  const ShortText replacement_text = ShortText::Of(replacement);
  const bool replaced = text::ReplaceFirst(replacement_text, pattern_text, t);
  const std::string_view pat = pattern_text.View();
  const std::string_view repl = replacement_text.View();
  const size_t at = pat.empty() ? std::string::npos : original.find(pat);

  const bool refusal = original.size() == 255 && repl.substr(0, pat.size()) == pat;
  if (replaced) {
    FUZZ_CHECK(at != std::string::npos && !refusal);
    std::string expected = original.substr(0, at);
    expected += repl;
    expected += original.substr(at + pat.size());
    if (expected.size() > 255) expected.resize(255);
    FUZZ_CHECK(t.View() == expected);
    return;
  }
  if (t.View() == original) return;
  // The one refusal that changes the text.
  FUZZ_CHECK(refusal && at != std::string::npos);
  FUZZ_CHECK(t.View() == text::kProgrammerErrorMarker);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckNormalise(input);
  CheckReplaceFirst(input);
  return 0;
}
