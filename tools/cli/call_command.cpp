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

// A calendar source rather than a calendar file: a path ending in ".toml".
bool IsSourcePath(const std::string& path) {
  return path.size() > 5 && path.compare(path.size() - 5, 5, ".toml") == 0;
}

size_t ReadLimit(const std::string& path) {
  return IsSourcePath(path) ? kMaxSourceSize : engine::kMaxFileSize;
}

InputFile ReadCalendarFile(const std::string& path) {
  return ReadInputFile(path, ReadLimit(path), IsSourcePath(path) ? "source" : "calendar file");
}

// The source of the shipped calendar `code`, answered as a source given with -f
// (its path ends in .toml).
InputFile ReadShipped(const std::string& code, std::string& path) {
  path = ShippedSourcePath(code);
  SourceFile file = LoadSourceFile(path);
  if (!file.found) throw InputError{"cannot read " + path + ": " + file.error};
  return InputFile{.bytes = std::move(file.text)};
}

// The calendar file of a working-day command: -f, or -s's shipped calendar, else
// the one TALLYCAL_FILE names (an empty value counts as none), else the sample
// calendar, which a warning names unless --quiet (a default the user did not
// choose should not pass unseen).
InputFile ReadCallCalendar(const CallOptions& options, std::ostream& err, std::string& path) {
  if (!options.shipped.empty()) return ReadShipped(options.shipped, path);
  if (!options.file.empty()) {
    path = options.file;
    return ReadCalendarFile(path);
  }
  const char* named = std::getenv("TALLYCAL_FILE");
  if (named != nullptr && *named != '\0') {
    path = named;
    std::string why;
    std::optional<InputFile> file = TryReadInputFile(path, ReadLimit(path), why);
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

// The calendar of a source (-f SOURCE.toml, or -s's shipped calendar), compiled
// as `calendar build` compiles it (its includes read relative to it, the shipped
// calendars it names from their folder); throws InputError with its errors.
// What the build warns of (holidays on rest days left out, a set no calendar
// uses) leaves every answer as it is and is left to `calendar build` and
// `calendar expand` to show.
std::unique_ptr<engine::Calendar> CompileCallSource(const std::string& path,
                                                    std::vector<uint8_t> text) {
  engine::SourceCalendar made = engine::Calendar::FromSource(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path,
      LoadSourceFile, LoadShippedCalendar);
  if (made.calendar == nullptr) {
    std::string errors;
    for (const std::string& e : made.errors) errors += (errors.empty() ? "" : "\ntallycal: ") + e;
    throw InputError{errors};
  }
  return std::move(made.calendar);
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
  std::unique_ptr<engine::Calendar> compiled;  // from a source (-f SOURCE.toml, -s CODE)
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
    if (IsSourcePath(path)) {
      // The source's file is answered by the exports as any other, unless its
      // calendars have make-up working days, which only the engine's calendar holds.
      compiled = CompileCallSource(path, std::move(bytes));
      const std::span<const uint8_t> built = compiled->bytes();
      bytes.assign(built.begin(), built.end());
      bool make_up = false;
      for (uint8_t i = 0; i < engine::kEntryCount; ++i) {
        make_up = make_up || !compiled->entry(i).make_up_days().empty();
      }
      if (make_up) calendar.engine = compiled.get();
    }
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
