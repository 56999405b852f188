#include "batch.h"

#include <algorithm>
#include <cstring>
#include <streambuf>
#include <string>

#include "conventions.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

// Reads one line into `line` (without its LF), keeping at most kMaxLineLength + 1
// bytes, so that a CR before the LF still fits; `too_long` tells that more came.
// False at the end of the input.
bool ReadLine(std::streambuf& in, std::string& line, bool& too_long) {
  using traits = std::streambuf::traits_type;
  line.clear();
  too_long = false;
  int c = in.sbumpc();
  if (traits::eq_int_type(c, traits::eof())) return false;
  while (!traits::eq_int_type(c, traits::eof()) && c != '\n') {
    if (line.size() <= kMaxLineLength) {
      line.push_back(traits::to_char_type(c));
    } else {
      too_long = true;
    }
    c = in.sbumpc();
  }
  return true;
}

}  // namespace

int RunBatch(Operation operation, BatchFormat format, const CalendarChoice& calendar,
             const RequestFlags& flags, DateWarnings& warnings, std::istream& in, std::ostream& out,
             std::ostream& err) {
  const OperationSpec& spec = SpecOf(operation);
  int status = kExitOk;
  long number = 0;
  std::string text;
  text.reserve(kMaxLineLength + 1);
  bool too_long = false;
  std::streambuf* source = in.rdbuf();
  while (source != nullptr && ReadLine(*source, text, too_long)) {
    ++number;
    std::string_view line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> fields;
    RequestResult answer;
    if (too_long || line.size() > kMaxLineLength) {
      answer.error = "the line is longer than " + std::to_string(kMaxLineLength) + " bytes";
      answer.exit_code = kExitUsage;
    } else if (line.find('\0') != std::string_view::npos) {
      answer.error = "the line holds a NUL byte";
      answer.exit_code = kExitUsage;
    } else {
      size_t count = 0;
      fields = SplitFields(line, spec.fields.size() + 1, count);
      if (count != spec.fields.size()) {
        answer.error = FieldCountError(spec.fields.size(), count);
        answer.exit_code = kExitUsage;
      } else {
        answer = AnswerRequest(operation, fields, calendar, flags);
        warnings.See(answer.days);
      }
    }
    if (!answer.error.empty()) {
      status = std::max(status, answer.exit_code);
      Warn(err, "line " + std::to_string(number) + ": " + answer.error);
    }
    if (format == BatchFormat::kJson) {
      out << JsonLine(number, spec, fields, answer) + "\n";
    } else {
      out << (answer.error.empty() ? OneLine(answer) + "\n" : "\n");
    }
  }
  out.flush();
  return status;
}

}  // namespace tallycal::tool
