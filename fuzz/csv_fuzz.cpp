// The CSV reader of the tallycal command's batch mode on any bytes.
//
// The first byte picks the delimiter (, ; TAB |) and whether '#' starts comment
// lines; the rest is the input. The reader ends, and the records written back
// (raw fields joined by the delimiter, or a blank or comment line, then each one's
// line end) are the input byte for byte. Each record starts on the line that the
// line feeds before it give. A field's value, quoted by CsvQuote alone on a line,
// reads back as that value.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "csv.h"
#include "fuzz_support.h"

namespace tool = tallycal::tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr char kDelimiters[] = {',', ';', '\t', '|'};
  const char delimiter = kDelimiters[data[0] % 4];
  const char comment = (data[0] & 4) != 0 ? '#' : 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::istringstream in(input);
  tool::CsvReader reader(in, delimiter, comment, input.size() + 1);
  tool::CsvRecord record;
  std::string written;
  while (reader.Next(record)) {
    long line = 1;
    for (char c : written) line += c == '\n' ? 1 : 0;
    FUZZ_CHECK(record.line == line);
    written += tool::CsvRaw(record, delimiter) + record.end;
    FUZZ_CHECK(written.size() <= input.size());
    for (const tool::CsvField& field : record.fields) {
      if (field.value.empty()) continue;
      std::istringstream alone(tool::CsvQuote(field.value, delimiter) + "\n");
      tool::CsvReader again(alone, delimiter, 0, field.value.size() * 2 + 4);
      tool::CsvRecord back;
      FUZZ_CHECK(again.Next(back));
      FUZZ_CHECK(back.error.empty() && back.fields.size() == 1);
      FUZZ_CHECK(back.fields[0].value == field.value);
    }
  }
  FUZZ_CHECK(written == input);
  return 0;
}
