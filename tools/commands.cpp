#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>

#include "batch.h"
#include "calendar_rules_cmd.h"
#include "calendar_tool.h"
#include "loaded_calendar.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError{"cannot read " + path + ": " + std::strerror(errno)};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError{"cannot read " + path};
  return text.str();
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".tallycal-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw InputError{"cannot create a file in " + dir + ": " + std::strerror(errno)};
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  const int saved = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(ok ? errno : saved);
    unlink(temp.c_str());
    throw InputError{"cannot write " + path + ": " + why};
  }
}

}  // namespace

int CalendarBuild(const std::string& source, const std::string& output, std::ostream& err) {
  const std::string text = ReadWholeFile(source);
  const SourceResult read = ReadCalendarSource(text, source, LoadSourceFile);
  for (const SourceError& e : read.errors) Warn(err, FormatError(e));
  if (!read.errors.empty()) return kExitUsage;
  for (SourceError w : read.warnings) {
    w.message = "warning: " + w.message;
    Warn(err, FormatError(w));
  }
  std::vector<SourceCalendar> calendars = read.calendars;
  for (const LeftOutHolidays& left : LeaveOutRestDayHolidays(calendars)) {
    Warn(err, source + ": " + FormatLeftOut(left));
  }
  WriteAtomically(output, WriteCalendarFile(calendars));
  return kExitOk;
}

int CalendarShow(const std::string& file, std::ostream& out, std::ostream& err) {
  const std::string bytes = ReadWholeFile(file);
  const ShowResult shown = ShowCalendarFile(Bytes(bytes));
  out << shown.source;
  out.flush();
  for (const std::string& issue : shown.issues) Warn(err, file + ": " + issue);
  for (const std::string& note : shown.notes) Warn(err, file + ": note: " + note);
  return shown.issues.empty() ? kExitOk : kExitFailed;
}

int CalendarCheck(const std::string& file, const CheckFileOptions& options, std::ostream& out) {
  const std::string bytes = ReadWholeFile(file);
  calendar::CheckOptions check;
  check.rest_day_holidays_are_notes = options.keep_rest_day_holidays;
  const std::vector<Problem> problems = CheckCalendarFile(Bytes(bytes), check);
  bool refused = false;
  for (const Problem& p : problems) {
    out << file + ": " + calendar::FormatProblemWithSeverity(p) + "\n";
    refused = refused || calendar::IsRefusing(p);
  }
  if (problems.empty()) out << file + ": ok\n";
  return refused ? kExitFailed : kExitOk;
}

int RunCall(const CallOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  const OperationSpec& spec = SpecOf(options.operation);
  const bool batch = options.args.size() == 1 && options.args[0] == "-";
  if (!batch && options.args.size() != spec.fields.size()) {
    throw InputError{std::string(spec.name) + " takes " + std::to_string(spec.fields.size()) +
                     " argument" + (spec.fields.size() == 1 ? "" : "s") +
                     ", or - to read requests from standard input"};
  }
  std::unique_ptr<LoadedCalendar> loaded;
  CalendarChoice calendar{nullptr, options.code};
  calendar.conventions = options.conventions;
  if (spec.needs_calendar) {
    loaded = std::make_unique<LoadedCalendar>(options.file.empty() ? SampleCalendarPath()
                                                                   : options.file);
    loaded->RequireCode(options.code);
    calendar.handle = loaded->handle();
  }
  if (batch) {
    const BatchFormat format = options.format == "json" ? BatchFormat::kJson : BatchFormat::kText;
    if (options.csv.delimiter != 0) {
      const CodeCheck check = [&](const std::string& code) {
        try {
          if (loaded) loaded->RequireCode(code);
        } catch (const CallError& e) {
          return e.message;
        }
        return std::string();
      };
      return RunCsvBatch(options.operation, format, options.csv, calendar, check, in, out, err);
    }
    return RunBatch(options.operation, format, calendar, in, out, err);
  }
  const RequestResult answer = AnswerRequest(options.operation, options.args, calendar);
  if (!answer.error.empty()) {
    Warn(err, answer.error);
    return answer.exit_code;
  }
  if (!answer.is_list || !answer.result.empty()) out << answer.result + "\n";
  out.flush();
  return answer.exit_code;
}

}  // namespace tallycal::tool
