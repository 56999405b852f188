#include "requests.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conventions.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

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

int32_t UnitsOf(const char* sql) {
  int32_t units = 0;
  DSQLTOUNITS(sql, &units);
  return units;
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

// The days of a list result (one a line) as JSON strings separated by commas.
void AppendJsonDays(std::string& out, std::string_view days) {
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
      // The days the count depends on: [from, to) or [to, from), so its first and
      // last day (a count ending on 1 January looks at no day of that year).
      reply.days[0] = std::min(from, to);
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
      if (n == INT16_MIN) {
        return Fail(reply,
                    "COUNT -32768 cannot be used: the library moves by the count's 16-bit "
                    "negation, which -32768 does not have (move by -32767 and then by -1)",
                    kExitUsage);
      }
      const auto count = static_cast<int16_t>(n);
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

namespace {

// Calls take(field) for each field of `line`, as SplitFields splits it.
template <typename Take>
void ForEachField(std::string_view line, Take take) {
  if (line.find('\t') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      take(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
      if (start == line.size()) break;
    }
    return;
  }
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) take(line.substr(start, i - start));
  }
}

}  // namespace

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

namespace {

// Blank-separated fields are found eight bytes at a time: each byte's high bit
// marks a match, and the matches of a block of 64 bytes become one bit a byte.
constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;

// The high bit of every byte of `word` that is zero, and no other bit.
constexpr uint64_t ZeroBytes(uint64_t word) {
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

constexpr uint64_t BytesEqual(uint64_t word, unsigned char byte) {
  return ZeroBytes(word ^ (kEveryByte * byte));
}

// The high bits of ZeroBytes as 8 bits, bit i for byte i.
constexpr uint64_t ByteBits(uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080) >> 56;
}

// The 8 bytes from `p`, the first one lowest.
uint64_t LoadWord(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xff) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// The last `n` (1 to 7) bytes of a line that ends at `end` and starts at `begin`,
// the first one lowest, zero bytes above them.
uint64_t LoadTail(const char* begin, const char* end, size_t n) {
  if (end - begin >= 8) return LoadWord(end - 8) >> (8 * (8 - n));
  const char* const tail = end - n;
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<unsigned char>(tail[i])} << (8 * i);
  return word;
}

}  // namespace

size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields) {
  bool holds_nul = false;
  return SplitFieldViews(line, fields, holds_nul);
}

size_t SplitFieldViews(std::string_view line, std::span<std::string_view> fields, bool& holds_nul) {
  const char* const data = line.data();
  const size_t size = line.size();
  size_t count = 0;
  auto take = [&](size_t begin, size_t end) {
    if (count < fields.size()) fields[count] = std::string_view(data + begin, end - begin);
    ++count;
  };
  holds_nul = false;
  size_t open = 0;                 // where the field that runs on into this block began
  uint64_t before = ~uint64_t{0};  // bit 63: the byte before this block is a blank
  for (size_t base = 0; base < size; base += 64) {
    const size_t n = std::min<size_t>(64, size - base);
    // Bit i: byte base + i is a blank; the bytes past the line's end count as blanks.
    uint64_t blanks = n == 64 ? 0 : ~uint64_t{0} << n;
    uint64_t tabs = 0;
    uint64_t nuls = 0;
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
      const uint64_t word = LoadWord(data + base + at);
      blanks |= ByteBits(BytesEqual(word, ' ')) << at;
      tabs |= BytesEqual(word, '\t');
      nuls |= ZeroBytes(word);
    }
    if (at < n) {
      // The zero bytes above the tail are neither blanks nor TABs, nor of the line.
      const uint64_t word = LoadTail(data, data + size, n - at);
      blanks |= ByteBits(BytesEqual(word, ' ')) << at;
      tabs |= BytesEqual(word, '\t');
      nuls |= ZeroBytes(word) & ((uint64_t{1} << (8 * (n - at))) - 1);
    }
    holds_nul = holds_nul || nuls != 0;
    if (tabs != 0) {
      holds_nul = std::memchr(data, '\0', size) != nullptr;
      count = 0;
      ForEachField(line, [&](std::string_view field) {
        take(static_cast<size_t>(field.data() - data),
             static_cast<size_t>(field.data() + field.size() - data));
      });
      return count;
    }
    // A field starts at a non-blank after a blank and ends at a blank after a
    // non-blank; inside a block each start is followed by its end, unless the
    // field runs on into the next block.
    const uint64_t blank_before = (blanks << 1) | (before >> 63);
    uint64_t starts = ~blanks & blank_before;
    uint64_t ends = blanks & ~blank_before;
    const bool runs_on = (before >> 63) == 0;
    before = blanks;
    if (runs_on) {              // the field of the block before ends here
      if (ends == 0) continue;  // or runs on past it
      take(open, base + static_cast<size_t>(std::countr_zero(ends)));
      ends &= ends - 1;
    }
    while (starts != 0) {
      const size_t start = base + static_cast<size_t>(std::countr_zero(starts));
      starts &= starts - 1;
      if (ends == 0) {
        open = start;
        break;
      }
      take(start, base + static_cast<size_t>(std::countr_zero(ends)));
      ends &= ends - 1;
    }
  }
  if ((before >> 63) == 0) take(open, size);  // the last byte is no blank
  return count;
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

void AppendJsonLine(std::string& out, long line_number, const OperationDescription& described,
                    std::span<const std::string_view> fields, const JsonOutcome& outcome) {
  char number[24];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, line_number);
  out.append("{\"line\":").append(number, static_cast<size_t>(end - number));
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
  if (outcome.error.empty() && outcome.is_list) {
    out.append(",\"result\":[");
    AppendJsonDays(out, outcome.result);
    out += ']';
  } else if (outcome.error.empty()) {
    out.append(",\"result\":");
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
