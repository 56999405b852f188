#include "hours_cmd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <string_view>

#include "csv.h"
#include "fields.h"

#include "engine/date_text.h"

namespace tallycal::tool {

namespace {

constexpr int kFailed = 1;
constexpr int kInputError = 2;
// The longest batch line, as the day commands take it.
constexpr size_t kMaxLine = 4096;

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

bool IsGregorian(int64_t y, int m, int d) {
  static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kLength[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Digits at [at, at + n) of `t`, or -1.
int Digits(const std::string& t, size_t at, size_t n) {
  if (at + n > t.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

// "YYYY-MM-DD" as days since 1970-01-01.
std::optional<int64_t> DateDays(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  const int y = Digits(t, 0, 4), m = Digits(t, 5, 2), d = Digits(t, 8, 2);
  if (y < 0 || m < 0 || d < 0 || !IsGregorian(y, m, d)) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

}  // namespace

std::optional<hours::Instant> ParseInstant(const std::string& text, const hours::ZoneRules& zone,
                                           const std::function<hours::Instant()>& now) {
  if (text == "now") return now();
  if (text.size() < 16 || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) {
    return std::nullopt;
  }
  const std::optional<int64_t> days = DateDays(text.substr(0, 10));
  const int h = Digits(text, 11, 2), mi = text[13] == ':' ? Digits(text, 14, 2) : -1;
  if (!days || h < 0 || h > 23 || mi < 0 || mi > 59) return std::nullopt;
  size_t at = 16;
  int s = 0;
  if (at < text.size() && text[at] == ':') {
    s = Digits(text, at + 1, 2);
    if (s < 0 || s > 59) return std::nullopt;
    at += 3;
  }
  const int64_t local = *days * hours::kDaySeconds + h * 3600 + mi * 60 + s;
  if (at == text.size()) return hours::ResolveLocal(zone, local);
  if (at + 1 == text.size() && (text[at] == 'Z' || text[at] == 'z')) return local;
  if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
    const int oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    const int offset = (text[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    return local - offset;
  }
  return std::nullopt;
}

std::string FormatInstant(hours::Instant t, const hours::ZoneRules& zone, bool utc) {
  const int32_t offset = utc ? 0 : zone.OffsetAt(t);
  const int64_t local = t + offset;
  int64_t y = 0;
  int m = 0, d = 0;
  CivilFromDays(FloorDiv(local, hours::kDaySeconds), y, m, d);
  const int64_t sod = local - FloorDiv(local, hours::kDaySeconds) * hours::kDaySeconds;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y),
                m, d, static_cast<int>(sod / 3600), static_cast<int>(sod / 60 % 60),
                static_cast<int>(sod % 60));
  std::string out = buffer;
  if (utc) return out + "Z";
  const int32_t a = offset < 0 ? -offset : offset;
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', a / 3600,
                a / 60 % 60);
  return out + buffer;
}

std::optional<int64_t> ParseDuration(const std::string& text) {
  std::string t = text;
  int64_t sign = 1;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    sign = t[0] == '-' ? -1 : 1;
    t = t.substr(1);
  }
  if (t.empty()) return std::nullopt;
  // A number of at most 9 digits at `at`.
  auto number = [&](size_t& at) -> int64_t {
    size_t start = at;
    int64_t v = 0;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at])) && at - start < 9) {
      v = v * 10 + (t[at++] - '0');
    }
    return at == start ? -1 : v;
  };
  size_t at = 0;
  if (t.find(':') != std::string::npos) {  // H:MM[:SS]
    const int64_t h = number(at);
    if (h < 0 || at >= t.size() || t[at] != ':') return std::nullopt;
    const int mm = Digits(t, at + 1, 2);
    at += 3;
    int ss = 0;
    if (at < t.size()) {
      if (t[at] != ':') return std::nullopt;
      ss = Digits(t, at + 1, 2);
      at += 3;
    }
    if (mm < 0 || mm > 59 || ss < 0 || ss > 59 || at != t.size()) return std::nullopt;
    return sign * (h * 3600 + mm * 60 + ss);
  }
  if (t.size() > 2 && (t[0] == 'P' || t[0] == 'p') && (t[1] == 'T' || t[1] == 't')) at = 2;
  // Units in the order h, m, s, each at most once; at least one.
  static constexpr char kUnits[] = {'h', 'm', 's'};
  static constexpr int64_t kSeconds[] = {3600, 60, 1};
  size_t next_unit = 0;
  int64_t total = 0;
  while (at < t.size()) {
    const int64_t v = number(at);
    if (v < 0 || at >= t.size()) return std::nullopt;
    const char u = static_cast<char>(std::tolower(static_cast<unsigned char>(t[at++])));
    size_t k = next_unit;
    while (k < 3 && kUnits[k] != u) ++k;
    if (k == 3) return std::nullopt;
    total += v * kSeconds[k];
    next_unit = k + 1;
  }
  if (next_unit == 0) return std::nullopt;
  return sign * total;
}

std::string FormatDuration(int64_t seconds, bool as_seconds) {
  if (as_seconds) return std::to_string(seconds);
  const uint64_t a =
      seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%llu:%02llu:%02llu", seconds < 0 ? "-" : "",
                static_cast<unsigned long long>(a / 3600),
                static_cast<unsigned long long>(a / 60 % 60),
                static_cast<unsigned long long>(a % 60));
  return buffer;
}

size_t HoursFieldCount(const std::string& operation) {
  return operation == "is-open" || operation == "next-open" || operation == "next-close" ? 1 : 2;
}

namespace {

// One request's answer: its text (sessions: one line each), or an error.
struct HoursAnswer {
  std::string text;
  std::vector<std::string> lines;  // sessions: "OPEN CLOSE" each
  std::string error;
  int code = 0;
};

HoursAnswer Answer(const HoursRequest& r, const hours::Schedule& s,
                   const std::vector<std::string>& a, const std::function<hours::Instant()>& now) {
  HoursAnswer answer;
  auto fail = [&](const std::string& message, int code) {
    answer.error = message;
    answer.code = code;
    return answer;
  };
  const hours::ZoneRules& zone = s.zone();
  const std::string range = "outside the calendar's hours (1900-01-01 to 2099-12-31)";
  std::string bad;
  auto instant = [&](const std::string& text) -> std::optional<hours::Instant> {
    std::optional<hours::Instant> t = ParseInstant(text, zone, now);
    if (!t) {
      bad = "\"" + text +
            "\" is not a time (RFC 3339 such as 2026-03-27T16:00:00+01:00 or ...Z, a local "
            "time 2026-03-27T16:00, or now)";
      return std::nullopt;
    }
    if (*t < s.first() || *t > s.last()) {
      bad = "\"" + text + "\" is " + range;
      return std::nullopt;
    }
    return t;
  };
  auto print = [&](std::optional<hours::Instant> t) {
    if (!t) return fail("no answer " + range, kFailed);
    answer.text = FormatInstant(*t, zone, r.utc);
    return answer;
  };
  if (r.operation == "between") {
    const auto from = instant(a[0]);
    if (!from) return fail(bad, kInputError);
    const auto to = instant(a[1]);
    if (!to) return fail(bad, kInputError);
    answer.text = FormatDuration(*s.WorkingTime(*from, *to), r.seconds);
    return answer;
  }
  if (r.operation == "add" || r.operation == "sub") {
    auto t = instant(a[0]);
    if (!t) return fail(bad, kInputError);
    const std::optional<int64_t> d = ParseDuration(a[1]);
    if (!d) {
      return fail("\"" + a[1] + "\" is not a duration (H:MM[:SS], 4h30m or PT4H30M, with a sign)",
                  kInputError);
    }
    if (r.roll && !*s.IsOpen(*t)) {
      t = s.NextOpen(*t);
      if (!t) return print(t);
    }
    return print(s.Add(*t, r.operation == "add" ? *d : -*d));
  }
  if (r.operation == "is-open") {
    const auto t = instant(a[0]);
    if (!t) return fail(bad, kInputError);
    const bool open = *s.IsOpen(*t);
    answer.text = open ? "yes" : "no";
    answer.code = open ? 0 : kFailed;
    return answer;
  }
  if (r.operation == "next-open" || r.operation == "next-close") {
    const auto t = instant(a[0]);
    if (!t) return fail(bad, kInputError);
    return print(r.operation == "next-open" ? s.NextOpen(*t) : s.NextClose(*t));
  }
  // sessions FROM_DATE TO_DATE
  int32_t days[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string& text = a[static_cast<size_t>(i)];
    // "today": the date now in the calendar's zone.
    const std::optional<int64_t> d =
        text == "today" ? std::optional<int64_t>(s.LocalDay(now()) - hours::kUnixEpochDay)
                        : DateDays(text);
    if (!d) return fail("\"" + text + "\" is not a date (YYYY-MM-DD, or today)", kInputError);
    days[i] = static_cast<int32_t>(*d + hours::kUnixEpochDay);
  }
  if (r.inclusive) ++days[1];
  if (days[1] < days[0]) return fail("TO is before FROM", kInputError);
  const auto sessions = s.Sessions(days[0], days[1]);
  if (!sessions) return fail("the dates are " + range, kInputError);
  for (const hours::Session& session : *sessions) {
    answer.lines.push_back(FormatInstant(session.open, zone, r.utc) + " " +
                           FormatInstant(session.close, zone, r.utc));
  }
  return answer;
}

// A batch answer on one line: sessions as "OPEN/CLOSE" pairs separated by blanks.
std::string OneLine(const HoursAnswer& answer) {
  if (answer.lines.empty()) return answer.text;
  std::string line;
  for (std::string session : answer.lines) {
    session[session.find(' ')] = '/';
    line += (line.empty() ? "" : " ") + session;
  }
  return line;
}

std::string_view Trimmed(std::string_view value) {
  const size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The 0-based index of each request column of `csv` (the first `count` when none
// are named); an error for a column that is not there.
std::optional<std::vector<size_t>> CsvColumns(const HoursCsv& csv, size_t count,
                                              const CsvRecord* header, std::string& error) {
  std::vector<size_t> index;
  if (csv.columns.empty()) {
    for (size_t i = 0; i < count; ++i) index.push_back(i);
    return index;
  }
  if (csv.columns.size() != count) {
    error = "--columns: the request takes " + std::to_string(count) + " column" +
            (count == 1 ? "" : "s");
    return std::nullopt;
  }
  for (const std::string& column : csv.columns) {
    if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos &&
        column.size() < 9) {
      const size_t position = std::stoul(column);
      if (position == 0) {
        error = "--columns: positions count from 1";
        return std::nullopt;
      }
      index.push_back(position - 1);
      continue;
    }
    if (header == nullptr) {
      error = "--columns: column \"" + column + "\" is named, which needs --header";
      return std::nullopt;
    }
    size_t found = header->fields.size();
    for (size_t i = 0; i < header->fields.size() && found == header->fields.size(); ++i) {
      const std::string& v = header->fields[i].value;
      if ((csv.trim ? Trimmed(v) : std::string_view(v)) == column) found = i;
    }
    if (found == header->fields.size()) {
      error = "--columns: no column \"" + column + "\" in the header";
      return std::nullopt;
    }
    index.push_back(found);
  }
  return index;
}

// The next line of `in` without its LF, at most kMaxLine bytes of it (and a CR)
// kept: a longer one sets `too_long` and is read past. False at the end.
bool ReadLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  std::streambuf* buffer = in.rdbuf();
  int c = buffer == nullptr ? EOF : buffer->sbumpc();
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = buffer->sbumpc()) {
    if (line.size() <= kMaxLine) {
      line.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
  }
  // A line of kMaxLine bytes and its CR fits; one byte more does not.
  too_long = too_long || (line.size() > kMaxLine && line.back() != '\r');
  return true;
}

// Batch mode: a request a line (fields as the day commands split them), or a CSV
// record with the result appended.
int RunHoursBatch(const HoursRequest& r, const hours::Schedule& s, std::istream& in,
                  std::ostream& out, std::ostream& err,
                  const std::function<hours::Instant()>& now) {
  const size_t wanted = HoursFieldCount(r.operation);
  int status = 0;
  auto bad = [&](long line, const std::string& message, int code) {
    status = std::max(status, code);
    err << "tallycal: line " << line << ": " << message << "\n";
  };
  if (r.csv.delimiter == 0) {
    std::string line;
    long number = 0;
    bool too_long = false;
    while (ReadLine(in, line, too_long)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t count = 0;
      const std::vector<std::string> fields = SplitFields(line, wanted, count);
      if (too_long || line.find('\0') != std::string::npos) {
        bad(number, too_long ? "the line is longer than 4096 bytes" : "the line holds a NUL byte",
            kInputError);
        out << "\n";
        continue;
      }
      if (count != wanted) {
        bad(number, FieldCountError(wanted, count), kInputError);
        out << "\n";
        continue;
      }
      const HoursAnswer answer = Answer(r, s, fields, now);
      if (!answer.error.empty()) bad(number, answer.error, answer.code);
      out << (answer.error.empty() ? OneLine(answer) : "") << "\n";
    }
    out.flush();
    return status;
  }
  const char delimiter = r.csv.delimiter;
  CsvReader reader(in, delimiter, 0, kMaxLine);
  CsvRecord record;
  std::optional<std::vector<size_t>> columns;
  bool have_header = !r.csv.header;
  std::string error;
  if (have_header && !(columns = CsvColumns(r.csv, wanted, nullptr, error))) {
    err << "tallycal: " << error << "\n";
    return kInputError;
  }
  while (reader.Next(record)) {
    if (record.kind != CsvRecord::Kind::kFields) {
      out << CsvRaw(record, delimiter) << record.end;
      continue;
    }
    if (!have_header) {
      have_header = true;
      if (!(columns = CsvColumns(r.csv, wanted, &record, error))) {
        err << "tallycal: " << error << "\n";
        return kInputError;
      }
      out << CsvRaw(record, delimiter) << delimiter << CsvQuote(r.csv.result_name, delimiter)
          << (record.end.empty() ? "\n" : record.end);
      continue;
    }
    std::string result;
    const size_t needed = *std::max_element(columns->begin(), columns->end()) + 1;
    if (!record.error.empty()) {
      bad(record.line, record.error, kInputError);
    } else if (record.fields.size() < needed) {
      bad(record.line,
          "expected at least " + std::to_string(needed) + " fields, got " +
              std::to_string(record.fields.size()),
          kInputError);
    } else {
      std::vector<std::string> fields;
      for (size_t c : *columns) {
        const std::string& v = record.fields[c].value;
        fields.emplace_back(r.csv.trim ? Trimmed(v) : std::string_view(v));
      }
      // An empty cell is a missing value: an empty result, no error.
      if (std::none_of(fields.begin(), fields.end(),
                       [](const std::string& f) { return f.empty(); })) {
        const HoursAnswer answer = Answer(r, s, fields, now);
        if (!answer.error.empty()) bad(record.line, answer.error, answer.code);
        if (answer.error.empty()) result = OneLine(answer);
      }
    }
    out << CsvRaw(record, delimiter) << delimiter << CsvQuote(result, delimiter)
        << (record.end.empty() ? "\n" : record.end);
  }
  out.flush();
  return status;
}

}  // namespace

int RunHours(const HoursRequest& r, std::istream& in, std::ostream& out, std::ostream& err,
             const source::SourceLoader& load, const source::ShippedLoader& shipped,
             const std::function<hours::Instant()>& now) {
  auto fail = [&](const std::string& message, int code) {
    err << "tallycal: " << message << "\n";
    return code;
  };
  const bool batch = r.arguments.size() == 1 && r.arguments[0] == "-";
  const size_t wanted = HoursFieldCount(r.operation);
  if (!batch && r.arguments.size() != wanted) {
    return fail(r.operation + " takes " + std::to_string(wanted) + " argument" +
                    (wanted == 1 ? "" : "s") + ", or - to read requests from standard input",
                kInputError);
  }
  if (!batch && r.csv.delimiter != 0) {
    return fail("--delimiter applies to batch mode only: give - in place of the arguments",
                kInputError);
  }
  const source::SourceFile file = load(r.source);
  if (!file.found) return fail("cannot read " + r.source + ": " + file.error, kInputError);
  engine::SourceCalendar made = engine::Calendar::FromSource(file.text, r.source, load, shipped);
  for (const std::string& e : made.errors) err << "tallycal: " << e << "\n";
  if (!made.errors.empty()) return kInputError;
  const engine::Calendar& calendar = *made.calendar;
  std::vector<std::string> codes;
  for (calendar::CalendarIndex i = 0; i < calendar::kEntryCount; ++i) {
    std::string code = engine::StoredCode(calendar.bytes(), i);
    if (!code.empty()) codes.push_back(code);
  }
  std::string listed;
  for (const std::string& c : codes) listed += (listed.empty() ? "" : ", ") + c;
  std::string code = r.code;
  if (code.empty()) {
    if (codes.size() != 1) {
      return fail(r.source + " holds " + std::to_string(codes.size()) +
                      " calendars; name one with --calendar (" + listed + ")",
                  kInputError);
    }
    code = codes.front();
  }
  const engine::Selection selected = calendar.Select(code);
  if (selected.outcome != engine::SelectOutcome::kSelected) {
    return fail(r.source + " has no calendar \"" + code + "\" (it has " + listed + ")",
                kInputError);
  }
  const hours::Schedule* s = calendar.hours(selected.index);
  if (s == nullptr) {
    return fail("calendar \"" + engine::StoredCode(calendar.bytes(), selected.index) + "\" of " +
                    r.source + " has no working hours",
                kInputError);
  }
  if (batch) return RunHoursBatch(r, *s, in, out, err, now);
  const HoursAnswer answer = Answer(r, *s, r.arguments, now);
  if (!answer.error.empty()) return fail(answer.error, answer.code);
  if (answer.lines.empty() && r.operation != "sessions") out << answer.text << "\n";
  for (const std::string& line : answer.lines) out << line << "\n";
  return answer.code;
}

}  // namespace tallycal::tool
