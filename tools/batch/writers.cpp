#include "writers.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "conventions.h"
#include "quoting.h"

namespace tallycal::tool {

namespace {

constexpr BatchFormatRow kFormats[] = {
#define TALLYCAL_BATCH_FORMAT(enumerator, name, help) {BatchFormat::enumerator, name, help},
#include "batch_formats.def"
#undef TALLYCAL_BATCH_FORMAT
};

}  // namespace

std::span<const BatchFormatRow> BatchFormats() {
  return kFormats;
}

const BatchFormatRow* BatchFormatNamed(std::string_view name) {
  for (const BatchFormatRow& row : kFormats) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::string BatchFormatNames() {
  std::string names;
  const size_t n = std::size(kFormats);
  for (size_t i = 0; i < n; ++i) {
    names += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(kFormats[i].name);
  }
  return names;
}

namespace {

// The days of a list result (one a line) as JSON strings separated by commas.
void AppendJsonDays(std::string& out, std::string_view days) {
  for (size_t start = 0; start < days.size();) {
    const size_t end = std::min(days.find('\n', start), days.size());
    if (start != 0) out += ',';
    AppendJsonString(out, days.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::string JsonLine(long line_number, const OperationDescription& described,
                     const std::vector<std::string>& fields, const RequestResult& answer) {
  const std::vector<std::string_view> views(fields.begin(), fields.end());
  std::string obj;
  AppendJsonLine(obj, line_number, described, views,
                 {.result = answer.result,
                  .is_number = answer.is_number,
                  .is_list = answer.is_list,
                  .error = answer.error});
  return obj;
}

void AppendJsonLine(std::string& out, long line_number, const OperationDescription& described,
                    std::span<const std::string_view> fields, const JsonOutcome& outcome) {
  char number[24];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, line_number);
  out.append("{\"line\":").append(number, static_cast<size_t>(end - number));
  if (fields.size() == described.fields.size()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      out.append(",\"").append(described.fields[i]).append("\":");
      AppendJsonString(out, fields[i]);
    }
  } else {
    out += ",\"fields\":[";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) out += ',';
      AppendJsonString(out, fields[i]);
    }
    out += ']';
  }
  if (outcome.error.empty() && outcome.is_list) {
    out.append(",\"result\":[");
    AppendJsonDays(out, outcome.result);
    out += ']';
  } else if (outcome.error.empty()) {
    out.append(",\"result\":");
    if (outcome.is_number) {
      out.append(outcome.result);
    } else {
      AppendJsonString(out, outcome.result);
    }
  } else {
    out.append(",\"error\":");
    AppendJsonString(out, outcome.error);
  }
  out += '}';
}

void BatchWriter::PassThrough(std::string&, const CsvRecord&, bool) {}

namespace {

// The result, or an empty line for a failed request.
class TextWriter : public BatchWriter {
 public:
  void Answer(std::string& out, const BatchAnswer& a) override {
    if (a.outcome.error.empty() && a.outcome.is_list) {
      out.append(OneLine(*a.general));
    } else if (a.outcome.error.empty()) {
      out.append(a.outcome.result);
    }
    out += '\n';
  }
};

// One JSON object a line; CSV records without a request are left out.
class JsonWriter : public BatchWriter {
 public:
  void Answer(std::string& out, const BatchAnswer& a) override {
    AppendJsonLine(out, a.line_number, *a.described, a.fields, a.outcome);
    out += '\n';
  }
};

// Each record as it came, its line end kept, with the result (empty for a failed
// request) as a last field.
class CsvWriter : public BatchWriter {
 public:
  CsvWriter(char delimiter, std::string result_name)
      : delimiter_(delimiter), result_name_(std::move(result_name)) {}

  void Answer(std::string& out, const BatchAnswer& a) override {
    std::string result;
    if (a.outcome.error.empty() && a.general != nullptr) result = OneLine(*a.general);
    out += CsvRaw(*a.record, delimiter_) + delimiter_ + CsvQuote(result, delimiter_) +
           EndOf(*a.record);
  }

  void PassThrough(std::string& out, const CsvRecord& record, bool header) override {
    if (header) {
      out += CsvRaw(record, delimiter_) + delimiter_ + CsvQuote(result_name_, delimiter_) +
             EndOf(record);
    } else {
      out += CsvRaw(record, delimiter_) + EndOf(record);
    }
  }

 private:
  static std::string EndOf(const CsvRecord& record) {
    return record.end.empty() ? std::string("\n") : record.end;
  }

  char delimiter_;
  std::string result_name_;
};

}  // namespace

std::unique_ptr<BatchWriter> MakeBatchWriter(BatchFormat format) {
  switch (format) {
    case BatchFormat::kText:
      return std::make_unique<TextWriter>();
    case BatchFormat::kJson:
      break;
  }
  return std::make_unique<JsonWriter>();
}

std::unique_ptr<BatchWriter> MakeCsvBatchWriter(BatchFormat format, char delimiter,
                                                std::string result_name) {
  if (format == BatchFormat::kText) {
    return std::make_unique<CsvWriter>(delimiter, std::move(result_name));
  }
  return MakeBatchWriter(format);
}

}  // namespace tallycal::tool
