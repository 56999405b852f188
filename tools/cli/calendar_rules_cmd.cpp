#include "calendar_rules_cmd.h"

#include <optional>
#include <ostream>
#include <sstream>

#include "input_file.h"
#include "shipped_calendars.h"
#ifdef TALLYCAL_HAVE_ICAL
#include "source/ical_import.h"
#endif

namespace tallycal::tool {

namespace {

constexpr int kWriteFailed = 1;
constexpr int kInputError = 2;

#ifdef TALLYCAL_HAVE_ICAL
using source::ICalImport;
using source::ImportICalendar;
using source::YearRange;

// "A,B" as two years; none for anything else.
std::optional<YearRange> ParseYears(const std::string& text) {
  int first = 0, last = 0;
  char comma = 0;
  std::istringstream in(text);
  if (!(in >> first >> comma >> last) || comma != ',' || in.peek() != EOF) return std::nullopt;
  return YearRange{first, last};
}
#endif

int Finish(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return 0;
  err << "tallycal: cannot write the output\n";
  return kWriteFailed;
}

}  // namespace

SourceFile LoadSourceFile(const std::string& path) {
  std::string why;
  std::optional<InputFile> file = TryReadInputFile(path, kMaxSourceSize, why);
  if (!file) return {.found = false, .text = {}, .error = why};
  return {.found = true, .text = std::move(file->bytes), .error = {}};
}

int RunCalendarExpand(const std::string& source, std::ostream& out, std::ostream& err,
                      const SourceLoader& load) {
  const SourceFile file = load(source);
  if (!file.found) {
    err << "tallycal: cannot read " << source << ": " << file.error << "\n";
    return kInputError;
  }
  const SourceResult read = ReadCalendarSource(file.text, source, load, LoadShippedCalendar);
  for (SourceError w : read.warnings) {
    w.message = "warning: " + w.message;
    err << "tallycal: " << FormatError(w) << "\n";
  }
  for (const SourceError& e : read.errors) err << "tallycal: " << FormatError(e) << "\n";
  if (!read.errors.empty()) return kInputError;
  const std::vector<std::string> refusals = HoursInFileRefusals(read.calendars);
  for (const std::string& r : refusals) err << "tallycal: " << source << ": " << r << "\n";
  if (!refusals.empty()) return kInputError;
  // As `calendar build` does, so that building the expansion gives the same file.
  std::vector<SourceCalendar> calendars = read.calendars;
  for (const LeftOutHolidays& left : LeaveOutRestDayHolidays(calendars)) {
    err << "tallycal: " << source << ": " << FormatLeftOut(left) << "\n";
  }
  out << "# Expanded from " << source << " by `tallycal calendar expand`.\n\n"
      << PrintCalendarSource(calendars);
  return Finish(out, err);
}

int RunCalendarImport(const std::string& file, const std::string& set_name,
                      const std::string& years, std::ostream& out, std::ostream& err,
                      const SourceLoader& load) {
#ifndef TALLYCAL_HAVE_ICAL
  (void)file, (void)set_name, (void)years, (void)out, (void)load;
  err << "tallycal: calendar import is not built into this tallycal (libical was not found "
         "when it was built)\n";
  return kInputError;
#else
  std::optional<YearRange> range;
  if (!years.empty()) {
    range = ParseYears(years);
    if (!range) {
      err << "tallycal: --years \"" << years << "\" must be FIRST,LAST (2024,2030)\n";
      return kInputError;
    }
  }
  const SourceFile ics = load(file);
  if (!ics.found) {
    err << "tallycal: cannot read " << file << ": " << ics.error << "\n";
    return kInputError;
  }
  const ICalImport imported = ImportICalendar(ics.text, set_name, range);
  for (const std::string& w : imported.warnings) {
    err << "tallycal: " << file << ": warning: " << w << "\n";
  }
  for (const std::string& e : imported.errors) err << "tallycal: " << file << ": " << e << "\n";
  if (!imported.errors.empty()) return kInputError;
  out << imported.source;
  return Finish(out, err);
#endif
}

}  // namespace tallycal::tool
