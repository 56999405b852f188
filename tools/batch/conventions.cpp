#include "conventions.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/calendar.h"
#include "engine/conventions.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

RequestResult Failure(std::string message, int exit_code) {
  RequestResult r;
  r.error = std::move(message);
  r.exit_code = exit_code;
  return r;
}

RequestResult Success(std::string text, bool is_number = false) {
  RequestResult r;
  r.result = std::move(text);
  r.is_number = is_number;
  return r;
}

bool IsDateField(std::string_view name) {
  return name == "date" || name == "from" || name == "to" || name == "value";
}

// A date field read as an SQL date, in normal form; else the error (exit 2, the
// date is rejected before any working-day call).
struct Date {
  int32_t units = 0;
  std::string text;  // YYYY-MM-DD
};

std::optional<Date> ReadDate(const std::string& text) {
  Date d;
  char normal[16] = {};
  if (DSQLTOUNITS(text.c_str(), &d.units) != 1 || DUNITSTOSQL(normal, &d.units) != 1) {
    return std::nullopt;
  }
  d.text = normal;
  return d;
}

RequestResult NotADate(const char* field, const std::string& text) {
  return Failure(std::string(field) + " " + Quoted(text) +
                     " is not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)",
                 kExitUsage);
}

// The primitives of the conventions (engine/conventions.h) on one calendar,
// answered by the exports.
class Calls final : public engine::DayMoves {
 public:
  explicit Calls(const CalendarChoice& calendar) : calendar_(calendar) {}

  // DCALADD (forward) or DCALSUB: the result must be a date up to 9999-12-31. With
  // the handle and the code checked before, an export returns 0 only when no working
  // day lies that way within the library's range (none at all on a calendar without
  // a working weekday); the result text "****-..." is one after 9999-12-31. Either
  // way there is none among the dates a request may name.
  std::optional<int32_t> Move(int32_t day, int count, bool forward, std::string& error) override {
    std::vector<char> code = Code();
    char from[16] = {}, text[32] = {};
    DUNITSTOSQL(from, &day);
    const auto n = static_cast<int16_t>(count);
    const int32_t r = forward ? DCALADD(calendar_.handle, code.data(), from, text, &n)
                              : DCALSUB(calendar_.handle, code.data(), from, text, &n);
    const char* name = forward ? "DCALADD" : "DCALSUB";
    std::optional<Date> result = r == 1 ? ReadDate(text) : std::nullopt;
    if (r != 1) {
      error = std::string(name) + " returned 0 for " + from + " and " + std::to_string(count);
    } else if (!result) {
      error = std::string(name) + " gave " + Quoted(text) + ", after 9999-12-31";
    }
    if (!result) return std::nullopt;
    return result->units;
  }

  // DCALDIF over a span short enough not to wrap.
  std::optional<int64_t> Count(int32_t from, int32_t to, std::string& error) override {
    std::vector<char> code = Code();
    char a[16] = {}, b[16] = {};
    DUNITSTOSQL(a, &from);
    DUNITSTOSQL(b, &to);
    int16_t count = 0;
    if (DCALDIF(calendar_.handle, code.data(), a, b, &count) != 1) {
      error = "DCALDIF returned 0";
      return std::nullopt;
    }
    return count;
  }

 private:
  // The library upper-cases the code in place, so each call gets a copy.
  std::vector<char> Code() const {
    std::vector<char> code(calendar_.code.begin(), calendar_.code.end());
    code.push_back('\0');
    return code;
  }

  const CalendarChoice& calendar_;
};

// The day of a convention's result, in normal form.
Date DateOf(int32_t units) {
  char text[16] = {};
  DUNITSTOSQL(text, &units);
  return {units, text};
}

// The convention of --convention (following when none is given).
engine::RollConvention ConventionOf(const std::string& name) {
  return engine::RollConventionNamed(name).value_or(engine::RollConvention::kFollowing);
}

CalendarChoice WithoutConventions(const CalendarChoice& calendar) {
  CalendarChoice plain = calendar;
  plain.conventions = {};
  return plain;
}

// The primitives of a request: the exports', or the engine's for a source with
// make-up working days (CalendarChoice::engine).
class Primitives {
 public:
  explicit Primitives(const CalendarChoice& calendar) : calls_(calendar) {
    if (calendar.engine == nullptr) return;
    const engine::Selection chosen = calendar.engine->Select(calendar.code);
    if (chosen.outcome == engine::SelectOutcome::kSelected) {
      entry_.emplace(calendar.engine->entry(chosen.index));
    }
  }
  engine::DayMoves& get() { return entry_ ? static_cast<engine::DayMoves&>(*entry_) : calls_; }

 private:
  Calls calls_;
  std::optional<engine::EntryMoves> entry_;
};

RequestResult IsWorkday(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::optional<Date> day = ReadDate(f[0]);
  if (!day) return NotADate("DATE", f[0]);
  Primitives primitives(calendar);
  engine::DayMoves& calls = primitives.get();
  const bool yes = engine::Conventions(calls).IsWorkday(day->units);
  RequestResult r = Success(yes ? "yes" : "no");
  r.exit_code = yes ? kExitOk : kExitFailed;
  r.days = {day->units};
  return r;
}

RequestResult Roll(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::optional<Date> day = ReadDate(f[0]);
  if (!day) return NotADate("DATE", f[0]);
  Primitives primitives(calendar);
  engine::DayMoves& calls = primitives.get();
  engine::Conventions conventions(calls);
  const std::optional<int32_t> rolled =
      conventions.RollBy(day->units, ConventionOf(calendar.conventions.roll));
  if (!rolled) return Failure(conventions.error, kExitFailed);
  RequestResult r = Success(DateOf(*rolled).text);
  r.days = {day->units, *rolled};
  return r;
}

// add and sub from the start rolled by --convention.
RequestResult RolledMove(Operation operation, const std::vector<std::string>& f,
                         const CalendarChoice& calendar, const RequestFlags& flags) {
  const RequestResult rolled = Roll(f, calendar);
  if (!rolled.error.empty()) return rolled;
  RequestResult r =
      AnswerRequest(operation, {rolled.result, f[1]}, WithoutConventions(calendar), flags);
  r.days.insert(r.days.begin(), rolled.days.front());
  return r;
}

// As NETWORKDAYS: [FROM, TO] for FROM <= TO, minus the count of [TO, FROM] else.
// The count of [FROM, TO) (or of [TO, FROM), negated) is dif's own.
RequestResult InclusiveDif(const std::vector<std::string>& f, const CalendarChoice& calendar,
                           const RequestFlags& flags) {
  const std::optional<Date> from = ReadDate(f[0]);
  if (!from) return NotADate("FROM", f[0]);
  const std::optional<Date> to = ReadDate(f[1]);
  if (!to) return NotADate("TO", f[1]);
  RequestResult half_open = AnswerRequest(Operation::kDif, f, WithoutConventions(calendar), flags);
  if (!half_open.error.empty()) return half_open;
  long count = 0;
  const std::string& text = half_open.result;
  if (std::from_chars(text.data(), text.data() + text.size(), count).ec != std::errc()) {
    return Failure("dif gave " + Quoted(text), kExitFailed);
  }
  Primitives primitives(calendar);
  engine::DayMoves& calls = primitives.get();
  count = engine::Conventions(calls).InclusiveCount(count, from->units, to->units);
  if (!flags.wrap && (count < INT16_MIN || count > INT16_MAX)) {
    return Failure("the inclusive count " + std::to_string(count) + " lies outside -32768..32767",
                   kExitFailed);
  }
  RequestResult r = Success(std::to_string(count), true);
  r.days = half_open.days;
  return r;
}

RequestResult List(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::optional<Date> from = ReadDate(f[0]);
  if (!from) return NotADate("FROM", f[0]);
  const std::optional<Date> to = ReadDate(f[1]);
  if (!to) return NotADate("TO", f[1]);
  RequestResult r = Success("");
  r.is_list = true;
  r.days = {from->units, to->units};
  Primitives primitives(calendar);
  engine::DayMoves& calls = primitives.get();
  for (const int32_t day :
       engine::Conventions(calls).List(from->units, to->units, calendar.conventions.inclusive)) {
    r.result += (r.result.empty() ? "" : "\n") + DateOf(day).text;
  }
  return r;
}

// The N-th working day of a month, from its first (N > 0) or its last (N < 0).
RequestResult Nth(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::string& n_text = f[0];
  int n = 0;
  const char* begin = n_text.data() + (n_text.starts_with('+') ? 1 : 0);
  const char* end = n_text.data() + n_text.size();
  const auto [p, ec] = std::from_chars(begin, end, n);
  if (ec != std::errc() || p != end || begin == end || n == 0 || std::abs(n) > 32767) {
    return Failure("N " + Quoted(n_text) + " is not a whole number from 1 to 32767 or -32767 to -1",
                   kExitUsage);
  }
  const std::string& month = f[1];
  const std::optional<Date> first = month.size() == 7 ? ReadDate(month + "-01") : std::nullopt;
  if (!first || first->text.compare(0, 7, month) != 0) {
    return Failure("MONTH " + Quoted(month) + " is not a month (YYYY-MM, 1900-01 to 9999-12)",
                   kExitUsage);
  }
  Primitives primitives(calendar);
  engine::DayMoves& calls = primitives.get();
  engine::Conventions conventions(calls);
  const engine::NthDay nth =
      conventions.Nth(n, std::atoi(month.c_str()), std::atoi(month.c_str() + 5));
  if (nth.outcome == engine::NthDay::Outcome::kFewer) return Failure(nth.error, kExitFailed);
  if (nth.outcome != engine::NthDay::Outcome::kFound) return Failure(nth.error, kExitUsage);
  RequestResult r = Success(DateOf(nth.day).text);
  r.days = {nth.first, nth.last};
  return r;
}

}  // namespace

std::optional<RequestResult> AnswerWithConventions(Operation operation,
                                                   const std::vector<std::string>& given,
                                                   const CalendarChoice& calendar,
                                                   const RequestFlags& flags) {
  const OperationDescription& described = DescriptionOf(operation);
  std::vector<std::string> fields = given;
  bool today = false;
  for (size_t i = 0; i < fields.size() && i < described.fields.size(); ++i) {
    if (IsDateField(described.fields[i]) && fields[i] == "today") {
      fields[i] = TodayText();
      today = true;
    }
  }
  switch (operation) {
    case Operation::kIsWorkday:
      return IsWorkday(fields, calendar);
    case Operation::kRoll:
      return Roll(fields, calendar);
    case Operation::kList:
      return List(fields, calendar);
    case Operation::kNth:
      return Nth(fields, calendar);
    case Operation::kDif:
      if (calendar.conventions.inclusive) return InclusiveDif(fields, calendar, flags);
      break;
    case Operation::kAdd:
    case Operation::kSub:
      if (!calendar.conventions.roll.empty()) {
        return RolledMove(operation, fields, calendar, flags);
      }
      break;
    case Operation::kToUnits:
    case Operation::kToSql:
    case Operation::kToArt:
      break;
  }
  if (today) return AnswerRequest(operation, fields, calendar, flags);
  return std::nullopt;
}

std::span<const char* const> RollConventions() {
  return engine::RollConventionNames();
}

bool AnswersYesOrNo(Operation operation) {
  return operation == Operation::kIsWorkday || operation == Operation::kNth;
}

std::string OneLine(const RequestResult& answer) {
  if (!answer.is_list) return answer.result;
  std::string line = answer.result;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return line;
}

std::string ConventionHelp(Operation operation) {
  switch (operation) {
    case Operation::kDif:
      return "Counts [FROM, TO): FROM counts, TO does not; negative when TO < FROM.\n"
             "--inclusive counts TO too, as NETWORKDAYS does (for TO < FROM: minus [TO, FROM]).\n";
    case Operation::kAdd:
      return "Counts working days from DATE on, DATE included, and answers the first working\n"
             "  day after the COUNT-th: from a working day COUNT 1 is the next one; from a\n"
             "  Saturday COUNT 1 is the Tuesday (the Monday is counted first), as numpy's\n"
             "  busday_offset(DATE, COUNT, roll='forward').\n"
             "COUNT 0 rolls to the first working day on or after DATE; COUNT < 0 moves back\n"
             "  as sub does.\n"
             "--convention rolls DATE first, then moves: --convention preceding gives WORKDAY's\n"
             "  answer for COUNT > 0 (a Saturday plus 1 is the Monday).\n";
    case Operation::kSub:
      return "DATE itself is never counted: from a Monday, a Saturday or a Sunday, COUNT 1 is\n"
             "  the Friday before.\n"
             "COUNT 0 rolls to the last working day on or before DATE; COUNT < 0 moves forward\n"
             "  as add does.\n"
             "--convention rolls DATE first, then moves.\n";
    case Operation::kIsWorkday:
      return "Prints yes or no. Exit status: 0 for yes, 1 for no, 2 for any error (as grep).\n";
    case Operation::kRoll:
      return "following: the first working day on or after DATE; preceding: the last on or\n"
             "  before it; modified-following and modified-preceding stay in DATE's month,\n"
             "  taking the other direction when the roll would leave it, or would find no\n"
             "  working day up to 9999-12-31 (back to 1900-01-01).\n"
             "Exit status 1 when no working day lies that way (the other way too for the\n"
             "  modified ones).\n";
    case Operation::kList:
      return "The working days in [FROM, TO), one a line (--inclusive takes TO too); in batch\n"
             "  mode one line per request, the days separated by blanks.\n";
    case Operation::kNth:
      return "N = 1 is the first working day of MONTH (YYYY-MM), N = -1 the last.\n"
             "Exit status: 0 found, 1 when the month has fewer than |N| working days, 2 for any\n"
             "  error.\n";
    case Operation::kToUnits:
    case Operation::kToSql:
    case Operation::kToArt:
      break;
  }
  return "";
}

}  // namespace tallycal::tool
