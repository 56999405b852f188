// tallycal: builds, prints and checks calendar files, converts dates and does
// working-day arithmetic through the library's exports.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/file_format.h"
#include "calendar/file_writer.h"
#include "calendar_tool.h"
#include "tallycal.h"
#include "text/normalise.h"

#ifndef TALLYCAL_VERSION
#define TALLYCAL_VERSION "0"
#endif

namespace {

namespace tool = tallycal::tool;
namespace cal = tallycal::calendar;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// An input error that ends the command with exit code 2.
struct InputError {
  std::string message;
};

// A failed library call (a calendar that does not load, a code it would refuse):
// exit code 1.
struct CallError {
  std::string message;
};

void Warn(const std::string& message) {
  std::fprintf(stderr, "tallycal: %s\n", message.c_str());
}

// Writes to standard output; a reader that went away (broken pipe) ends the
// process quietly.
void Out(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && errno == EPIPE) {
    _exit(kOk);
  }
}

void FlushOut() {
  if (std::fflush(stdout) != 0 && errno == EPIPE) _exit(kOk);
}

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

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename, so a reader never sees a partial file.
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

// ---- calendar build / show / check

int CalendarBuild(const std::string& source, const std::string& output) {
  const std::string text = ReadWholeFile(source);
  const tool::SourceResult read = tool::ReadCalendarSource(text, source);
  for (const tool::SourceError& e : read.errors) Warn(tool::FormatError(e));
  if (!read.errors.empty()) return kUsage;
  WriteAtomically(output, tallycal::calendar::EncodeCalendarFile(read.calendars));
  return kOk;
}

int CalendarShow(const std::string& file) {
  const std::string bytes = ReadWholeFile(file);
  const tool::ShowResult shown = tool::ShowCalendarFile(Bytes(bytes));
  Out(shown.source);
  FlushOut();
  for (const std::string& issue : shown.issues) Warn(file + ": " + issue);
  return shown.issues.empty() ? kOk : kFailed;
}

int CalendarCheck(const std::string& file) {
  const std::string bytes = ReadWholeFile(file);
  const std::vector<tool::Problem> problems = tool::CheckCalendarFile(Bytes(bytes));
  for (const tool::Problem& p : problems) Out(file + ": " + tool::FormatProblem(p) + "\n");
  if (problems.empty()) Out(file + ": ok\n");
  return problems.empty() ? kOk : kFailed;
}

// ---- the loaded calendar

// The sample calendar: installed under share/tallycal beside the bin folder, or
// next to the executable in the build tree.
std::string SampleCalendar() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) throw InputError{"no --file given and the executable's folder is unknown"};
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/'));
  for (const std::string& candidate :
       {dir + "/../share/tallycal/sample.cal", dir + "/sample.cal"}) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  throw InputError{"no --file given and no sample calendar at " + dir +
                   "/../share/tallycal/sample.cal"};
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Why LOADCALENDAR refused the file that the tool holds open, from what the
// library checks before it reads: a regular file, a write permission bit, the
// size. The tool never loads the file a second way to find out.
std::string LoadFailure(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "cannot be loaded";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if ((st.st_mode & 0222) == 0) {
    return "read-only (no write permission bit); the library refuses read-only files";
  }
  if (st.st_size < static_cast<off_t>(cal::kHeaderSize)) {
    return "too short for a calendar file (less than 176 bytes)";
  }
  if (st.st_size > static_cast<off_t>(cal::kMaxFileSize)) {
    return "too long for a calendar file (more than 65535 bytes)";
  }
  return "cannot be loaded";
}

// The name that LOADCALENDAR opens for `name`: its first 255 bytes with the blanks
// tidied, cut to 79.
std::string NameAsOpened(const std::string& name) {
  tallycal::text::ShortText text = tallycal::text::ShortText::Of(name.c_str());
  tallycal::text::NormaliseFileNameKeepCase(text);
  text.Truncate(79);
  return std::string(text.View());
}

// A calendar file loaded through LOADCALENDAR, with its bytes for the lookup.
class LoadedCalendar {
 public:
  // The library tidies names (blanks, 79 bytes); the tool opens the user's path
  // itself and hands the library the path of that open file descriptor, which
  // survives the tidying whatever the user's path looks like.
  explicit LoadedCalendar(const std::string& path) : path_(path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      throw LoadError(errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno));
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    const bool proc = stat(name.c_str(), &st) == 0;
    // Without /proc the path itself is given, when the tidying leaves it as it is.
    const std::string given = proc ? name : path;
    if (!proc && NameAsOpened(path) != path) {
      close(fd);
      throw LoadError("the name cannot be handed to the library (no /proc/self/fd)");
    }
    std::string why;
    if (LOADCALENDAR(&handle_, given.c_str()) != 1) {
      why = LoadFailure(fd);
    } else {
      ReadBytes(fd);
    }
    close(fd);
    if (!why.empty() || bytes_.size() < cal::kHeaderSize) {
      if (handle_ != 0) DESTROYCALENDAR(&handle_);
      throw LoadError(why.empty() ? "changed while loading" : why);
    }
  }
  ~LoadedCalendar() {
    if (handle_ != 0) DESTROYCALENDAR(&handle_);
  }
  LoadedCalendar(const LoadedCalendar&) = delete;
  LoadedCalendar& operator=(const LoadedCalendar&) = delete;

  const uint16_t* handle() const { return &handle_; }

  // Refuses, as the library would, a code that selects no calendar.
  void RequireCode(const std::string& code) const {
    std::string upper = code;
    cal::UpperCodeInPlace(upper.data());
    cal::CalendarCode padded;
    cal::PadCalendarCode(upper.c_str(), padded);
    cal::CalendarIndex index = 0;
    if (cal::LookupCalendar(bytes_.data(), padded, index)) return;
    std::string codes;
    for (uint32_t i = 0; i < cal::kEntryCount; ++i) {
      const cal::CalendarEntry e = cal::ReadEntry(bytes_.data(), static_cast<uint8_t>(i));
      std::string c(e.code.bytes, cal::kCodeLength);
      c.erase(c.find_last_not_of(' ') + 1);
      if (!c.empty()) codes += (codes.empty() ? "" : ", ") + c;
    }
    throw CallError{"no calendar " + Quoted(code) + " in " + path_ + "; its codes are " + codes};
  }

 private:
  CallError LoadError(const std::string& why) const {
    return CallError{"cannot load calendar " + path_ + ": " + why};
  }

  void ReadBytes(int fd) {
    bytes_.resize(cal::kMaxFileSize);
    size_t done = 0;
    while (done < bytes_.size()) {
      const ssize_t n =
          pread(fd, bytes_.data() + done, bytes_.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes_.resize(done);
  }

  std::string path_;
  uint16_t handle_ = 0;
  std::vector<uint8_t> bytes_;
};

// ---- operations, one per command, on the fields of one request

enum class Op { kDif, kAdd, kSub, kToUnits, kToSql, kToArt };

struct OpInfo {
  const char* name;
  std::vector<const char*> fields;
  bool needs_calendar;
};

const OpInfo& Info(Op op) {
  static const OpInfo kInfo[] = {
      {"dif", {"from", "to"}, true},    {"add", {"date", "count"}, true},
      {"sub", {"date", "count"}, true}, {"to-units", {"date"}, false},
      {"to-sql", {"units"}, false},     {"to-art", {"value"}, false},
  };
  return kInfo[static_cast<int>(op)];
}

// The result of one request: its text, whether it is a JSON number, or an error.
struct Outcome {
  std::string result;
  bool number = false;
  std::string error;  // non-empty: the request failed
  int exit_code = kOk;
};

bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  const char* end = text.data() + text.size();
  const char* begin = text.data();
  if (begin != end && *begin == '+') ++begin;
  auto [p, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && p == end && begin != end && value >= low && value <= high;
}

std::string NotSql(const char* what, const std::string& text) {
  return std::string(what) + " " + Quoted(text) +
         " is not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)";
}

Outcome Run(Op op, const std::vector<std::string>& f, const uint16_t* handle,
            const std::string& code) {
  Outcome out;
  auto fail = [&](std::string message, int exit_code) {
    out.error = std::move(message);
    out.exit_code = exit_code;
    return out;
  };
  std::vector<char> code_buffer(code.begin(), code.end());
  code_buffer.push_back('\0');
  int32_t units = 0;
  char text[32] = {};
  switch (op) {
    case Op::kDif: {
      int16_t count = 0;
      if (DCALDIF(handle, code_buffer.data(), f[0].c_str(), f[1].c_str(), &count) != 1) {
        if (DSQLTOUNITS(f[0].c_str(), &units) != 1) return fail(NotSql("FROM", f[0]), kFailed);
        if (DSQLTOUNITS(f[1].c_str(), &units) != 1) return fail(NotSql("TO", f[1]), kFailed);
        return fail("DCALDIF returned 0", kFailed);
      }
      out.result = std::to_string(count);
      out.number = true;
      return out;
    }
    case Op::kAdd:
    case Op::kSub: {
      int64_t n = 0;
      if (!ParseInt(f[1], -32768, 32767, n)) {
        return fail("COUNT " + Quoted(f[1]) + " is not a whole number from -32768 to 32767",
                    kUsage);
      }
      const auto count = static_cast<int16_t>(n);
      const bool add = op == Op::kAdd;
      const int32_t r = add ? DCALADD(handle, code_buffer.data(), f[0].c_str(), text, &count)
                            : DCALSUB(handle, code_buffer.data(), f[0].c_str(), text, &count);
      if (r != 1) {
        if (DSQLTOUNITS(f[0].c_str(), &units) != 1) return fail(NotSql("DATE", f[0]), kFailed);
        return fail(std::string(add ? "DCALADD" : "DCALSUB") +
                        " returned 0: the move cannot end, or its result lies outside "
                        "1900-01-01..32767-12-31",
                    kFailed);
      }
      out.result = text;
      return out;
    }
    case Op::kToUnits:
      if (DSQLTOUNITS(f[0].c_str(), &units) != 1 && DARTTOUNITS(f[0].c_str(), &units) != 1) {
        return fail(Quoted(f[0]) +
                        " is neither an SQL date (2024-02-05) nor an ART date "
                        "(15-Jan-91)",
                    kFailed);
      }
      out.result = std::to_string(units);
      out.number = true;
      return out;
    case Op::kToSql:
    case Op::kToArt: {
      int64_t n = 0;
      if (!ParseInt(f[0], INT32_MIN, INT32_MAX, n)) {
        if (op == Op::kToSql) {
          return fail("UNITS " + Quoted(f[0]) + " is not a 32-bit whole number", kUsage);
        }
        if (DSQLTOUNITS(f[0].c_str(), &units) != 1 && DARTTOUNITS(f[0].c_str(), &units) != 1) {
          return fail(Quoted(f[0]) + " is neither a day number nor a date", kFailed);
        }
        n = units;
      }
      units = static_cast<int32_t>(n);
      const int32_t r = op == Op::kToSql ? DUNITSTOSQL(text, &units) : DUNITSTOART(text, &units);
      if (r != 1) return fail("the conversion returned 0", kFailed);
      out.result = text;
      return out;
    }
  }
  return out;
}

// ---- batch mode

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", b);  // bytes read as Latin-1
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Fields of one line: split at TABs when the line has one (a final TAB ends the
// last field), else at runs of blanks.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  if (line.find('\t') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      fields.emplace_back(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
      if (start == line.size()) break;
    }
    return fields;
  }
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.emplace_back(line.substr(start, i - start));
  }
  return fields;
}

int RunBatch(Op op, bool json, const uint16_t* handle, const std::string& code) {
  const OpInfo& info = Info(op);
  int status = kOk;
  char* buffer = nullptr;
  size_t capacity = 0;
  long number = 0;
  ssize_t got = 0;
  while ((got = getline(&buffer, &capacity, stdin)) >= 0) {
    ++number;
    std::string_view line(buffer, static_cast<size_t>(got));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> fields = SplitFields(line);
    Outcome o;
    if (fields.size() != info.fields.size()) {
      o.error = "expected " + std::to_string(info.fields.size()) + " field" +
                (info.fields.size() == 1 ? "" : "s") + ", got " + std::to_string(fields.size());
    } else {
      o = Run(op, fields, handle, code);
    }
    if (!o.error.empty()) {
      status = kFailed;
      Warn("line " + std::to_string(number) + ": " + o.error);
    }
    if (!json) {
      Out(o.error.empty() ? o.result + "\n" : "\n");
      continue;
    }
    std::string obj = "{\"line\":" + std::to_string(number);
    if (fields.size() == info.fields.size()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        obj += ",\"" + std::string(info.fields[i]) + "\":" + JsonString(fields[i]);
      }
    } else {
      obj += ",\"fields\":[";
      for (size_t i = 0; i < fields.size(); ++i) obj += (i ? "," : "") + JsonString(fields[i]);
      obj += "]";
    }
    if (o.error.empty()) {
      obj += ",\"result\":" + (o.number ? o.result : JsonString(o.result));
    } else {
      obj += ",\"error\":" + JsonString(o.error);
    }
    Out(obj + "}\n");
  }
  std::free(buffer);
  FlushOut();
  return status;
}

// ---- the command line

struct Request {
  Op op;
  std::vector<std::string> args;
  std::string file;
  std::string code;
  std::string format = "text";
};

int RunRequest(const Request& r) {
  const OpInfo& info = Info(r.op);
  const bool batch = r.args.size() == 1 && r.args[0] == "-";
  if (!batch && r.args.size() != info.fields.size()) {
    throw InputError{std::string(info.name) + " takes " + std::to_string(info.fields.size()) +
                     " argument" + (info.fields.size() == 1 ? "" : "s") +
                     ", or - to read requests from standard input"};
  }
  std::unique_ptr<LoadedCalendar> loaded;
  const uint16_t* handle = nullptr;
  if (info.needs_calendar) {
    loaded = std::make_unique<LoadedCalendar>(r.file.empty() ? SampleCalendar() : r.file);
    loaded->RequireCode(r.code);
    handle = loaded->handle();
  }
  if (batch) return RunBatch(r.op, r.format == "json", handle, r.code);
  const Outcome o = Run(r.op, r.args, handle, r.code);
  if (!o.error.empty()) {
    Warn(o.error);
    return o.exit_code;
  }
  Out(o.result + "\n");
  FlushOut();
  return kOk;
}

constexpr const char* kBatchHelp =
    "Batch mode: give - in place of the arguments to read one request per line from\n"
    "standard input and write one result per line (an empty line for a bad request,\n"
    "with an error naming the line number on standard error). Fields are separated by\n"
    "a TAB when the line has one (a final TAB ends the last field), else by runs of\n"
    "blanks; a trailing CR is dropped. --format json writes one JSON object per line.\n";

int Main(int argc, char** argv) {
  CLI::App app{"tallycal: working-day calendars and date texts"};
  app.name("tallycal");
  app.set_version_flag("--version", "tallycal " TALLYCAL_VERSION);
  app.require_subcommand(1);

  std::string source, output, file;
  CLI::App* calendar = app.add_subcommand("calendar", "build, show or check calendar files");
  calendar->require_subcommand(1);
  CLI::App* build = calendar->add_subcommand("build", "build a calendar file from TOML source");
  build->add_option("SOURCE", source, "TOML source file")->required();
  build->add_option("-o,--output", output, "calendar file to write")->required();
  CLI::App* show = calendar->add_subcommand("show", "print a calendar file as TOML source");
  show->add_option("FILE", file, "calendar file")->required();
  CLI::App* check = calendar->add_subcommand("check", "check a calendar file's constraints");
  check->add_option("FILE", file, "calendar file")->required();

  Request request{Op::kDif, {}, {}, {}, "text"};
  struct Command {
    Op op;
    const char* help;
    const char* example;
  };
  const Command commands[] = {
      {Op::kDif, "working days in [FROM, TO) on a calendar (negative when TO < FROM)",
       "printf '2024-12-20 2025-01-06\\n' | tallycal dif -"},
      {Op::kAdd, "DATE moved forward by COUNT working days",
       "printf '2024-12-20\\t5\\n' | tallycal add --code STD -"},
      {Op::kSub, "DATE moved back by COUNT working days",
       "printf '2025-01-06 5\\n' | tallycal sub -"},
      {Op::kToUnits, "day number of an SQL (2024-02-05) or ART (15-Jan-91) date",
       "printf '2024-02-05\\n15-Jan-91\\n' | tallycal to-units -"},
      {Op::kToSql, "SQL date text of a day number", "printf '12924\\n' | tallycal to-sql -"},
      {Op::kToArt, "ART date text of a day number or a date",
       "printf '12924\\n2024-02-05\\n' | tallycal to-art -"},
  };
  std::vector<std::pair<CLI::App*, Op>> subs;
  for (const Command& c : commands) {
    const OpInfo& info = Info(c.op);
    CLI::App* sub = app.add_subcommand(info.name, c.help);
    std::string fields;
    for (const char* f : info.fields) {
      std::string upper = f;
      for (char& ch : upper) ch = static_cast<char>(ch - 0x20);
      fields += " " + upper;
    }
    sub->footer(std::string(kBatchHelp) + "Batch fields:" + fields + "\nExample: " + c.example +
                "\n");
    sub->add_option("ARGS", request.args, ("the arguments" + fields + ", or -").c_str())
        ->required();
    if (info.needs_calendar) {
      sub->add_option("-f,--file", request.file,
                      "calendar file (default: the sample calendar installed with tallycal)");
      sub->add_option("-c,--code", request.code,
                      "calendar code (default: the empty code, which selects the file's "
                      "first calendar)");
    }
    sub->add_option("--format", request.format, "batch output: text or json")
        ->check(CLI::IsMember({"text", "json"}));
    subs.emplace_back(sub, c.op);
  }
  app.positionals_at_end(false);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    Warn(e.what());
    Warn("run tallycal --help for the usage");
    return kUsage;
  }
  try {
    if (build->parsed()) return CalendarBuild(source, output);
    if (show->parsed()) return CalendarShow(file);
    if (check->parsed()) return CalendarCheck(file);
    for (auto& [sub, op] : subs) {
      if (sub->parsed()) {
        request.op = op;
        return RunRequest(request);
      }
    }
  } catch (const InputError& e) {
    Warn(e.message);
    return kUsage;
  } catch (const CallError& e) {
    Warn(e.message);
    return kFailed;
  }
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  return Main(argc, argv);
}
