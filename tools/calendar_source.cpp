// The TOML calendar source reader. toml++ is used without exceptions: a parse
// failure comes back as a value carrying its place in the text.
#define TOML_EXCEPTIONS 0
// toml++ 3.3 enters its key parser on a table header that it has not checked
// ("[#]", "[[[1]]]", "[[="); the parser's own check then reports the error, but
// the precondition before that check is an assert that aborts without NDEBUG and
// an optimiser assumption (undefined behaviour) with it under clang. With
// TOML_ASSERT set and NDEBUG unset while the header is read, every such
// precondition does nothing, as an NDEBUG build with g++ does.
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "calendar/image.h"
#include "calendar_tool.h"
#include "dates/sql_date.h"
#include "source_bounds.h"

namespace tallycal::tool {

namespace {

// The position of a name is the index of its flag in work_day and in a rule set's weekend: Sunday
// is 0 and Saturday 6.
constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Folds ASCII letters alone and does not depend on the locale, so "MON" and "mon" both match
// "Mon".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// toml++ 3.3 reaches an "unreachable" point (undefined behaviour) when its
// whitespace test meets a code point of U+00A1..U+0499, U+2CEE..U+30E7 (not
// U+3000) or U+FBD6..U+FEFE, as after "a = 1 é". Such a code point is TOML only in
// a comment or a string, where this reader accepts no non-ASCII anyway, so each
// (in valid UTF-8) becomes U+FFFD, of the same kind, before parsing: the result
// and every place (counted in code points) stay the same; an error message shows
// U+FFFD for it.
bool ReachesUnreachable(uint32_t c) {
  if (c <= 0xA0 || c >= 0xFEFF || c == 0x3000) return false;
  // Each block spans 0x3FA code points counted from U+00A0. For é, U+00E9, the offset is 0x49 and
  // the block 0. Block 11 runs from U+2C5E to U+3057, which takes in U+3000, and block 63 starts
  // at U+FB26; the test above exempts U+3000 and cuts block 63 off at U+FEFE.
  const uint32_t block = (c - 0xA0) / 0x3FA;  // toml++'s lookup blocks
  return block == 0 || block == 11 || block == 63;
}

// Copies the text byte by byte except for the whole two- and three-byte sequences that
// ReachesUnreachable picks. A four-byte sequence lies above that range, so its bytes pass through
// one at a time. The result can be longer than the input, as a two-byte é becomes the three bytes
// of U+FFFD.
std::string ReplaceUnreachableCodePoints(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 1;
    // The mask keeps the payload bits of the lead byte, and each following byte adds six more. For
    // C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t c = lead & (n == 2 ? 0x1Fu : 0x0Fu);
    // A sequence cut off by the end of the text is not whole. Its bytes are copied as they are,
    // which leaves the error to the parser.
    bool whole = n > 1 && i + n <= text.size();
    for (size_t k = 1; whole && k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3Fu);
    }
    // Only the shortest form is a code point; toml++ refuses any other.
    if (whole && c >= (n == 2 ? 0x80u : 0x800u) && ReachesUnreachable(c)) {
      out += "\xEF\xBF\xBD";
      i += n;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view file_name) : file_(file_name) {}

  void Error(const toml::source_region& where, std::string message) {
    result_.errors.push_back({file_, static_cast<int>(where.begin.line),
                              static_cast<int>(where.begin.column), std::move(message)});
  }

  SourceResult Read(std::string_view text) {
    const std::string safe = ReplaceUnreachableCodePoints(text);
    toml::parse_result parsed = toml::parse(safe, file_);
    if (!parsed) {
      Error(parsed.error().source(), std::string(parsed.error().description()));
      return std::move(result_);
    }
    const toml::table& root = parsed.table();
    for (auto&& [key, node] : root) {
      if (key.str() != "calendar")
        Error(node.source(),
              "unknown key \"" + std::string(key.str()) + "\" (expected [[calendar]] tables)");
    }
    const toml::node* list = root.get("calendar");
    if (list == nullptr) {
      result_.errors.push_back({file_, 0, 0, "no [[calendar]] table"});
      return std::move(result_);
    }
    const toml::array* tables = list->as_array();
    if (tables == nullptr || !tables->is_array_of_tables()) {
      Error(list->source(), "\"calendar\" must be an array of tables ([[calendar]])");
      return std::move(result_);
    }
    if (tables->size() > calendar::kEntryCount) {
      Error((*tables)[calendar::kEntryCount].source(),
            "more than 8 calendars (a file holds at most 8)");
    }
    std::set<std::string> codes;
    size_t holidays = 0;
    for (const toml::node& element : *tables) {
      SourceCalendar cal = ReadCalendar(*element.as_table(), codes);
      holidays += cal.holidays.size();
      result_.calendars.push_back(std::move(cal));
    }
    const size_t size = calendar::kHeaderSize + 4 * holidays;
    if (size > calendar::kMaxFileSize) {
      result_.errors.push_back({file_, 0, 0,
                                "the file would be " + std::to_string(size) + " bytes (" +
                                    std::to_string(holidays) +
                                    " holidays), more than 65535 (at most 16339 holidays)"});
    }
    return std::move(result_);
  }

 private:
  SourceCalendar ReadCalendar(const toml::table& table, std::set<std::string>& codes) {
    SourceCalendar cal;
    for (auto&& [key, node] : table) {
      const std::string_view k = key.str();
      if (k != "code" && k != "workdays" && k != "holidays") {
        Error(node.source(), "unknown key \"" + std::string(k) +
                                 "\" in a calendar (expected code, workdays, holidays)");
      }
    }
    ReadCode(table, codes, cal);
    ReadWorkdays(table, cal);
    ReadHolidays(table, cal);
    return cal;
  }

  // Each error path leaves cal.code empty. Join passes over drafts with an empty code, so a
  // calendar with a bad or repeated code cannot be joined by mistake.
  void ReadCode(const toml::table& table, std::set<std::string>& codes, SourceCalendar& cal) {
    const toml::node* node = table.get("code");
    if (node == nullptr) {
      Error(table.source(), "calendar has no \"code\"");
      return;
    }
    const toml::value<std::string>* text = node->as_string();
    if (text == nullptr) {
      Error(node->source(), "\"code\" must be a string");
      return;
    }
    std::string code = text->get();
    if (code.empty() || code.size() > static_cast<size_t>(calendar::kCodeLength)) {
      Error(node->source(), "code \"" + code + "\" must be 1 to 8 characters long");
      return;
    }
    for (char& c : code) {
      const auto b = static_cast<unsigned char>(c);
      if (b <= 0x20 || b >= 0x7F) {
        Error(node->source(),
              "code \"" + code + "\" may hold only printable ASCII characters without blanks");
        return;
      }
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);  // as the lookup does
    }
    // The code is already in upper case, so "us" and "US" count as the same. The first calendar
    // keeps the code.
    if (!codes.insert(code).second) {
      Error(node->source(), "duplicate code \"" + code + "\"");
      return;
    }
    cal.code = code;
  }

  void ReadWorkdays(const toml::table& table, SourceCalendar& cal) {
    const toml::node* node = table.get("workdays");
    if (node == nullptr) {
      Error(table.source(), "calendar has no \"workdays\"");
      return;
    }
    const toml::array* days = node->as_array();
    if (days == nullptr) {
      Error(node->source(), "\"workdays\" must be an array of weekday names");
      return;
    }
    for (const toml::node& day : *days) {
      const toml::value<std::string>* name = day.as_string();
      int found = -1;
      for (int d = 0; name != nullptr && d < 7; ++d) {
        if (EqualsIgnoringCase(name->get(), kWeekdayNames[d])) found = d;
      }
      if (found < 0) {
        Error(day.source(),
              "a workday must be one of \"Sun\" \"Mon\" \"Tue\" \"Wed\" \"Thu\" "
              "\"Fri\" \"Sat\"");
      } else if (cal.work_day[found]) {
        Error(day.source(), std::string("workday \"") + kWeekdayNames[found] + "\" listed twice");
      } else {
        cal.work_day[found] = true;
      }
    }
    if (std::none_of(cal.work_day.begin(), cal.work_day.end(), [](bool b) { return b; })) {
      Error(node->source(), "no working weekday");
    }
  }

  void ReadHolidays(const toml::table& table, SourceCalendar& cal) {
    const toml::node* node = table.get("holidays");
    if (node == nullptr) return;  // none
    const toml::array* list = node->as_array();
    if (list == nullptr) {
      Error(node->source(), "\"holidays\" must be an array of dates");
      return;
    }
    for (const toml::node& h : *list) {
      std::string text;
      if (const toml::value<toml::date>* d = h.as_date()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d->get().year, d->get().month,
                      d->get().day);
        text = buffer;
      } else if (const toml::value<std::string>* s = h.as_string()) {
        text = s->get();
      } else {
        Error(h.source(), "a holiday must be a date (2024-12-25) or a quoted \"YYYY-MM-DD\"");
        continue;
      }
      dates::DayUnits units = 0;
      if (!IsSqlShape(text) || !dates::ParseSqlDate(text::ShortText::Of(text), units)) {
        Error(h.source(), "holiday \"" + text + "\" is not a date from 1900-01-01 to 9999-12-31");
        continue;
      }
      cal.holidays.push_back(units);
    }
    std::sort(cal.holidays.begin(), cal.holidays.end());
    cal.holidays.erase(std::unique(cal.holidays.begin(), cal.holidays.end()), cal.holidays.end());
  }

  // Exactly "DDDD-DD-DD": the library's reader skips the separators and anything
  // after position 10, which a source should not rely on.
  static bool IsSqlShape(std::string_view t) {
    if (t.size() != 10) return false;
    for (size_t i = 0; i < t.size(); ++i) {
      // Positions 4 and 7 hold the separators of "2024-12-25", and the other eight must be digits.
      // Whether the digits form a real date is left to the parser.
      if (i == 4 || i == 7) {
        if (t[i] != '-') return false;
      } else if (t[i] < '0' || t[i] > '9') {
        return false;
      }
    }
    return true;
  }

  std::string file_;
  SourceResult result_;
};

}  // namespace

std::string FormatError(const SourceError& error) {
  // A place without a line gives "a.toml: message", and one with it "a.toml:3:1: message".
  if (error.line <= 0) return error.file + ": " + error.message;
  return error.file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

SourceResult ReadCalendarSource(std::string_view text, std::string_view file_name) {
  if (std::optional<SourceError> e = CheckSourceBounds(text, file_name)) return {{}, {*e}};
  return Reader(file_name).Read(text);
}

}  // namespace tallycal::tool
