// toml++ with the settings every file of the source reader shares (read.cpp,
// read_hours.cpp): one set of settings keeps the header's inline code the same in
// each. toml++ is used without exceptions: a parse failure comes back as a value
// carrying its place in the text.
//
// toml++ 3.3 enters its key parser on a table header that it has not checked
// ("[#]", "[[[1]]]", "[[="); the parser's own check then reports the error, but
// the precondition before that check is an assert that aborts without NDEBUG and
// an optimiser assumption (undefined behaviour) with it under clang. With
// TOML_ASSERT set and NDEBUG unset while the header is read, every such
// precondition does nothing, as an NDEBUG build with g++ does.
#ifndef TALLYCAL_SOURCE_TOML_H
#define TALLYCAL_SOURCE_TOML_H

#define TOML_EXCEPTIONS 0
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#endif  // TALLYCAL_SOURCE_TOML_H
