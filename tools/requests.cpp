#include "requests.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "conventions.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

const std::vector<OperationSpec> kOperations = {
    {Operation::kDif,
     "dif",
     {"from", "to"},
     true,
     "working days in [FROM, TO) on a calendar (negative when TO < FROM)",
     "printf '2024-12-20 2025-01-06\\n' | tallycal dif -"},
    {Operation::kAdd,
     "add",
     {"date", "count"},
     true,
     "DATE moved forward by COUNT working days",
     "printf '2024-12-20\\t5\\n' | tallycal add --code STD -"},
    {Operation::kSub,
     "sub",
     {"date", "count"},
     true,
     "DATE moved back by COUNT working days",
     "printf '2025-01-06 5\\n' | tallycal sub -"},
    {Operation::kToUnits,
     "to-units",
     {"date"},
     false,
     "day number of an SQL (2024-02-05) or ART (15-Jan-91) date",
     "printf '2024-02-05\\n15-Jan-91\\n' | tallycal to-units -"},
    {Operation::kToSql,
     "to-sql",
     {"units"},
     false,
     "SQL date text of a day number",
     "printf '12924\\n' | tallycal to-sql -"},
    {Operation::kToArt,
     "to-art",
     {"value"},
     false,
     "ART date text of a day number or a date",
     "printf '12924\\n2024-02-05\\n' | tallycal to-art -"},
    // The conventions (conventions.cpp answers them).
    {Operation::kIsWorkday,
     "is-workday",
     {"date"},
     true,
     "yes (exit 0) when DATE is a working day, else no (exit 1); 2 for an error",
     "printf '2024-12-25\\n2024-12-27\\n' | tallycal is-workday -"},
    {Operation::kRoll,
     "roll",
     {"date"},
     true,
     "DATE rolled onto a working day by --convention (default following)",
     "printf '2024-12-25\\n' | tallycal roll --convention preceding -"},
    {Operation::kList,
     "list",
     {"from", "to"},
     true,
     "the working days in [FROM, TO), one a line (--inclusive: [FROM, TO])",
     "printf '2024-12-23 2024-12-31\\n' | tallycal list -"},
    {Operation::kNth,
     "nth",
     {"n", "month"},
     true,
     "the N-th working day of MONTH (YYYY-MM); -1 the last; exit 1 when there is none",
     "printf '1 2025-01\\n-1 2025-01\\n' | tallycal nth -"},
};

// A decimal whole number in [low, high], with an optional '+'.
bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t& value) {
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

bool IsSqlDate(const std::string& text) {
  int32_t units = 0;
  return DSQLTOUNITS(text.c_str(), &units) == 1;
}

// DSQLTOUNITS, else DARTTOUNITS.
bool DateToUnits(const std::string& text, int32_t& units) {
  return DSQLTOUNITS(text.c_str(), &units) == 1 || DARTTOUNITS(text.c_str(), &units) == 1;
}

RequestResult Failure(std::string message, int exit_code) {
  RequestResult r;
  r.error = std::move(message);
  r.exit_code = exit_code;
  return r;
}

RequestResult Success(std::string text, bool is_number) {
  RequestResult r;
  r.result = std::move(text);
  r.is_number = is_number;
  return r;
}

// The days of a list result (one a line) as JSON strings separated by commas.
std::string JsonDays(std::string_view days) {
  std::string out;
  for (size_t start = 0; start < days.size();) {
    const size_t end = std::min(days.find('\n', start), days.size());
    out += (out.empty() ? "" : ",") + JsonString(days.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::span<const OperationSpec> AllOperations() {
  return kOperations;
}

const OperationSpec& SpecOf(Operation operation) {
  return kOperations[static_cast<size_t>(operation)];
}

RequestResult AnswerRequest(Operation operation, const std::vector<std::string>& f,
                            const CalendarChoice& calendar) {
  if (std::optional<RequestResult> answer = AnswerWithConventions(operation, f, calendar)) {
    return *answer;
  }
  // The library upper-cases the code in place, so it gets a copy.
  std::vector<char> code(calendar.code.begin(), calendar.code.end());
  code.push_back('\0');
  char text[32] = {};
  switch (operation) {
    case Operation::kDif: {
      int16_t count = 0;
      if (DCALDIF(calendar.handle, code.data(), f[0].c_str(), f[1].c_str(), &count) != 1) {
        if (!IsSqlDate(f[0])) return Failure(NotSql("FROM", f[0]), kExitFailed);
        if (!IsSqlDate(f[1])) return Failure(NotSql("TO", f[1]), kExitFailed);
        return Failure("DCALDIF returned 0", kExitFailed);
      }
      return Success(std::to_string(count), true);
    }
    case Operation::kAdd:
    case Operation::kSub: {
      int64_t n = 0;
      if (!ParseWhole(f[1], -32768, 32767, n)) {
        return Failure("COUNT " + Quoted(f[1]) + " is not a whole number from -32768 to 32767",
                       kExitUsage);
      }
      const auto count = static_cast<int16_t>(n);
      const bool add = operation == Operation::kAdd;
      const int32_t r = add ? DCALADD(calendar.handle, code.data(), f[0].c_str(), text, &count)
                            : DCALSUB(calendar.handle, code.data(), f[0].c_str(), text, &count);
      if (r != 1) {
        if (!IsSqlDate(f[0])) return Failure(NotSql("DATE", f[0]), kExitFailed);
        return Failure(std::string(add ? "DCALADD" : "DCALSUB") +
                           " returned 0: the move cannot end, or its result lies outside "
                           "1900-01-01..32767-12-31",
                       kExitFailed);
      }
      return Success(text, false);
    }
    case Operation::kToUnits: {
      int32_t units = 0;
      if (!DateToUnits(f[0], units)) {
        return Failure(
            Quoted(f[0]) + " is neither an SQL date (2024-02-05) nor an ART date (15-Jan-91)",
            kExitFailed);
      }
      return Success(std::to_string(units), true);
    }
    case Operation::kToSql:
    case Operation::kToArt: {
      int64_t n = 0;
      int32_t units = 0;
      if (ParseWhole(f[0], INT32_MIN, INT32_MAX, n)) {
        units = static_cast<int32_t>(n);
      } else if (operation == Operation::kToSql) {
        return Failure("UNITS " + Quoted(f[0]) + " is not a 32-bit whole number", kExitUsage);
      } else if (!DateToUnits(f[0], units)) {
        return Failure(Quoted(f[0]) + " is neither a day number nor a date", kExitFailed);
      }
      const int32_t r =
          operation == Operation::kToSql ? DUNITSTOSQL(text, &units) : DUNITSTOART(text, &units);
      if (r != 1) return Failure("the conversion returned 0", kExitFailed);
      return Success(text, false);
    }
    case Operation::kIsWorkday:
    case Operation::kRoll:
    case Operation::kList:
    case Operation::kNth:
      break;  // answered by AnswerWithConventions
  }
  return {};
}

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

std::string FieldCountError(size_t expected, size_t got) {
  return "expected " + std::to_string(expected) + " field" + (expected == 1 ? "" : "s") + ", got " +
         std::to_string(got);
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonLine(long line_number, const OperationSpec& spec,
                     const std::vector<std::string>& fields, const RequestResult& answer) {
  std::string obj = "{\"line\":" + std::to_string(line_number);
  if (fields.size() == spec.fields.size()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      obj.append(",\"").append(spec.fields[i]).append("\":").append(JsonString(fields[i]));
    }
  } else {
    obj += ",\"fields\":[";
    for (size_t i = 0; i < fields.size(); ++i)
      obj.append(i ? "," : "").append(JsonString(fields[i]));
    obj += "]";
  }
  if (answer.error.empty() && answer.is_list) {
    obj.append(",\"result\":[").append(JsonDays(answer.result)).append("]");
  } else if (answer.error.empty()) {
    obj.append(",\"result\":").append(answer.is_number ? answer.result : JsonString(answer.result));
  } else {
    obj += ",\"error\":" + JsonString(answer.error);
  }
  return obj + "}";
}

}  // namespace tallycal::tool
