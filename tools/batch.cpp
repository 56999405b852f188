#include "batch.h"

#include <string>

#include "conventions.h"
#include "tool_status.h"

namespace tallycal::tool {

int RunBatch(Operation operation, BatchFormat format, const CalendarChoice& calendar,
             std::istream& in, std::ostream& out, std::ostream& err) {
  const OperationSpec& spec = SpecOf(operation);
  int status = kExitOk;
  long number = 0;
  std::string text;
  while (std::getline(in, text)) {
    ++number;
    std::string_view line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> fields = SplitFields(line);
    RequestResult answer;
    if (fields.size() != spec.fields.size()) {
      answer.error = FieldCountError(spec.fields.size(), fields.size());
    } else {
      answer = AnswerRequest(operation, fields, calendar);
    }
    if (!answer.error.empty()) {
      status = kExitFailed;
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
