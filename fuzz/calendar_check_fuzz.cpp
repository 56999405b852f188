// The calendar file checker and printer of the tallycal command on any bytes.
//
// The whole input is a calendar file. CheckCalendarFile and ShowCalendarFile must
// end on it without reading outside it (libFuzzer hands over a block of exactly
// the input size). Every problem names the file or an entry 0..7 and formats; a
// file shorter than the eight entries gives one problem, its size. The problems
// that a use of one entry meets are refusing ones of the file or of that entry.
//
// The gate before a file's use refuses nothing with --force, and only problems
// that the checker reports otherwise.
//
// When the printer says its source is exact (no issue, no note), the file is what the
// writer makes of that source: reading the source gives no error, writing the
// calendars read gives back the same bytes, and the checker finds no problem.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "calendar/file_format.h"
#include "file_use.h"
#include "fuzz_support.h"
#include "source/source.h"

namespace source = tallycal::source;
namespace tool = tallycal::tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::vector<source::Problem> problems = source::CheckCalendarFile(bytes);
  for (const source::Problem& p : problems) {
    FUZZ_CHECK(p.entry >= -1 && p.entry < static_cast<int>(tallycal::calendar::kEntryCount));
    FUZZ_CHECK(!p.field.empty() && !p.message.empty());
    FUZZ_CHECK(!source::FormatProblem(p).empty());
  }
  if (size < tallycal::calendar::kHeaderSize) {
    FUZZ_CHECK(problems.size() == 1 && problems[0].field == "size");
  }
  // A use of one entry meets refusing problems of the file or of that entry only.
  for (uint8_t i = 0; i < tallycal::calendar::kEntryCount; ++i) {
    for (const source::Problem& p : tallycal::calendar::ProblemsForUse(bytes, i)) {
      FUZZ_CHECK(tallycal::calendar::IsRefusing(p) && (p.entry == -1 || p.entry == i));
    }
  }

  FUZZ_CHECK(tool::CheckBytesForUse(bytes, "", true).empty());
  for (const char* code : {"", "STD"}) {
    for (const tallycal::engine::FileProblem& p : tool::CheckBytesForUse(bytes, code, false)) {
      FUZZ_CHECK(std::any_of(problems.begin(), problems.end(), [&](const source::Problem& q) {
        return source::FormatProblem(q) == p.text;
      }));
    }
  }

  const source::ShowResult shown = source::ShowCalendarFile(bytes);
  if (!shown.issues.empty() || !shown.notes.empty()) return 0;
  const source::SourceResult read = source::ReadCalendarSource(shown.source, "shown.toml");
  for (const source::SourceError& e : read.errors) {
    std::fprintf(stderr, "%s\n", source::FormatError(e).c_str());
  }
  FUZZ_CHECK(read.errors.empty());
  const std::vector<uint8_t> rebuilt = tallycal::source::WriteCalendarFile(read.calendars);
  FUZZ_CHECK(rebuilt.size() == size && std::equal(rebuilt.begin(), rebuilt.end(), data));
  FUZZ_CHECK(problems.empty());
  return 0;
}
