#include "requests.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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

int32_t UnitsOf(const char* sql) {
  int32_t units = 0;
  DSQLTOUNITS(sql, &units);
  return units;
}

// DSQLTOUNITS, else DARTTOUNITS.
bool DateToUnits(const std::string& text, int32_t& units) {
  return DSQLTOUNITS(text.c_str(), &units) == 1 || DARTTOUNITS(text.c_str(), &units) == 1;
}

std::string SqlText(int32_t units) {
  char text[16] = {};
  DUNITSTOSQL(text, &units);
  return text;
}

// The longest span whose DCALDIF count cannot wrap: at most 32,767 days, so at
// most 32,767 working days, less at most as many unique holidays.
constexpr int32_t kLongestExactSpan = 32767;

// DCALDIF over [from, to) as the sum of its counts over consecutive sub-spans of
// at most kLongestExactSpan days. False when a call returns 0.
bool ExactCount(const CalendarChoice& calendar, int32_t from, int32_t to, int64_t& count) {
  count = 0;
  std::vector<char> code;
  for (int32_t at = from; at != to;) {
    const int32_t step =
        to > at ? std::min(to - at, kLongestExactSpan) : -std::min(at - to, kLongestExactSpan);
    const std::string a = SqlText(at), b = SqlText(at + step);
    code.assign(calendar.code.begin(), calendar.code.end());
    code.push_back('\0');
    int16_t part = 0;
    if (DCALDIF(calendar.handle, code.data(), a.c_str(), b.c_str(), &part) != 1) return false;
    count += part;
    at += step;
  }
  return true;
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
    out.append(out.empty() ? "" : ",").append(JsonString(days.substr(start, end - start)));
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

int32_t FirstDate() {
  static const int32_t day = UnitsOf("1900-01-01");
  return day;
}

int32_t LastDate() {
  static const int32_t day = UnitsOf("9999-12-31");
  return day;
}

int32_t LastGregorianDay() {
  static const int32_t day = UnitsOf("2100-02-28");
  return day;
}

RequestResult AnswerRequest(Operation operation, const std::vector<std::string>& f,
                            const CalendarChoice& calendar, const RequestFlags& flags) {
  if (std::optional<RequestResult> answer = AnswerWithConventions(operation, f, calendar, flags)) {
    return *answer;
  }
  // The library upper-cases the code in place, so it gets a copy.
  std::vector<char> code(calendar.code.begin(), calendar.code.end());
  code.push_back('\0');
  char text[32] = {};
  switch (operation) {
    case Operation::kDif: {
      int32_t from = 0, to = 0;
      if (DSQLTOUNITS(f[0].c_str(), &from) != 1) return Failure(NotSql("FROM", f[0]), kExitUsage);
      if (DSQLTOUNITS(f[1].c_str(), &to) != 1) return Failure(NotSql("TO", f[1]), kExitUsage);
      int16_t wrapped = 0;
      int64_t exact = 0;
      if (DCALDIF(calendar.handle, code.data(), f[0].c_str(), f[1].c_str(), &wrapped) != 1 ||
          !ExactCount(calendar, from, to, exact)) {
        return Failure("DCALDIF returned 0", kExitFailed);
      }
      RequestResult r;
      if (flags.wrap) {
        r = Success(std::to_string(wrapped), true);
      } else if (exact < INT16_MIN || exact > INT16_MAX) {
        r = Failure("the count " + std::to_string(exact) +
                        " lies outside -32768..32767; the library's 16-bit count wraps it to " +
                        std::to_string(wrapped) + " (--wrap prints that)",
                    kExitFailed);
      } else {
        r = Success(std::to_string(exact), true);
      }
      r.days = {from, to};
      return r;
    }
    case Operation::kAdd:
    case Operation::kSub: {
      int32_t from = 0;
      if (DSQLTOUNITS(f[0].c_str(), &from) != 1) return Failure(NotSql("DATE", f[0]), kExitUsage);
      int64_t n = 0;
      if (!ParseWhole(f[1], -32768, 32767, n)) {
        return Failure("COUNT " + Quoted(f[1]) + " is not a whole number from -32768 to 32767",
                       kExitUsage);
      }
      if (n == INT16_MIN) {
        return Failure(
            "COUNT -32768 cannot be used: the library moves by the count's 16-bit negation, "
            "which -32768 does not have (move by -32767 and then by -1)",
            kExitUsage);
      }
      const auto count = static_cast<int16_t>(n);
      const bool add = operation == Operation::kAdd;
      const int32_t r = add ? DCALADD(calendar.handle, code.data(), f[0].c_str(), text, &count)
                            : DCALSUB(calendar.handle, code.data(), f[0].c_str(), text, &count);
      if (r != 1) {
        return Failure(std::string(add ? "DCALADD" : "DCALSUB") +
                           " returned 0: the move cannot end (no working weekday, or more than "
                           "2^20 steps), or its result lies outside 1900-01-01..32767-12-31",
                       kExitFailed);
      }
      int32_t to = 0;
      const bool is_date = DSQLTOUNITS(text, &to) == 1;
      if (!is_date && !flags.raw) {
        RequestResult failed = Failure(
            "the result lies after 9999-12-31, where the library writes the year as "
            "****: " +
                Quoted(text) + " (--raw prints it)",
            kExitFailed);
        failed.days = {from};
        return failed;
      }
      RequestResult done = Success(text, false);
      done.days = {from};
      if (is_date) done.days.push_back(to);
      return done;
    }
    case Operation::kToUnits: {
      int32_t units = 0;
      if (!DateToUnits(f[0], units)) {
        return Failure(
            Quoted(f[0]) + " is neither an SQL date (2024-02-05) nor an ART date (15-Jan-91)",
            kExitUsage);
      }
      RequestResult r = Success(std::to_string(units), true);
      r.days = {units};
      return r;
    }
    case Operation::kToSql:
    case Operation::kToArt: {
      int64_t n = 0;
      int32_t units = 0;
      if (ParseWhole(f[0], INT32_MIN, INT32_MAX, n)) {
        units = static_cast<int32_t>(n);
        if (!flags.raw && (units < FirstDate() || units > LastDate())) {
          return Failure("UNITS " + f[0] + " lies outside " + std::to_string(FirstDate()) + ".." +
                             std::to_string(LastDate()) +
                             " (1900-01-01..9999-12-31); --raw converts it anyway",
                         kExitUsage);
        }
      } else if (operation == Operation::kToSql) {
        return Failure("UNITS " + Quoted(f[0]) + " is not a 32-bit whole number", kExitUsage);
      } else if (!DateToUnits(f[0], units)) {
        return Failure(Quoted(f[0]) + " is neither a day number nor a date", kExitUsage);
      }
      const int32_t r =
          operation == Operation::kToSql ? DUNITSTOSQL(text, &units) : DUNITSTOART(text, &units);
      if (r != 1) return Failure("the conversion returned 0", kExitFailed);
      RequestResult done = Success(text, false);
      done.days = {units};
      return done;
    }
    case Operation::kIsWorkday:
    case Operation::kRoll:
    case Operation::kList:
    case Operation::kNth:
      break;  // answered by AnswerWithConventions
  }
  return {};
}

std::vector<std::string> SplitFields(std::string_view line, size_t keep, size_t& count) {
  std::vector<std::string> fields;
  count = 0;
  auto take = [&](std::string_view field) {
    if (count++ < keep) fields.emplace_back(field);
  };
  if (line.find('\t') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      take(line.substr(start, tab - start));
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
    if (i > start) take(line.substr(start, i - start));
  }
  return fields;
}

std::vector<std::string> SplitFields(std::string_view line) {
  size_t count = 0;
  return SplitFields(line, SIZE_MAX, count);
}

std::string FieldCountError(size_t expected, size_t got) {
  return "expected " + std::to_string(expected) + " field" + (expected == 1 ? "" : "s") + ", got " +
         std::to_string(got);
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
