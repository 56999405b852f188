#include "call_command.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "batch.h"
#include "calendar_rules_cmd.h"
#include "date_warnings.h"
#include "engine/calendar.h"
#include "engine/calendar_file.h"
#include "file_use.h"
#include "input_file.h"
#include "loaded_calendar.h"
#include "shipped_calendars.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

InputFile ReadCalendarFile(const std::string& path) {
  return ReadInputFile(path, engine::kMaxFileSize, "calendar file");
}

// The calendar file that the engine compiles from the source of the shipped
// calendar `code`, as `calendar build` would build it. What the build says of
// the shipped source (the holidays on rest days it leaves out) is the catalogue's
// business, not the user's: only errors are told.
InputFile CompileShipped(const std::string& code, std::string& path) {
  path = ShippedSourcePath(code);
  const SourceFile file = LoadSourceFile(path);
  if (!file.found) throw InputError{"cannot read " + path + ": " + file.error};
  engine::SourceCalendar made =
      engine::Calendar::FromSource(file.text, path, LoadSourceFile, LoadShippedCalendar);
  if (made.calendar == nullptr) {
    std::string errors;
    for (const std::string& e : made.errors) errors += (errors.empty() ? "" : "\n") + e;
    throw InputError{errors};
  }
  const std::span<const uint8_t> bytes = made.calendar->bytes();
  return InputFile{.bytes = std::string(bytes.begin(), bytes.end())};
}

// The calendar file of a working-day command: -f, or -s's shipped calendar, else
// the one TALLYCAL_FILE names (an empty value counts as none), else the sample
// calendar, which a warning names unless --quiet (a default the user did not
// choose should not pass unseen).
InputFile ReadCallCalendar(const CallOptions& options, std::ostream& err, std::string& path) {
  if (!options.shipped.empty()) return CompileShipped(options.shipped, path);
  if (!options.file.empty()) {
    path = options.file;
    return ReadCalendarFile(path);
  }
  const char* named = std::getenv("TALLYCAL_FILE");
  if (named != nullptr && *named != '\0') {
    path = named;
    std::string why;
    std::optional<InputFile> file = TryReadInputFile(path, engine::kMaxFileSize, why);
    if (!file) {
      throw InputError{"cannot read calendar file " + path + " (from TALLYCAL_FILE): " + why};
    }
    return std::move(*file);
  }
  path = SampleCalendarPath();
  if (!options.quiet) {
    Warn(err, "warning: no --file and no TALLYCAL_FILE: using the sample calendar " + path);
  }
  return ReadCalendarFile(path);
}

// Throws CallError when the gate refuses the bytes of `path` for `code`.
void RefuseUnusable(std::span<const uint8_t> bytes, const std::string& code, bool force,
                    const std::string& path) {
  if (force) return;
  const std::string refusal = RefusalForUse(bytes, code, path);
  if (!refusal.empty()) throw CallError{refusal};
}

}  // namespace

int RunCall(const CallOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  const OperationDescription& described = DescriptionOf(options.operation);
  const bool batch = options.args.size() == 1 && options.args[0] == "-";
  if (!batch && options.args.size() != described.fields.size()) {
    throw InputError{std::string(described.name) + " takes " +
                     std::to_string(described.fields.size()) + " argument" +
                     (described.fields.size() == 1 ? "" : "s") +
                     ", or - to read requests from standard input"};
  }
  std::unique_ptr<LoadedCalendar> loaded;
  std::string loaded_path;
  CalendarChoice calendar{nullptr, options.code};
  calendar.conventions = options.conventions;
  std::optional<SelectedCalendar> selected;
  if (described.needs_calendar) {
    std::string path;
    InputFile file = ReadCallCalendar(options, err, path);
    std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    file.bytes.clear();
    RefuseUnusable(bytes, options.code, options.force, path);
    loaded_path = path;
    loaded = std::make_unique<LoadedCalendar>(std::move(bytes), path);
    loaded->RequireCode(options.code);
    calendar.handle = loaded->handle();
    selected = SelectCalendar(loaded->bytes(), options.code);
  }
  DateWarnings warnings(err, options.quiet, selected);
  if (batch) {
    const BatchFormatRow* named = BatchFormatNamed(options.format);
    const BatchFormat format = named != nullptr ? named->format : BatchFormat::kText;
    if (options.csv.delimiter != 0) {
      // A per-record code goes through the same gate as the run's own.
      const CodeCheck check = [&](const std::string& code) {
        try {
          if (loaded) {
            RefuseUnusable(loaded->bytes(), code, options.force, loaded_path);
            loaded->RequireCode(code);
          }
        } catch (const CallError& e) {
          return e.message;
        }
        return std::string();
      };
      std::map<std::string, std::optional<SelectedCalendar>> calendars;
      const DaysSeen seen = [&](const std::string& code, std::span<const int32_t> days) {
        if (!loaded) return warnings.See(days);
        auto found = calendars.find(code);
        if (found == calendars.end()) {
          found = calendars.emplace(code, SelectCalendar(loaded->bytes(), code)).first;
        }
        warnings.See(days, found->second);
      };
      return RunCsvBatch(options.operation, format, options.csv, calendar, options.flags, check,
                         seen, in, out, err);
    }
    return RunBatch(options.operation, format, calendar, options.flags, warnings, in, out, err);
  }
  const RequestResult answer =
      AnswerRequest(options.operation, options.args, calendar, options.flags);
  warnings.See(answer.days);
  if (!answer.error.empty()) {
    Warn(err, answer.error);
    return answer.exit_code;
  }
  if (!answer.is_list || !answer.result.empty()) out << answer.result + "\n";
  out.flush();
  return answer.exit_code;
}

}  // namespace tallycal::tool
