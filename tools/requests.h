// The requests of the call subcommands (dif, add, sub, to-units, to-sql, to-art):
// one table of operations, the fields of a batch line, the export calls that
// answer a request, and its JSON form.
#ifndef TALLYCAL_TOOLS_REQUESTS_H
#define TALLYCAL_TOOLS_REQUESTS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::tool {

enum class Operation {
  kDif,
  kAdd,
  kSub,
  kToUnits,
  kToSql,
  kToArt,
  // The working-day conventions, built on the same exports (conventions.h).
  kIsWorkday,
  kRoll,
  kList,
  kNth,
};

// What the command line and batch mode know of an operation.
struct OperationSpec {
  Operation operation;
  const char* name;                 // the subcommand
  std::vector<const char*> fields;  // in order; JSON keys, upper-cased in the help
  bool needs_calendar;              // takes --file and --code
  const char* help;
  const char* example;  // a batch command line
};

// Every operation, in the order of the Operation enumerators.
std::span<const OperationSpec> AllOperations();
const OperationSpec& SpecOf(Operation operation);

// The calendar a working-day request runs on: a loaded handle and the code as the
// user gave it (upper-cased by the library). No handle for the conversions.
struct CalendarChoice {
  const uint16_t* handle = nullptr;
  std::string code;
  // How the request applies the conventions (--convention, --inclusive); the
  // defaults are the library's own behaviour.
  struct Conventions {
    std::string roll{};      // roll: its convention; add, sub: roll the start first
    bool inclusive = false;  // dif and list take TO too
  } conventions{};
};

// The answer to one request: its result text, or an error and its exit code.
struct RequestResult {
  std::string result{};
  bool is_number = false;  // the result is written bare in JSON
  std::string error{};     // non-empty: the request failed
  int exit_code = 0;       // also set for an answer: is-workday's "no" is 1
  bool is_list = false;    // the result is days, one a line
};

// Answers one request of exactly SpecOf(operation).fields.size() fields through the
// exports; a failed call is explained by the exports' date parsers.
RequestResult AnswerRequest(Operation operation, const std::vector<std::string>& fields,
                            const CalendarChoice& calendar);

// Fields of one batch line (without its line end): split at TABs when the line has
// one, keeping each field exactly (a final TAB ends the last field); else at runs of
// blanks, ignoring leading and trailing blanks.
std::vector<std::string> SplitFields(std::string_view line);

// "expected 2 fields, got 1".
std::string FieldCountError(size_t expected, size_t got);

// A JSON string of bytes read as Latin-1: quote and backslash escaped, bytes below
// 0x20 and from 0x7F on as \u00XX.
std::string JsonString(std::string_view bytes);

// One JSON Lines object for batch line `line_number`: the fields under their names
// (or as "fields":[...] when their number is wrong), then "result" or "error".
std::string JsonLine(long line_number, const OperationSpec& spec,
                     const std::vector<std::string>& fields, const RequestResult& answer);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_REQUESTS_H
