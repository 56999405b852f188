/*
 * Answers a CSV stream one record at a time. The wanted columns are turned into record indexes
 * once, either before reading or from the header, and each later record yields the request's
 * fields through those indexes. Blank lines, comment lines and the header go to the writer without
 * a request. Other records are checked, answered by AnswerRequest where nothing is wrong with
 * them, and handed to the writer with their result or error. The exit status and the last good
 * calendar code carry over from record to record.
 */
#include "csv_batch.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "conventions.h"
#include "csv.h"
#include "tool_status.h"
#include "writers.h"

namespace tallycal::tool {

namespace {

// `value` without the blanks and TABs around it.
std::string_view Trimmed(std::string_view value) {
  const size_t first = value.find_first_not_of(" \t");
  // Text of blanks alone has to return here, since substr throws when its start is npos.
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// A field's value as a request or a header takes it: trimmed with --trim.
std::string FieldValue(const CsvField& field, const CsvOptions& options) {
  return std::string(options.trim ? Trimmed(field.value) : std::string_view(field.value));
}

// The 0-based record index of each column of `options.columns` (or 0, 1, ... for
// `count` columns when none are given).
std::vector<size_t> ResolveColumns(const CsvOptions& options, size_t count,
                                   const CsvRecord* header) {
  std::vector<size_t> index;
  if (options.columns.empty()) {
    for (size_t i = 0; i < count; ++i) index.push_back(i);
    return index;
  }
  // The indexes follow the order of the list, not of the record: columns 3 and 1 give 2 and 0, so
  // the request takes its first field from the record's third column.
  for (const std::string& column : options.columns) {
    size_t position = 0;
    const char* end = column.data() + column.size();
    const auto [p, ec] = std::from_chars(column.data(), end, position);
    // Only text that is a number to its last byte is a position. 3 becomes index 2, while 2x, -1
    // or a number too large for size_t is looked up as a name. A header name made of digits alone
    // can therefore be picked only by its position.
    if (ec == std::errc() && p == end && !column.empty()) {
      if (position == 0) throw InputError{"--columns: positions count from 1"};
      index.push_back(position - 1);
      continue;
    }
    if (header == nullptr) {
      throw InputError{"--columns: column " + Quoted(column) + " is named, which needs --header"};
    }
    const auto& fields = header->fields;
    // The search goes on after a match, so that a name the header holds twice is refused below
    // instead of silently meaning its first column.
    std::vector<size_t> found;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (FieldValue(fields[i], options) == column) found.push_back(i);
    }
    if (found.empty()) {
      std::string names;
      for (const CsvField& f : fields) {
        names += (names.empty() ? "" : ", ") + Quoted(FieldValue(f, options));
      }
      throw InputError{"--columns: no column " + Quoted(column) + " in the header; it has " +
                       names};
    }
    if (found.size() > 1) {
      std::string positions;
      for (size_t i = 0; i < found.size(); ++i) {
        // Indexes 0, 2 and 4 are listed as "1, 3 and 5".
        positions += (i == 0                  ? ""
                      : i + 1 == found.size() ? " and "
                                              : ", ") +
                     std::to_string(found[i] + 1);
      }
      throw InputError{"--columns: the header has " + std::to_string(found.size()) +
                       " columns named " + Quoted(column) + ", at positions " + positions +
                       "; pick one by its position"};
    }
    index.push_back(found.front());
  }
  return index;
}

}  // namespace

// A column list that cannot be matched throws and ends the run. A bad record is only warned about:
// it raises the status, still reaches the writer, and reading goes on.
int RunCsvBatch(Operation operation, BatchFormat format, const CsvOptions& options,
                const CalendarChoice& calendar, const RequestFlags& flags,
                const CodeCheck& check_code, const DaysSeen& seen, std::istream& in,
                std::ostream& out, std::ostream& err) {
  const OperationDescription& described = DescriptionOf(operation);
  const size_t wanted = described.fields.size();
  const bool code_column = options.columns.size() == wanted + 1;
  // dif has two fields and a calendar, so it takes no list, two columns, or three with the code
  // last. to-sql has one field and no calendar, so a list of two is refused.
  if (!options.columns.empty() && options.columns.size() != wanted &&
      !(code_column && described.needs_calendar)) {
    throw InputError{"--columns: " + std::string(described.name) + " takes " +
                     std::to_string(wanted) + " column" + (wanted == 1 ? "" : "s") +
                     (described.needs_calendar ? ", and a calendar code column after them" : "")};
  }
  const char delimiter = options.delimiter;
  CsvReader reader(in, delimiter, options.comment, kMaxCsvRecord);
  CsvRecord record;
  int status = kExitOk;
  auto fail = [&](long line, const std::string& message, int code) {
    status = std::max(status, code);
    Warn(err, "line " + std::to_string(line) + ": " + message);
  };
  const std::unique_ptr<BatchWriter> writer =
      MakeCsvBatchWriter(format, delimiter, options.result_name);
  std::string line;  // the output of one record
  auto write = [&]() {
    out << line;
    line.clear();
  };

  std::vector<size_t> columns;
  bool have_header = !options.header;
  // Without a header the list is resolved before the first read, so a bad one throws before
  // anything is written.
  if (have_header) columns = ResolveColumns(options, wanted, nullptr);
  std::string checked_code;  // the last code found good
  bool code_checked = false;
  while (reader.Next(record)) {
    if (record.kind != CsvRecord::Kind::kFields) {
      if (!record.error.empty()) fail(record.line, record.error, kExitUsage);
      writer->PassThrough(line, record, false);
      write();
      continue;
    }
    if (!have_header) {
      have_header = true;
      if (!record.error.empty()) throw InputError{"line 1: the header: " + record.error};
      columns = ResolveColumns(options, wanted, &record);
      writer->PassThrough(line, record, true);
      write();
      continue;
    }
    std::vector<std::string> fields;
    RequestResult answer;
    bool answered = false;  // the error, if any, is the request's own
    bool rejected = true;   // the error, if any, rejects the record before any call
    bool blank = false;     // a request field is empty: the result is too
    // Columns 4 and 2 are held as 3 and 1, so a record needs at least 4 fields. This bound is what
    // makes the indexing by `columns` below valid.
    const size_t needed =
        columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end()) + 1;
    const bool has_nul =
        std::any_of(record.fields.begin(), record.fields.end(),
                    [](const CsvField& f) { return f.raw.find('\0') != std::string::npos; });
    // The reader's error comes first: a record over the length limit arrives with its fields
    // cleared and would otherwise be reported as having too few.
    if (!record.error.empty()) {
      answer.error = record.error;
    } else if (has_nul) {
      answer.error = "the record holds a NUL byte";
    } else if (record.fields.size() < needed) {
      answer.error = "expected at least " + std::to_string(needed) + " fields, got " +
                     std::to_string(record.fields.size());
    } else {
      rejected = false;
      for (size_t i = 0; i < wanted; ++i) {
        fields.push_back(FieldValue(record.fields[columns[i]], options));
      }
      blank = !options.empty_error && std::any_of(fields.begin(), fields.end(),
                                                  [](const std::string& f) { return f.empty(); });
      // A fresh copy for each record keeps one record's code out of the next.
      CalendarChoice choice = calendar;
      if (code_column) choice.code = FieldValue(record.fields[columns[wanted]], options);
      // A missing value makes no call and gives an empty result.
      if (!blank && code_column && !(code_checked && choice.code == checked_code)) {
        answer.error = check_code ? check_code(choice.code) : "";
        checked_code = choice.code;
        code_checked = answer.error.empty();
      }
      if (!blank && answer.error.empty()) {
        answer = AnswerRequest(operation, fields, choice, flags);
        answered = true;
        if (seen) seen(choice.code, answer.days);
      }
    }
    if (!answer.error.empty()) {
      // The request's own exit code wins. Otherwise a record rejected before the code check is a
      // usage error and a bad code is a failure, except for is-workday and nth, whose 1 already
      // means no or none. An exit code without an error text does not touch the status.
      const int code = answered && answer.exit_code != kExitOk ? answer.exit_code
                       : rejected || AnswersYesOrNo(operation) ? kExitUsage
                                                               : kExitFailed;
      fail(record.line, answer.error, code);
    }
    // A missing value is null in JSON, an empty field in CSV.
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    writer->Answer(line, {.line_number = record.line,
                          .described = &described,
                          .fields = views,
                          .outcome = {.result = blank ? std::string_view("null") : answer.result,
                                      .is_number = blank || answer.is_number,
                                      .is_list = answer.is_list,
                                      .error = answer.error},
                          .general = blank ? nullptr : &answer,
                          .record = &record});
    write();
  }
  out.flush();
  return status;
}

}  // namespace tallycal::tool
