#include "requests.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conventions.h"
#include "engine/calendar.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

// A decimal whole number in [low, high], with an optional '+'.
bool ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t& value) {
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

// DSQLTOUNITS, else DARTTOUNITS, of a text that a zero byte ends.
bool DateToUnits(const char* text, int32_t& units) {
  return DSQLTOUNITS(text, &units) == 1 || DARTTOUNITS(text, &units) == 1;
}

// A number as the reply's result.
void NumberResult(Reply& reply, int64_t value) {
  const auto [end, ec] = std::to_chars(reply.text, reply.text + sizeof reply.text - 1, value);
  *end = '\0';
  reply.result = std::string_view(reply.text, static_cast<size_t>(end - reply.text));
  reply.is_number = true;
}

// The calendar's code in the reply's buffer for a working-day call. The library
// upper-cases the buffer in place, and an upper-cased code stays as it is, so the
// buffer serves every call on the same code: it is filled again only for another.
char* CodeFor(Reply& reply, const CalendarChoice& calendar) {
  if (reply.code_given != calendar.code) {
    reply.code.assign(calendar.code);
    reply.code_given.assign(calendar.code);
  }
  return reply.code.data();
}

// A count's answer: the library's 16-bit count with --wrap, else the exact count,
// refused when 16 bits cannot hold it; and the days it depends on, [from, to) or
// [to, from), so its first and last day (a count ending on 1 January looks at no
// day of that year).
void CountResult(Reply& reply, int64_t exact, int16_t wrapped, const RequestFlags& flags,
                 int32_t from, int32_t to) {
  if (flags.wrap) {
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
  reply.days[0] = std::min(from, to);
  reply.days[1] = from == to ? from : std::max(from, to) - 1;
  reply.day_count = 2;
}

// The COUNT of add and sub: a whole number the library can move by. False, with
// the reply failed, for any other.
bool ParseCount(std::string_view text, Reply& reply, int16_t& count) {
  int64_t n = 0;
  if (!ParseWhole(text, -32768, 32767, n)) {
    Fail(reply, "COUNT " + Quoted(text) + " is not a whole number from -32768 to 32767",
         kExitUsage);
    return false;
  }
  if (n == INT16_MIN) {
    Fail(reply,
         "COUNT -32768 cannot be used: the library moves by the count's 16-bit "
         "negation, which -32768 does not have (move by -32767 and then by -1)",
         kExitUsage);
    return false;
  }
  count = static_cast<int16_t>(n);
  return true;
}

// The longest span whose DCALDIF count cannot wrap: at most 32,767 days, so at
// most 32,767 working days, less at most as many unique holidays.
constexpr int32_t kLongestExactSpan = 32767;

// DCALDIF over [from, to) as the sum of its counts over consecutive sub-spans of
// at most kLongestExactSpan days. False when a call returns 0.
bool ExactCount(const CalendarChoice& calendar, int32_t from, int32_t to, Reply& reply,
                int64_t& count) {
  count = 0;
  for (int32_t at = from; at != to;) {
    const int32_t step =
        to > at ? std::min(to - at, kLongestExactSpan) : -std::min(at - to, kLongestExactSpan);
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

// The entry of the engine's calendar that the request's code selects; null (with
// the reply failed) for none, which the checks of codes before make rare.
const engine::Entry* EngineEntry(const CalendarChoice& calendar, Reply& reply) {
  const engine::Selection chosen = calendar.engine->Select(calendar.code);
  if (chosen.outcome != engine::SelectOutcome::kSelected) {
    Fail(reply, "no calendar " + Quoted(calendar.code) + " in the source", kExitFailed);
    return nullptr;
  }
  return &calendar.engine->entry(chosen.index);
}

// dif, add and sub on a source with make-up working days: the engine's count and
// move, given and checked as the exports' results are.
void AnswerByEngine(Operation operation, std::span<const std::string_view> f,
                    const CalendarChoice& calendar, const RequestFlags& flags, Reply& reply) {
  const bool dif = operation == Operation::kDif;
  int32_t from = 0, to = 0;
  if (DSQLTOUNITS(f[0].data(), &from) != 1) return NotSql(reply, dif ? "FROM" : "DATE", f[0]);
  if (dif) {
    if (DSQLTOUNITS(f[1].data(), &to) != 1) return NotSql(reply, "TO", f[1]);
    const engine::Entry* entry = EngineEntry(calendar, reply);
    if (entry == nullptr) return;
    const int64_t exact = entry->Count(from, to);
    const auto wrapped = static_cast<int16_t>(static_cast<uint16_t>(exact & 0xFFFF));
    return CountResult(reply, exact, wrapped, flags, from, to);
  }
  int16_t n = 0;
  if (!ParseCount(f[1], reply, n)) return;
  const engine::Entry* entry = EngineEntry(calendar, reply);
  if (entry == nullptr) return;
  const bool add = operation == Operation::kAdd;
  reply.days[0] = from;
  reply.day_count = 1;
  int32_t moved = 0;
  if (!entry->Move(from, static_cast<int>(n), add, moved)) {
    return Fail(reply,
                std::string(add ? "add" : "sub") +
                    ": the move cannot end, or it would leave 1900-01-01..32767-12-31",
                kExitFailed);
  }
  char* text = reply.text;
  DUNITSTOSQL(text, &moved);
  int32_t back = 0;
  const bool is_date = DSQLTOUNITS(text, &back) == 1;
  if (!is_date && !flags.raw) {
    return Fail(reply,
                "the result lies after 9999-12-31, where the library writes the year as ****: " +
                    Quoted(text) + " (--raw prints it)",
                kExitFailed);
  }
  reply.result = text;
  if (is_date) reply.days[reply.day_count++] = moved;
}

}  // namespace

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
  for (size_t i = 0; i < fields.size() && i < described.fields.size(); ++i) {
    if (fields[i] != "today") continue;
    const std::string_view name = described.fields[i];
    if (name == "date" || name == "from" || name == "to" || name == "value") return true;
  }
  return false;
}

void AnswerPlain(Operation operation, std::span<const std::string_view> f,
                 const CalendarChoice& calendar, const RequestFlags& flags, Reply& reply) {
  reply.result = {};
  reply.is_number = false;
  reply.error.clear();
  reply.exit_code = kExitOk;
  reply.day_count = 0;
  if (calendar.engine != nullptr && (operation == Operation::kDif || operation == Operation::kAdd ||
                                     operation == Operation::kSub)) {
    return AnswerByEngine(operation, f, calendar, flags, reply);
  }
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
      const int64_t span = static_cast<int64_t>(to) - from;
      if ((span > kLongestExactSpan || span < -kLongestExactSpan) &&
          !ExactCount(calendar, from, to, reply, exact)) {
        return Fail(reply, "DCALDIF returned 0", kExitFailed);
      }
      return CountResult(reply, exact, wrapped, flags, from, to);
    }
    case Operation::kAdd:
    case Operation::kSub: {
      int32_t from = 0;
      if (DSQLTOUNITS(f[0].data(), &from) != 1) return NotSql(reply, "DATE", f[0]);
      int16_t count = 0;
      if (!ParseCount(f[1], reply, count)) return;
      const bool add = operation == Operation::kAdd;
      char* code = CodeFor(reply, calendar);
      char* text = reply.text;
      text[0] = '\0';
      const int32_t r = add ? DCALADD(calendar.handle, code, f[0].data(), text, &count)
                            : DCALSUB(calendar.handle, code, f[0].data(), text, &count);
      if (r != 1) {
        return Fail(reply,
                    std::string(add ? "DCALADD" : "DCALSUB") +
                        " returned 0: the move cannot end (no working weekday, or no day ahead "
                        "can make up the count), it would leave 1900-01-01..32767-12-31, or the "
                        "calendar's holidays lie outside the file",
                    kExitFailed);
      }
      int32_t to = 0;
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
  if (std::optional<RequestResult> answer = AnswerWithConventions(operation, f, calendar, flags)) {
    return *answer;
  }
  if (!IsPlainRequest(operation, calendar)) return {};
  std::vector<std::string_view> fields(f.begin(), f.end());  // each ends at its zero byte
  Reply reply;
  AnswerPlain(operation, fields, calendar, flags, reply);
  RequestResult r;
  r.result = reply.result;
  r.is_number = reply.is_number;
  r.error = reply.error;
  r.exit_code = reply.exit_code;
  r.days.assign(reply.days, reply.days + reply.day_count);
  return r;
}

}  // namespace tallycal::tool
