// Input quoted back to the user: in error messages and in JSON. Valid UTF-8
// passes through; control bytes and bytes that are not UTF-8 are shown escaped,
// so that nothing the user gave is hidden or cut short.
#ifndef TALLYCAL_TOOLS_QUOTING_H
#define TALLYCAL_TOOLS_QUOTING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tallycal::tool {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `at`, or 0
// when the byte there starts none (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, or a sequence cut short).
size_t Utf8SequenceAt(std::string_view text, size_t at);

// `text` in double quotes for a message: `"` and `\` escaped with a backslash, TAB,
// LF and CR as \t \n \r, every other byte below 0x20, 0x7F and every byte that is
// not part of valid UTF-8 as \xHH.
std::string Quoted(std::string_view text);

// A JSON string of `bytes`: valid UTF-8 passes through; quote and backslash are
// escaped, control bytes (below 0x20, and 0x7F) are written as \u00XX, and each
// byte that is not part of valid UTF-8 as \ufffd (U+FFFD REPLACEMENT CHARACTER).
std::string JsonString(std::string_view bytes);

// JsonString(bytes) appended to `out`, which allocates nothing once `out` has room.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_QUOTING_H
