// The output of batch mode: one writer per format behind one interface (text,
// JSON Lines, and CSV records with the result appended), and the table of the
// formats (batch_formats.def) that --format, its help and the bash completion
// take.
#ifndef TALLYCAL_TOOLS_WRITERS_H
#define TALLYCAL_TOOLS_WRITERS_H

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "operations.h"
#include "requests.h"

namespace tallycal::tool {

enum class BatchFormat {
#define TALLYCAL_BATCH_FORMAT(enumerator, name, help) enumerator,
#include "batch_formats.def"
#undef TALLYCAL_BATCH_FORMAT
};

// A row of the table of formats.
struct BatchFormatRow {
  BatchFormat format;
  const char* name;  // the value of --format
  const char* help;  // a sentence of the batch help, or ""
};

// Every format, in the table's order.
std::span<const BatchFormatRow> BatchFormats();

// The format of a --format value; nullptr for none.
const BatchFormatRow* BatchFormatNamed(std::string_view name);

// The values of --format for its help: "text or json".
std::string BatchFormatNames();

// One JSON Lines object for batch line `line_number`: the fields under their names
// (or as "fields":[...] when their number is wrong), then "result" or "error".
std::string JsonLine(long line_number, const OperationDescription& described,
                     const std::vector<std::string>& fields, const RequestResult& answer);

// What a JSON line says after the fields: the result (bare when a number, an array
// of the days of a list, else a string) or the error.
struct JsonOutcome {
  std::string_view result;
  bool is_number = false;
  bool is_list = false;
  std::string_view error;  // non-empty: the request failed
};

// JsonLine's object appended to `out`, without a line end; allocates nothing once
// `out` has room.
void AppendJsonLine(std::string& out, long line_number, const OperationDescription& described,
                    std::span<const std::string_view> fields, const JsonOutcome& outcome);

// One answered request (a batch line or a CSV record) as a writer sees it.
struct BatchAnswer {
  long line_number = 0;
  const OperationDescription* described = nullptr;
  std::span<const std::string_view> fields{};  // as the line gave them
  JsonOutcome outcome{};
  // The whole answer when AnswerRequest gave it (a list's days are one a line,
  // which text and CSV write on one line); none for a missing CSV value.
  const RequestResult* general = nullptr;
  const CsvRecord* record = nullptr;  // CSV input: the record answered
};

// Writes the output of a batch run into a buffer that the run writes out.
class BatchWriter {
 public:
  virtual ~BatchWriter() = default;
  // Appends the output line of one request, with its line end; allocates nothing
  // once `out` has room (but the CSV writer).
  virtual void Answer(std::string& out, const BatchAnswer& answer) = 0;
  // Appends a CSV record that holds no request (a comment, a blank line) or the
  // header (`header`), with its line end, when the format passes it through.
  virtual void PassThrough(std::string& out, const CsvRecord& record, bool header);
};

// The writer of batch mode's own lines in `format`.
std::unique_ptr<BatchWriter> MakeBatchWriter(BatchFormat format);

// The writer of CSV batch input in `format`: text writes each record as it came
// with the result as one more field (named `result_name` in the header), JSON as
// MakeBatchWriter's.
std::unique_ptr<BatchWriter> MakeCsvBatchWriter(BatchFormat format, char delimiter,
                                                std::string result_name);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_WRITERS_H
