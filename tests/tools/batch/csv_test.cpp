// The CSV reader and field quoting, in-process.
#include "csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tallycal::tool {
namespace {

// A record as one readable line: "mark " for a byte-order mark before it, kind,
// line, values joined by '|', its end (as "LF", "CRLF" or "-"), and the error if any.
std::string Describe(const CsvRecord& r) {
  std::string out = r.mark.empty() ? "" : "mark ";
  out += r.kind == CsvRecord::Kind::kBlank     ? "blank"
         : r.kind == CsvRecord::Kind::kComment ? "comment " + r.text
                                               : "";
  for (size_t i = 0; i < r.fields.size(); ++i) out += (i ? "|" : "") + r.fields[i].value;
  out += " @" + std::to_string(r.line) + (r.end == "\n" ? " LF" : r.end == "\r\n" ? " CRLF" : " -");
  if (!r.error.empty()) out += " !" + r.error;
  return out;
}

std::vector<std::string> ReadAll(const std::string& input, size_t max_record = 100,
                                 std::string* written = nullptr) {
  std::istringstream in(input);
  CsvReader reader(in, ',', '#', max_record);
  CsvRecord r;
  std::vector<std::string> records;
  while (reader.Next(r)) {
    records.push_back(Describe(r));
    if (written) *written += CsvRaw(r, ',') + r.end;
  }
  return records;
}

TEST(CsvReader, RecordsFieldsAndLineEnds) {
  const struct {
    std::string input;
    std::vector<std::string> records;
  } kCases[] = {
      {"", {}},
      {"a,b\n", {"a|b @1 LF"}},
      {"a,b", {"a|b @1 -"}},
      {"a,,\r\n,", {"a|| @1 CRLF", "| @2 -"}},
      {"\"a,b\",\"say \"\"hi\"\"\"\n", {"a,b|say \"hi\" @1 LF"}},
      {"\"two\nlines\",x\ny\n", {"two\nlines|x @1 LF", "y @3 LF"}},
      {"\"\"\n", {" @1 LF"}},
      {"\n\r\n#c,d\r\nx\n", {"blank @1 LF", "blank @2 CRLF", "comment #c,d @3 CRLF", "x @4 LF"}},
      // A lone CR is data, inside a field or at its start; a CR before LF ends it.
      {"a\rb\n\rc\n", {"a\rb @1 LF", "\rc @2 LF"}},
      {"\"in\r\n\"\r\n", {"in\r\n @1 CRLF"}},
      // A quote inside an unquoted field is data; a comment byte later in a line too.
      {"a\"b,c#d\n", {"a\"b|c#d @1 LF"}},
      {" \"a\" \n", {" \"a\"  @1 LF"}},
      // Malformed records keep their bytes and say why.
      {"\"a\"b,c\n", {"ab|c @1 LF !text after the closing quote of a field"}},
      {"x,\"open\nmore",
       {"x|open\nmore @1 - !a quoted field is not closed before the end of the "
        "input"}},
      {std::string(101, 'z') + "\nok\n", {" @1 LF !record longer than 100 bytes", "ok @2 LF"}},
      // A UTF-8 byte-order mark at the start is in no field, whatever the first
      // record is; a second one, or one later, is data, and so is a start that is
      // only like one.
      {"\xEF\xBB\xBF"
       "day,n\n",
       {"mark day|n @1 LF"}},
      {"\xEF\xBB\xBF"
       "\"a,b\",c\r\n",
       {"mark a,b|c @1 CRLF"}},
      {"\xEF\xBB\xBF"
       "#c\nx\n",
       {"mark comment #c @1 LF", "x @2 LF"}},
      {"\xEF\xBB\xBF"
       "\n",
       {"mark blank @1 LF"}},
      {"\xEF\xBB\xBF", {"mark blank @1 -"}},
      {"\xEF\xBB\xBF"
       "\xEF\xBB\xBF"
       "a\n",
       {"mark \xEF\xBB\xBF"
        "a @1 LF"}},
      {"a\n\xEF\xBB\xBF"
       "b\n",
       {"a @1 LF",
        "\xEF\xBB\xBF"
        "b @2 LF"}},
      {"\xEF\xBB"
       "x,y\n",
       {"\xEF\xBB"
        "x|y @1 LF"}},
      {"\xEF"
       "\n",
       {"\xEF @1 LF"}},
      {"\xEF\xBB", {"\xEF\xBB @1 -"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    std::string written;
    EXPECT_EQ(ReadAll(c.input, 100, &written), c.records);
    if (c.input.size() <= 100) {
      EXPECT_EQ(written, c.input);  // every byte kept
    }
  }
}

TEST(CsvQuote, QuotesOnlyWhatNeedsIt) {
  const struct {
    std::string value, field;
  } kCases[] = {
      {"2024-12-20", "2024-12-20"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {" pad", "\" pad\""},
      {"semi;", "semi;"},
      {"\xEF\xBB\xBF"
       "x",
       "\"\xEF\xBB\xBF"
       "x\""},
      {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CsvQuote(c.value, ','), c.field) << c.value;
    if (c.value.empty()) continue;  // alone on a line, an empty field is a blank line
    std::istringstream in(c.field + "\n");
    CsvReader reader(in, ',', 0, 100);
    CsvRecord r;
    ASSERT_TRUE(reader.Next(r));
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].value, c.value);
  }
}

}  // namespace
}  // namespace tallycal::tool
