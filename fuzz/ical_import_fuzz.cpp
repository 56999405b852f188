// iCalendar import (libical) of the tallycal command on any text.
//
// The first byte chooses the years: odd bytes give --years 2000,2030, even bytes
// none; the rest is the file. ImportICalendar must end on it (occurrences and
// days are bounded per event and per file, lines and nesting before libical reads
// the text); it gives either errors and no source, or a source that reads back as
// a holiday set, with its days ascending, unique, within 1900-01-01..2100-02-28
// and, with years, within those years.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dates/day_units.h"
#include "fuzz_support.h"
#include "source/ical_import.h"
#include "source/source.h"

namespace source = tallycal::source;
namespace dates = tallycal::dates;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::optional<source::YearRange> years;
  if (data[0] & 1) years = source::YearRange{2000, 2030};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const source::ICalImport imported = source::ImportICalendar(text, "feed", years);
  for (const std::string& w : imported.warnings) FUZZ_CHECK(!w.empty());
  if (!imported.errors.empty()) {
    FUZZ_CHECK(imported.source.empty());
    return 0;
  }
  const source::SourceResult read = source::ReadCalendarSource(
      imported.source + "[[calendar]]\ncode = \"X\"\nworkdays = [\"Sun\"]\nuse = [\"feed\"]\n",
      "import.toml");
  if (!read.errors.empty()) {
    for (const source::SourceError& e : read.errors) {
      std::fprintf(stderr, "%s\n", source::FormatError(e).c_str());
    }
  }
  // More days than a file holds is the only error the source may give.
  FUZZ_CHECK(read.errors.empty() ||
             (read.errors.size() == 1 && read.errors[0].message.find("the file would be") == 0));
  if (!read.errors.empty()) return 0;
  const std::vector<int32_t>& days = read.calendars.at(0).holidays;
  for (size_t i = 0; i < days.size(); ++i) {
    FUZZ_CHECK(i == 0 || days[i - 1] < days[i]);
    FUZZ_CHECK(days[i] >= dates::DateRecToUnits({1900, 1, 1}));
    FUZZ_CHECK(days[i] <= dates::DateRecToUnits({2100, 2, 28}));
    if (years) {
      const int year = dates::UnitsToDateRec(days[i]).Year;
      FUZZ_CHECK(year >= years->first && year <= years->last);
    }
  }
  return 0;
}
