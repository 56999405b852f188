#include "source/source_bounds.h"

#include <algorithm>
#include <string>

namespace tallycal::source {

std::optional<SourceError> CheckSourceBounds(std::string_view text, std::string_view file_name) {
  size_t values = 0;
  return CheckSourceBounds(text, file_name, values);
}

std::optional<SourceError> CheckSourceBounds(std::string_view text, std::string_view file_name,
                                             size_t& values) {
  size_t line = 1, line_start = 0;
  size_t depth = 0;
  size_t dots = 0;  // in the run of key parts that ends at the current byte
  auto error = [&](size_t at, std::string message) {
    return SourceError{std::string(file_name), static_cast<int>(line),
                       static_cast<int>(at - line_start + 1), std::move(message)};
  };
  // Skips a string that starts at `i` (a quote byte) and returns the index past it;
  // a string left open runs to the end of its line (or, multi-line, of the text),
  // where the parser reports it.
  auto skip_string = [&](size_t i) {
    const char quote = text[i];
    const bool basic = quote == '"';
    const bool multi = text.substr(i, 3) == std::string(3, quote);
    size_t j = i + (multi ? 3 : 1);
    while (j < text.size()) {
      const char c = text[j];
      if (basic && c == '\\') {
        j += 2;
        continue;
      }
      if (c == '\n') {
        if (!multi) return j;
        line += 1;
        line_start = j + 1;
      }
      if (c == quote && (!multi || text.substr(j, 3) == std::string(3, quote))) {
        j += multi ? 3 : 1;
        while (multi && j < text.size() && text[j] == quote) ++j;  // up to two more quotes
        return j;
      }
      ++j;
    }
    return j;
  };
  for (size_t start = 0, number = 1; start < text.size(); ++number) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kMaxSourceLineLength) {
      return SourceError{std::string(file_name), static_cast<int>(number),
                         static_cast<int>(kMaxSourceLineLength + 1),
                         "line longer than " + std::to_string(kMaxSourceLineLength) + " bytes"};
    }
    start = end + 1;
  }
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start_line = line;
      i = skip_string(i);
      if (line != start_line) dots = 0;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if ((c == '=' || c == ',' || c == '.' || c == '[' || c == '{') && ++values > kMaxSourceValues) {
      return error(i, "more than " + std::to_string(kMaxSourceValues) +
                          " values in the source and the files it includes");
    }
    if (c == '\n') {
      line += 1;
      line_start = i + 1;
      dots = 0;
    } else if (c == '.') {
      if (++dots >= kMaxKeyParts) {
        return error(i, "a key or table header with more than " + std::to_string(kMaxKeyParts) +
                            " dotted parts");
      }
    } else if (c == '[' || c == '{') {
      dots = 0;
      if (++depth > kMaxNesting) {
        return error(i, "arrays, tables or brackets nested more than " +
                            std::to_string(kMaxNesting) + " deep");
      }
    } else if (c == ']' || c == '}') {
      dots = 0;
      if (depth > 0) --depth;
    } else if (c == '=' || c == ',') {
      dots = 0;
    }
    ++i;
  }
  return std::nullopt;
}

}  // namespace tallycal::source
