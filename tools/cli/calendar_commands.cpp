#include "calendar_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <vector>

#include "atomic_write.h"
#include "engine/calendar_file.h"
#include "input_file.h"
#include "quoting.h"
#include "shipped_calendars.h"
#include "source_names.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

std::string SqlText(int32_t units) {
  char text[16] = {};
  DUNITSTOSQL(text, &units);
  return text;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

InputFile ReadCalendarFile(const std::string& path) {
  return ReadInputFile(path, engine::kMaxFileSize, "calendar file");
}

// "# STD: holidays 2020-01-01 to 2030-12-26" for each calendar in use.
std::string HolidayRangeComments(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint32_t i = 0; bytes.size() >= engine::kMinFileSize && i < engine::kEntryCount; ++i) {
    const engine::EntryInfo entry = engine::ReadEntryInfo(bytes, static_cast<uint8_t>(i));
    if (!entry.in_use) continue;
    out += "# calendar " + Quoted(entry.code) + ": ";
    if (entry.holidays) {
      out += "holidays " + SqlText(entry.holidays->first) + " to " + SqlText(entry.holidays->last) +
             "\n";
    } else {
      out += entry.holiday_count > 0 ? "holidays not inside the file\n" : "no holidays\n";
    }
  }
  return out.empty() ? out : out + "\n";
}

// A file that a command read, as the system names it, and how to call it.
struct ReadFileId {
  dev_t device = 0;
  ino_t inode = 0;
  std::string what;
};

// Throws InputError when the output (a path, or - for standard output) is one of
// the files read: written over, it would lose a source of the output itself.
void RefuseInputAsOutput(const std::string& output, const std::vector<ReadFileId>& read) {
  struct stat st {};
  const bool exists = output == "-" ? fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)
                                    : stat(output.c_str(), &st) == 0;
  if (!exists) return;
  for (const ReadFileId& file : read) {
    if (st.st_dev == file.device && st.st_ino == file.inode) {
      throw InputError{(output == "-" ? "standard output" : "the output " + output) + " is " +
                       file.what + "; nothing written"};
    }
  }
}

}  // namespace

int CalendarBuild(const std::string& source, const std::string& output, std::ostream& out,
                  std::ostream& err) {
  const InputFile text = ReadInputFile(source, kMaxSourceSize, "source");
  std::vector<ReadFileId> read_files;
  struct stat in {};
  if (text.inode != 0) {
    read_files.push_back({text.device, text.inode, "the source " + source});
  } else if (source == "-" && fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode)) {
    read_files.push_back({in.st_dev, in.st_ino, "the source, standard input"});
  }
  RefuseInputAsOutput(output, read_files);
  // Includes are read as `calendar expand` reads them, each file noted.
  const SourceLoader load = [&](const std::string& path) {
    std::string why;
    std::optional<InputFile> file = TryReadInputFile(path, kMaxSourceSize, why);
    if (!file) return SourceFile{.found = false, .text = {}, .error = why};
    read_files.push_back({file->device, file->inode, path + ", which the source includes"});
    return SourceFile{.found = true, .text = std::move(file->bytes), .error = {}};
  };
  const SourceResult read = ReadCalendarSource(text.bytes, source, load, LoadShippedCalendar);
  for (const SourceError& e : read.errors) Warn(err, FormatError(e));
  if (!read.errors.empty()) return kExitUsage;
  const std::vector<std::string> refusals = HoursInFileRefusals(read.calendars);
  for (const std::string& r : refusals) Warn(err, source + ": " + r + "; nothing written");
  if (!refusals.empty()) return kExitUsage;
  RefuseInputAsOutput(output, read_files);
  for (SourceError w : read.warnings) {
    w.message = "warning: " + w.message;
    Warn(err, FormatError(w));
  }
  // A calendar file has no place for make-up working days: a file written without
  // them would answer differently from the source.
  if (source::HasMakeUpDays(read.calendars)) {
    Warn(err, source + ": " + source::MakeUpDaysRefusal(read.calendars, source));
    return kExitUsage;
  }
  std::vector<SourceCalendar> calendars = read.calendars;
  for (const LeftOutHolidays& left : LeaveOutRestDayHolidays(calendars)) {
    Warn(err, source + ": " + FormatLeftOut(left));
  }
  const std::vector<uint8_t> bytes = WriteCalendarFile(calendars);
  if (output == "-") {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
  } else {
    WriteFileAtomically(output, bytes);
  }
  return kExitOk;
}

int CalendarShow(const std::string& file, std::ostream& out, std::ostream& err) {
  const InputFile input = ReadCalendarFile(file);
  const ShowResult shown = ShowCalendarFile(Bytes(input.bytes));
  out << HolidayRangeComments(Bytes(input.bytes)) + shown.source;
  out.flush();
  for (const std::string& issue : shown.issues) Warn(err, file + ": " + issue);
  for (const std::string& note : shown.notes) Warn(err, file + ": note: " + note);
  return shown.issues.empty() ? kExitOk : kExitFailed;
}

int CalendarCheck(const std::string& file, const CheckFileOptions& options, std::ostream& out) {
  const InputFile input = ReadCalendarFile(file);
  const std::vector<engine::FileProblem> problems =
      engine::CheckFile(Bytes(input.bytes), options.keep_rest_day_holidays);
  bool refused = false;
  for (const engine::FileProblem& p : problems) {
    out << file + ": " + p.checked + "\n";
    refused = refused || p.refusing;
  }
  if (!input.has_write_bit) {
    out << file +
               ": note: no write permission bit: the tallycal command uses the file, but hosts "
               "of the library cannot load it by name (LOADCALENDAR refuses read-only files)\n";
  }
  if (problems.empty()) out << file + ": ok\n";
  out.flush();
  return refused ? kExitFailed : kExitOk;
}

}  // namespace tallycal::tool
