// The request table, field splitting and JSON, in-process.
#include "requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"
#include "writers.h"

namespace tallycal::tool {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitFields, TabsKeepFieldsExactlyBlanksSeparateOtherwise) {
  const struct {
    std::string line;
    Fields fields;
  } kCases[] = {
      {"2024-12-20 5", {"2024-12-20", "5"}},
      {"   2024-12-20    5  ", {"2024-12-20", "5"}},
      {"", {}},
      {"    ", {}},
      {"one", {"one"}},
      // A TAB anywhere switches to TAB separation: blanks stay in the fields.
      {" 5-Jan-91\t", {" 5-Jan-91"}},
      {" a \t b ", {" a ", " b "}},
      {"a\t\tb", {"a", "", "b"}},
      {"a\tb\t", {"a", "b"}},  // a final TAB ends the last field
      {"a\t\t", {"a", ""}},
      {"\t", {""}},
      {"\ta", {"", "a"}},
      {"1 2\t3", {"1 2", "3"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    EXPECT_EQ(SplitFields(c.line), c.fields);
  }
}

TEST(JsonString, PassesUtf8EscapesControlBytesReplacesInvalidBytes) {
  const struct {
    std::string bytes;
    std::string json;
  } kCases[] = {
      {"", R"("")"},
      {"2024-12-20", R"("2024-12-20")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"x\x01\t\n\x1f", R"("x\u0001\u0009\u000a\u001f")"},
      {" ~\x7f", R"(" ~\u007f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      // Not UTF-8: a Latin-1 byte, a stray continuation, an overlong form, a
      // surrogate, past U+10FFFF, a sequence cut short. One U+FFFD per byte.
      {"caf\xe9", R"("caf\ufffd")"},
      {"\x80x", R"("\ufffdx")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.bytes), c.json);
  }
}

TEST(JsonLine, NamesFieldsWhenTheirNumberIsRightAndListsThemOtherwise) {
  const RequestResult number{.result = "5", .is_number = true};
  const RequestResult text{.result = " 5-Feb-24"};
  const RequestResult failed{.error = "COUNT \"x\" is not a whole number", .exit_code = 2};
  const RequestResult wrong_count{.error = FieldCountError(2, 1)};

  const OperationDescription& dif = DescriptionOf(Operation::kDif);
  const OperationDescription& add = DescriptionOf(Operation::kAdd);
  const OperationDescription& to_art = DescriptionOf(Operation::kToArt);
  EXPECT_EQ(JsonLine(1, dif, {"2024-12-20", "2024-12-31"}, number),
            R"({"line":1,"from":"2024-12-20","to":"2024-12-31","result":5})");
  EXPECT_EQ(JsonLine(7, to_art, {"12559"}, text),
            R"({"line":7,"value":"12559","result":" 5-Feb-24"})");
  EXPECT_EQ(
      JsonLine(3, add, {"2024-12-20", "x"}, failed),
      R"({"line":3,"date":"2024-12-20","count":"x","error":"COUNT \"x\" is not a whole number"})");
  EXPECT_EQ(JsonLine(2, add, {"x\"y"}, wrong_count),
            R"({"line":2,"fields":["x\"y"],"error":"expected 2 fields, got 1"})");
  EXPECT_EQ(JsonLine(4, add, {}, wrong_count),
            R"({"line":4,"fields":[],"error":"expected 2 fields, got 1"})");
}

TEST(Quoted, ShowsEveryByteOfTheInput) {
  EXPECT_EQ(Quoted("2024-12-20"), R"("2024-12-20")");
  EXPECT_EQ(Quoted(std::string("a\0b\x01\t\n\r\x7f", 8)), R"("a\x00b\x01\t\n\r\x7F")");
  EXPECT_EQ(Quoted("say \"hi\" \\"), R"("say \"hi\" \\")");
  EXPECT_EQ(Quoted("caf\xc3\xa9 caf\xe9"), "\"caf\xc3\xa9 caf\\xE9\"");
}

// Fields past those a request takes are counted, not kept.
TEST(SplitFields, KeepsAtMostTheFieldsAsked) {
  size_t count = 0;
  EXPECT_EQ(SplitFields("a b c d e", 3, count), (Fields{"a", "b", "c"}));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(SplitFields("a\tb\tc\t", 1, count), (Fields{"a"}));
  EXPECT_EQ(count, 3u);
}

// The views split as SplitFields does, and a NUL byte is seen wherever it is:
// every line of up to 9 bytes of 'a', blank, TAB and NUL, and longer lines whose
// fields and blanks cross the 8- and 64-byte steps of the view splitter; a span
// shorter than the line's fields keeps the first ones and counts them all.
TEST(SplitFields, ViewsAgreeWithTheCopies) {
  auto check = [](const std::string& line) {
    size_t count = 0;
    const Fields copies = SplitFields(line, 3, count);
    std::string_view views[3];
    bool holds_nul = false;
    const size_t got = SplitFieldViews(line, views, holds_nul);
    ASSERT_EQ(got, count) << Quoted(line);
    ASSERT_EQ(holds_nul, line.find('\0') != std::string::npos) << Quoted(line);
    for (size_t i = 0; i < copies.size(); ++i) {
      ASSERT_EQ(views[i], copies[i]) << Quoted(line) << " field " << i;
      ASSERT_GE(views[i].data(), line.data());  // a view into the line itself
      ASSERT_LE(views[i].data() + views[i].size(), line.data() + line.size());
    }
  };
  const char kBytes[] = {'a', ' ', '\t', '\0'};
  std::string line;
  for (size_t length = 0; length <= 9; ++length) {
    size_t lines = 1;
    for (size_t i = 0; i < length; ++i) lines *= 4;
    line.resize(length);
    for (size_t n = 0; n < lines; ++n) {
      for (size_t i = 0, rest = n; i < length; ++i, rest /= 4) line[i] = kBytes[rest % 4];
      check(line);
    }
  }
  uint32_t seed = 15;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (int n = 0; n < 20000; ++n) {
    line.clear();
    const uint32_t runs = 1 + next(12);
    for (uint32_t r = 0; r < runs; ++r) line.append(1 + next(70), r % 2 == 0 ? 'x' : ' ');
    if (next(8) == 0) line[next(static_cast<uint32_t>(line.size()))] = '\t';
    if (next(8) == 0) line[next(static_cast<uint32_t>(line.size()))] = '\0';
    check(line);
  }
}

TEST(FieldCountError, SingularForOneField) {
  EXPECT_EQ(FieldCountError(1, 0), "expected 1 field, got 0");
  EXPECT_EQ(FieldCountError(2, 3), "expected 2 fields, got 3");
}

TEST(OperationTable, IndexedByOperationWithTheCommandNames) {
  const std::vector<std::string> names = {"dif",    "add",        "sub",  "to-units", "to-sql",
                                          "to-art", "is-workday", "roll", "list",     "nth"};
  ASSERT_EQ(AllOperations().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const OperationDescription& described = AllOperations()[i];
    EXPECT_EQ(&DescriptionOf(described.operation), &described);
    EXPECT_EQ(described.name, names[i]);
    EXPECT_EQ(described.needs_calendar, i < 3 || i >= 6) << described.name;
  }
}

// The conversions answer through the exports. A bad number, a text that no
// parser takes or a day outside 1900-01-01..9999-12-31 is an input error (2);
// --raw hands any 32-bit day number to the library.
TEST(AnswerRequest, ConversionsAndTheirRefusals) {
  const struct {
    Operation operation;
    std::string field;
    bool raw;
    std::string result;  // empty: an error with `exit_code`
    bool is_number;
    int exit_code;
  } kCases[] = {
      {Operation::kToUnits, "2024-02-05", false, "12559", true, 0},
      {Operation::kToUnits, " 5-Jan-91", false, "475", true, 0},
      {Operation::kToUnits, "2024-02-30", false, "", false, 2},
      {Operation::kToSql, "+12924", false, "2025-02-04", false, 0},
      {Operation::kToSql, "-32766", false, "1900-01-01", false, 0},
      {Operation::kToSql, "2925757", false, "9999-12-31", false, 0},
      {Operation::kToSql, "-32767", false, "", false, 2},
      {Operation::kToSql, "2925758", false, "", false, 2},
      {Operation::kToSql, "2925758", true, "****-01-01", false, 0},
      {Operation::kToSql, "2147483647", true, "****-12-31", false, 0},
      {Operation::kToSql, "2147483648", true, "", false, 2},
      {Operation::kToSql, "2024-02-05", false, "", false, 2},
      {Operation::kToArt, "-2147483648", true, " 0--00", false, 0},
      {Operation::kToArt, "-40000", false, "", false, 2},
      {Operation::kToArt, "2024-02-05", false, " 5-Feb-24", false, 0},
      {Operation::kToArt, "15-Jan-91", false, "15-Jan-91", false, 0},
      {Operation::kToArt, "x", false, "", false, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(DescriptionOf(c.operation).name) + " \"" + c.field + "\"" +
                 (c.raw ? " --raw" : ""));
    const RequestResult r =
        AnswerRequest(c.operation, {c.field}, CalendarChoice{}, RequestFlags{.raw = c.raw});
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error.empty(), !c.result.empty()) << r.error;
    EXPECT_EQ(r.is_number, c.is_number);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

}  // namespace
}  // namespace tallycal::tool
