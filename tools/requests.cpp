/*
 * Turns the text fields of one request into a result, or an error with an exit code, by calling
 * the library's C date and calendar functions, and formats outcomes as JSON. AnswerRequest first
 * offers a request to AnswerWithConventions; if that gives no answer and the request is plain,
 * AnswerPlain fills a Reply and its contents are copied out. AnswerPlain can also be given a Reply
 * used before, and then its result is a view that lasts until that Reply is filled again. The
 * operation table supplies the field names that NamesToday and AppendJsonLine match by position.
 */
#include "requests.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conventions.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

// DescriptionOf uses the enumerator's value as an index into this table, so the rows must stand in
// the order of the Operation enumerators. A row added or moved without the same change to the enum
// would pair operations with the wrong names and fields.
const std::vector<OperationDescription> kOperations = {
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
bool ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  // std::from_chars takes a leading '-' but not a '+', so the '+' is stepped over here. Requiring
  // p == end refuses trailing text such as "12x", and begin != end refuses an empty text or a lone
  // '+'. A number outside [low, high] still lands in value, so callers may use it only after a
  // true return.
  const char* end = text.data() + text.size();
  const char* begin = text.data();
  if (begin != end && *begin == '+') ++begin;
  auto [p, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && p == end && begin != end && value >= low && value <= high;
}

void NotSql(Reply& reply, const char* what, std::string_view text) {
  reply.error.assign(what).append(" ").append(Quoted(text));
  reply.error.append(" is not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)");
  reply.exit_code = kExitUsage;
}

void Fail(Reply& reply, std::string_view message, int exit_code) {
  reply.error.assign(message);
  reply.exit_code = exit_code;
}

// The return code is dropped and a failed conversion would give 0, so this suits only fixed dates
// known to convert, not text from a request.
int32_t UnitsOf(const char* sql) {
  int32_t units = 0;
  DSQLTOUNITS(sql, &units);
  return units;
}

// DSQLTOUNITS, else DARTTOUNITS, of a text that a zero byte ends.
bool DateToUnits(const char* text, int32_t& units) {
  // The SQL form is tried first, and the ART form only when that fails.
  return DSQLTOUNITS(text, &units) == 1 || DARTTOUNITS(text, &units) == 1;
}

// A number as the reply's result.
void NumberResult(Reply& reply, int64_t value) {
  // One byte is held back for the zero that ends the text. The result is a view into reply.text,
  // so it changes when the buffer is next written and must not outlive the Reply.
  const auto [end, ec] = std::to_chars(reply.text, reply.text + sizeof reply.text - 1, value);
  *end = '\0';
  reply.result = std::string_view(reply.text, static_cast<size_t>(end - reply.text));
  reply.is_number = true;
}

// The calendar's code in the reply's buffer, afresh for each call.
char* CodeFor(Reply& reply, const CalendarChoice& calendar) {
  // The library is handed a writable pointer, so it gets this copy rather than the caller's
  // calendar.code. The next call for the same Reply may invalidate the pointer.
  reply.code.assign(calendar.code);
  return reply.code.data();
}

// The longest span whose DCALDIF count cannot wrap: at most 32,767 days, so at
// most 32,767 working days, less at most as many unique holidays.
constexpr int32_t kLongestExactSpan = 32767;

// DCALDIF over [from, to) as the sum of its counts over consecutive sub-spans of
// at most kLongestExactSpan days. False when a call returns 0.
bool ExactCount(const CalendarChoice& calendar, int32_t from, int32_t to, Reply& reply,
                int64_t& count) {
  count = 0;
  // Each step is cut to the distance left, so at lands exactly on to and the loop ends; equal days
  // make no call and count 0. For example, 70000 days forward are taken as 32767, 32767 and 4466.
  // Backward spans use negative steps, and their negative counts add up the same way.
  for (int32_t at = from; at != to;) {
    const int32_t step =
        to > at ? std::min(to - at, kLongestExactSpan) : -std::min(at - to, kLongestExactSpan);
    // DCALDIF takes dates as text, so both ends of the sub-span are turned back into SQL dates.
    // The end of one sub-span is the start of the next, and as the end day is not counted, no day
    // is counted twice.
    char a[16] = {}, b[16] = {};
    const int32_t end = at + step;
    DUNITSTOSQL(a, &at);
    DUNITSTOSQL(b, &end);
    int16_t part = 0;
    if (DCALDIF(calendar.handle, CodeFor(reply, calendar), a, b, &part) != 1) return false;
    count += part;
    at = end;
  }
  return true;
}

// The days of a list result (one a line) as JSON strings separated by commas.
void AppendJsonDays(std::string& out, std::string_view days) {
  // Without a further newline, find gives npos and min clamps it to the end of the text. A final
  // newline adds no empty string, and an empty list appends nothing, which leaves "[]" in the
  // caller's output.
  for (size_t start = 0; start < days.size();) {
    const size_t end = std::min(days.find('\n', start), days.size());
    if (start != 0) out += ',';
    AppendJsonString(out, days.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::span<const OperationDescription> AllOperations() {
  return kOperations;
}

const OperationDescription& DescriptionOf(Operation operation) {
  return kOperations[static_cast<size_t>(operation)];
}

// The conversion runs once, on the first call, and the static keeps the day number for later
// calls. The two functions below work the same way.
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

// True when AnswerPlain alone can answer: an inclusive dif, or an add or sub with a roll
// convention, needs more than the single library operation. The last four operations are never
// plain.
bool IsPlainRequest(Operation operation, const CalendarChoice& calendar) {
  switch (operation) {
    case Operation::kDif:
      return !calendar.conventions.inclusive;
    case Operation::kAdd:
    case Operation::kSub:
      return calendar.conventions.roll.empty();
    case Operation::kToUnits:
    case Operation::kToSql:
    case Operation::kToArt:
      return true;
    case Operation::kIsWorkday:
    case Operation::kRoll:
    case Operation::kList:
    case Operation::kNth:
      break;
  }
  return false;
}

bool NamesToday(Operation operation, std::span<const std::string_view> fields) {
  const OperationDescription& described = DescriptionOf(operation);
  // Only positions that hold a date count, and the match is exact. For add, "today 5" gives true;
  // for nth, "1 today" gives false, because the field there is a month. Fields beyond the
  // described ones are ignored.
  for (size_t i = 0; i < fields.size() && i < described.fields.size(); ++i) {
    if (fields[i] != "today") continue;
    const std::string_view name = described.fields[i];
    if (name == "date" || name == "from" || name == "to" || name == "value") return true;
  }
  return false;
}

// The caller must have checked the field count, since f[0] and f[1] are read unchecked. Each field
// must also be followed by a zero byte, because data() goes to C functions that know nothing of
// the view's length.
void AnswerPlain(Operation operation, std::span<const std::string_view> f,
                 const CalendarChoice& calendar, const RequestFlags& flags, Reply& reply) {
  // A Reply may carry values from an earlier request, so everything a reader looks at is reset
  // before any path can return.
  reply.result = {};
  reply.is_number = false;
  reply.error.clear();
  reply.exit_code = kExitOk;
  reply.day_count = 0;
  switch (operation) {
    case Operation::kDif: {
      int32_t from = 0, to = 0;
      if (DSQLTOUNITS(f[0].data(), &from) != 1) return NotSql(reply, "FROM", f[0]);
      if (DSQLTOUNITS(f[1].data(), &to) != 1) return NotSql(reply, "TO", f[1]);
      int16_t wrapped = 0;
      if (DCALDIF(calendar.handle, CodeFor(reply, calendar), f[0].data(), f[1].data(), &wrapped) !=
          1) {
        return Fail(reply, "DCALDIF returned 0", kExitFailed);
      }
      // Over at most kLongestExactSpan days the count is exact as it is: the sum
      // would be this one call on the same two days.
      int64_t exact = wrapped;
      // Both the 16-bit count and the exact one are kept, because --wrap prints the first and the
      // range check needs the second. The long sum is made even under --wrap, so a failure in it
      // fails that request too.
      const int64_t span = static_cast<int64_t>(to) - from;
      if ((span > kLongestExactSpan || span < -kLongestExactSpan) &&
          !ExactCount(calendar, from, to, reply, exact)) {
        return Fail(reply, "DCALDIF returned 0", kExitFailed);
      }
      if (flags.wrap) {
        // With an exact count of 40000, the 16-bit count is 40000 - 65536 = -25536. --wrap prints
        // -25536; without it the request fails and the message gives both numbers.
        NumberResult(reply, wrapped);
      } else if (exact < INT16_MIN || exact > INT16_MAX) {
        Fail(reply,
             "the count " + std::to_string(exact) +
                 " lies outside -32768..32767; the library's 16-bit count wraps it to " +
                 std::to_string(wrapped) + " (--wrap prints that)",
             kExitFailed);
      } else {
        NumberResult(reply, exact);
      }
      // The days the count depends on: [from, to) or [to, from), so its first and
      // last day (a count ending on 1 January looks at no day of that year).
      reply.days[0] = std::min(from, to);
      // From 100 to 105 this records days 100 and 104; from 100 to 95 it records 95 and 99. Equal
      // ends record the same day twice, since subtracting 1 would put the last day before the
      // first. The days are recorded even when the count was refused as out of range.
      reply.days[1] = from == to ? from : std::max(from, to) - 1;
      reply.day_count = 2;
      return;
    }
    case Operation::kAdd:
    case Operation::kSub: {
      int32_t from = 0;
      if (DSQLTOUNITS(f[0].data(), &from) != 1) return NotSql(reply, "DATE", f[0]);
      int64_t n = 0;
      if (!ParseWhole(f[1], -32768, 32767, n)) {
        return Fail(reply, "COUNT " + Quoted(f[1]) + " is not a whole number from -32768 to 32767",
                    kExitUsage);
      }
      // ParseWhole lets -32768 through so that it gets this message of its own instead of being
      // called out of range.
      if (n == INT16_MIN) {
        return Fail(reply,
                    "COUNT -32768 cannot be used: the library moves by the count's 16-bit "
                    "negation, which -32768 does not have (move by -32767 and then by -1)",
                    kExitUsage);
      }
      // Nothing is lost in the cast, as n is now known to lie in -32767..32767.
      const auto count = static_cast<int16_t>(n);
      const bool add = operation == Operation::kAdd;
      char* code = CodeFor(reply, calendar);
      char* text = reply.text;
      // Empties the buffer, which may still hold the text of an earlier request.
      text[0] = '\0';
      const int32_t r = add ? DCALADD(calendar.handle, code, f[0].data(), text, &count)
                            : DCALSUB(calendar.handle, code, f[0].data(), text, &count);
      if (r != 1) {
        return Fail(reply,
                    std::string(add ? "DCALADD" : "DCALSUB") +
                        " returned 0: the move cannot end (no working weekday, or more than "
                        "2^20 steps), or its result lies outside 1900-01-01..32767-12-31",
                    kExitFailed);
      }
      int32_t to = 0;
      // Reading the result back tells whether it is still an SQL date, as a year written as ****
      // does not convert. It also yields the day number for reply.days. With --raw such a text is
      // returned as it is, and only the starting day is recorded.
      const bool is_date = DSQLTOUNITS(text, &to) == 1;
      reply.days[0] = from;
      reply.day_count = 1;
      if (!is_date && !flags.raw) {
        return Fail(reply,
                    "the result lies after 9999-12-31, where the library writes the year as "
                    "****: " +
                        Quoted(text) + " (--raw prints it)",
                    kExitFailed);
      }
      reply.result = text;
      if (is_date) reply.days[reply.day_count++] = to;
      return;
    }
    case Operation::kToUnits: {
      int32_t units = 0;
      if (!DateToUnits(f[0].data(), units)) {
        return Fail(
            reply,
            Quoted(f[0]) + " is neither an SQL date (2024-02-05) nor an ART date (15-Jan-91)",
            kExitUsage);
      }
      NumberResult(reply, units);
      reply.days[0] = units;
      reply.day_count = 1;
      return;
    }
    case Operation::kToSql:
    case Operation::kToArt: {
      int64_t n = 0;
      int32_t units = 0;
      // A number is tried first, so "12924" is always taken as a day number. Only to-art goes on
      // to try other text as a date. The range check applies to numbers alone and is skipped by
      // --raw.
      if (ParseWhole(f[0], INT32_MIN, INT32_MAX, n)) {
        units = static_cast<int32_t>(n);
        if (!flags.raw && (units < FirstDate() || units > LastDate())) {
          return Fail(reply,
                      "UNITS " + std::string(f[0]) + " lies outside " +
                          std::to_string(FirstDate()) + ".." + std::to_string(LastDate()) +
                          " (1900-01-01..9999-12-31); --raw converts it anyway",
                      kExitUsage);
        }
      } else if (operation == Operation::kToSql) {
        return Fail(reply, "UNITS " + Quoted(f[0]) + " is not a 32-bit whole number", kExitUsage);
      } else if (!DateToUnits(f[0].data(), units)) {
        return Fail(reply, Quoted(f[0]) + " is neither a day number nor a date", kExitUsage);
      }
      char* text = reply.text;
      text[0] = '\0';
      const int32_t r =
          operation == Operation::kToSql ? DUNITSTOSQL(text, &units) : DUNITSTOART(text, &units);
      if (r != 1) return Fail(reply, "the conversion returned 0", kExitFailed);
      reply.result = text;
      reply.days[0] = units;
      reply.day_count = 1;
      return;
    }
    case Operation::kIsWorkday:
    case Operation::kRoll:
    case Operation::kList:
    case Operation::kNth:
      break;  // answered by AnswerWithConventions
  }
}

RequestResult AnswerRequest(Operation operation, const std::vector<std::string>& f,
                            const CalendarChoice& calendar, const RequestFlags& flags) {
  // The conventions come first, and an empty optional means they leave the request to the plain
  // path.
  if (std::optional<RequestResult> answer = AnswerWithConventions(operation, f, calendar, flags)) {
    return *answer;
  }
  if (!IsPlainRequest(operation, calendar)) return {};
  std::vector<std::string_view> fields(f.begin(), f.end());  // each ends at its zero byte
  Reply reply;
  AnswerPlain(operation, fields, calendar, flags, reply);
  // reply.result looks into the buffer of a Reply that ends with this function, so the outcome has
  // to be copied into r before returning. Only the first day_count entries of reply.days are set.
  RequestResult r;
  r.result = reply.result;
  r.is_number = reply.is_number;
  r.error = reply.error;
  r.exit_code = reply.exit_code;
  r.days.assign(reply.days, reply.days + reply.day_count);
  return r;
}

namespace {

// Calls take(field) for each field of `line`, as SplitFields splits it.
template <typename Take>
void ForEachField(std::string_view line, Take take) {
  // A single tab anywhere makes the whole line tab-separated: spaces then belong to the fields,
  // and empty fields are kept so that later ones hold their position. "a\t\tb" gives "a", "" and
  // "b".
  if (line.find('\t') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      // After the last tab, tab is npos and the length is far too large; substr cuts it to what is
      // left of the line.
      take(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
      // A tab at the very end closes the last field and does not open an empty one, so "a\t" gives
      // just "a".
      if (start == line.size()) break;
    }
    return;
  }
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Trailing spaces leave i equal to start, and this test keeps them from becoming an empty
    // field. Runs of spaces thus act as one separator.
    if (i > start) take(line.substr(start, i - start));
  }
}

}  // namespace

// count covers all fields of the line, though only the first keep are copied. With keep 2, "a b c"
// returns "a" and "b" and sets count to 3, so the caller can still report the true number.
std::vector<std::string> SplitFields(std::string_view line, size_t keep, size_t& count) {
  std::vector<std::string> fields;
  count = 0;
  ForEachField(line, [&](std::string_view field) {
    if (count++ < keep) fields.emplace_back(field);
  });
  return fields;
}

std::vector<std::string> SplitFields(std::string_view line) {
  size_t count = 0;
  return SplitFields(line, SIZE_MAX, count);
}

// The views point into line, so its storage must outlive them, and a view ends at its separator,
// not at a zero byte. AnswerPlain needs that byte, so it must be put in place before the views are
// passed on. The return value can exceed fields.size(); surplus fields are counted but not stored,
// and unused entries keep their old values.
size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields) {
  const char* p = line.data();
  const char* const end = p + line.size();
  size_t count = 0;
  auto take = [&](const char* begin, const char* stop) {
    if (count < fields.size())
      fields[count] = std::string_view(begin, static_cast<size_t>(stop - begin));
    ++count;
  };
  // Lines with a tab go through ForEachField, so both splitters share its rules; lines without one
  // take the pointer loop below, which must split as the space branch there does.
  if (std::memchr(p, '\t', line.size()) != nullptr) {
    ForEachField(line,
                 [&](std::string_view field) { take(field.data(), field.data() + field.size()); });
    return count;
  }
  while (true) {
    while (p != end && *p == ' ') ++p;
    // Reached after trailing spaces as well as at once for an empty or blank line, which returns
    // 0.
    if (p == end) return count;
    const char* const start = p;
    while (p != end && *p != ' ') ++p;
    take(start, p);
  }
}

std::string FieldCountError(size_t expected, size_t got) {
  return "expected " + std::to_string(expected) + " field" + (expected == 1 ? "" : "s") + ", got " +
         std::to_string(got);
}

std::string JsonLine(long line_number, const OperationDescription& described,
                     const std::vector<std::string>& fields, const RequestResult& answer) {
  const std::vector<std::string_view> views(fields.begin(), fields.end());
  std::string obj;
  AppendJsonLine(obj, line_number, described, views,
                 {.result = answer.result,
                  .is_number = answer.is_number,
                  .is_list = answer.is_list,
                  .error = answer.error});
  return obj;
}

// Appends one object to out without clearing it and without adding a newline, so the caller
// separates the lines.
void AppendJsonLine(std::string& out, long line_number, const OperationDescription& described,
                    std::span<const std::string_view> fields, const JsonOutcome& outcome) {
  char number[24];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, line_number);
  out.append("{\"line\":").append(number, static_cast<size_t>(end - number));
  // Field names can be used as keys only when the counts match; otherwise the fields go into a
  // plain array. Field values are written as strings even when they are numbers: to-sql gives
  // "units":"12924".
  if (fields.size() == described.fields.size()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      out.append(",\"").append(described.fields[i]).append("\":");
      AppendJsonString(out, fields[i]);
    }
  } else {
    out += ",\"fields\":[";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) out += ',';
      AppendJsonString(out, fields[i]);
    }
    out += ']';
  }
  // An empty error text is what marks success here; the exit code plays no part. A list becomes an
  // array of strings.
  if (outcome.error.empty() && outcome.is_list) {
    out.append(",\"result\":[");
    AppendJsonDays(out, outcome.result);
    out += ']';
  } else if (outcome.error.empty()) {
    out.append(",\"result\":");
    // A number goes out unquoted and unescaped, so is_number may be set only when the result is
    // valid JSON number text, such as NumberResult writes.
    if (outcome.is_number) {
      out.append(outcome.result);
    } else {
      AppendJsonString(out, outcome.result);
    }
  } else {
    out.append(",\"error\":");
    AppendJsonString(out, outcome.error);
  }
  out += '}';
}

}  // namespace tallycal::tool
