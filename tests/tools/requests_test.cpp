// The request table, field splitting and JSON, in-process.
#include "requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallycal::tool {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitFields, TabsKeepFieldsExactlyBlanksSeparateOtherwise) {
  // Without a TAB, runs of blanks separate and those at the ends vanish. With one, every TAB ends
  // a field, so empty fields count: "a\t\tb" has three. A single TAB is one empty field, not two.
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

TEST(JsonString, EscapesQuotesBackslashesAndBytesOutsidePrintableAscii) {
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
      {"\xc3\xa9", R"("\u00c3\u00a9")"},  // bytes read as Latin-1
      {std::string("a\0b", 3), R"("a\u0000b")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.bytes), c.json);
  }
}

TEST(JsonLine, NamesFieldsWhenTheirNumberIsRightAndListsThemOtherwise) {
  // is_number decides whether the result is written bare, as 5, or quoted, as " 5-Feb-24" with its
  // leading blank kept.
  const RequestResult number{.result = "5", .is_number = true};
  const RequestResult text{.result = " 5-Feb-24"};
  const RequestResult failed{.error = "COUNT \"x\" is not a whole number", .exit_code = 2};
  const RequestResult wrong_count{.error = FieldCountError(2, 1)};

  const OperationSpec& dif = SpecOf(Operation::kDif);
  const OperationSpec& add = SpecOf(Operation::kAdd);
  const OperationSpec& to_art = SpecOf(Operation::kToArt);
  EXPECT_EQ(JsonLine(1, dif, {"2024-12-20", "2024-12-31"}, number),
            R"({"line":1,"from":"2024-12-20","to":"2024-12-31","result":5})");
  EXPECT_EQ(JsonLine(7, to_art, {"12559"}, text),
            R"({"line":7,"value":"12559","result":" 5-Feb-24"})");
  EXPECT_EQ(
      JsonLine(3, add, {"2024-12-20", "x"}, failed),
      R"({"line":3,"date":"2024-12-20","count":"x","error":"COUNT \"x\" is not a whole number"})");
  EXPECT_EQ(JsonLine(2, add, {"x\"y"}, wrong_count),
            R"({"line":2,"fields":["x\"y"],"error":"expected 2 fields, got 1"})");
  // An empty line still gets a "fields" list. The message says "got 1" because JsonLine prints the
  // error it is handed and does not count again.
  EXPECT_EQ(JsonLine(4, add, {}, wrong_count),
            R"({"line":4,"fields":[],"error":"expected 2 fields, got 1"})");
}

TEST(FieldCountError, SingularForOneField) {
  EXPECT_EQ(FieldCountError(1, 0), "expected 1 field, got 0");
  EXPECT_EQ(FieldCountError(2, 3), "expected 2 fields, got 3");
}

TEST(OperationTable, IndexedByOperationWithTheCommandNames) {
  const std::vector<std::string> names = {"dif",    "add",        "sub",  "to-units", "to-sql",
                                          "to-art", "is-workday", "roll", "list",     "nth"};
  // ASSERT, because the loop below indexes the table by the length of `names`.
  ASSERT_EQ(AllOperations().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const OperationSpec& spec = AllOperations()[i];
    // Compares addresses: SpecOf must return the table's own row, so the order of the table has to
    // follow the Operation values.
    EXPECT_EQ(&SpecOf(spec.operation), &spec);
    EXPECT_EQ(spec.name, names[i]);
    // Positions 3 to 5 are the three conversions, which work without a calendar.
    EXPECT_EQ(spec.needs_calendar, i < 3 || i >= 6) << spec.name;
  }
}

// The conversions answer through the exports; a bad number is a usage error, a
// text that no export accepts a failed call.
TEST(AnswerRequest, ConversionsAndTheirRefusals) {
  // to-sql takes only a number, so a date given to it is wrong usage (2), as is 2147483648, one
  // more than 32 bits hold. to-art takes a number or a date in either form, so "x" counts as a
  // failed call (1).
  const struct {
    Operation operation;
    std::string field;
    std::string result;  // empty: an error with `exit_code`
    bool is_number;
    int exit_code;
  } kCases[] = {
      {Operation::kToUnits, "2024-02-05", "12559", true, 0},
      {Operation::kToUnits, " 5-Jan-91", "475", true, 0},
      {Operation::kToUnits, "2024-02-30", "", false, 1},
      {Operation::kToSql, "+12924", "2025-02-04", false, 0},
      {Operation::kToSql, "2147483647", "****-12-31", false, 0},
      {Operation::kToSql, "2147483648", "", false, 2},
      {Operation::kToSql, "2024-02-05", "", false, 2},
      {Operation::kToArt, "-2147483648", " 0--00", false, 0},
      {Operation::kToArt, "2024-02-05", " 5-Feb-24", false, 0},
      {Operation::kToArt, "15-Jan-91", "15-Jan-91", false, 0},
      {Operation::kToArt, "x", "", false, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(SpecOf(c.operation).name) + " \"" + c.field + "\"");
    // An empty choice is enough, since no conversion needs a calendar.
    const RequestResult r = AnswerRequest(c.operation, {c.field}, CalendarChoice{});
    EXPECT_EQ(r.result, c.result);
    // Exactly one of result and error is filled: an empty result in the table demands an error,
    // and any other forbids it.
    EXPECT_EQ(r.error.empty(), !c.result.empty()) << r.error;
    EXPECT_EQ(r.is_number, c.is_number);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

}  // namespace
}  // namespace tallycal::tool
