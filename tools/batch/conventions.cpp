#include "conventions.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

constexpr const char* kRollConventions[] = {"following", "preceding", "modified-following",
                                            "modified-preceding"};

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

// The working-day calls of one calendar. A result is a date in normal form, or
// none with the reason in `error` (exit 1).
class Calls {
 public:
  explicit Calls(const CalendarChoice& calendar) : calendar_(calendar) {}

  // DCALADD (forward) or DCALSUB: the result must be a date up to 9999-12-31. With
  // the handle and the code checked before, an export returns 0 only when no working
  // day lies that way within the library's range (none at all on a calendar without
  // a working weekday); the result text "****-..." is one after 9999-12-31. Either
  // way there is none among the dates a request may name.
  std::optional<Date> Move(const Date& from, int count, bool forward) {
    std::vector<char> code = Code();
    char text[32] = {};
    const auto n = static_cast<int16_t>(count);
    const int32_t r = forward ? DCALADD(calendar_.handle, code.data(), from.text.c_str(), text, &n)
                              : DCALSUB(calendar_.handle, code.data(), from.text.c_str(), text, &n);
    const char* name = forward ? "DCALADD" : "DCALSUB";
    std::optional<Date> result = r == 1 ? ReadDate(text) : std::nullopt;
    if (r != 1) {
      error = std::string(name) + " returned 0 for " + from.text + " and " + std::to_string(count);
    } else if (!result) {
      error = std::string(name) + " gave " + Quoted(text) + ", after 9999-12-31";
    }
    return result;
  }

  // The first working day on or after `day` (following) or the last on or before it;
  // none when the dates up to 9999-12-31 (from 1900-01-01) hold no working day there.
  std::optional<Date> Roll(const Date& day, bool following) {
    std::optional<Date> rolled = Move(day, 0, following);
    if (!rolled) {
      error = following
                  ? "no working day on or after " + day.text + " (the dates end at 9999-12-31)"
                  : "no working day on or before " + day.text + " (the dates begin at 1900-01-01)";
    }
    return rolled;
  }

  // A day is a working day when the roll onto one stays on it; a day with no working
  // day on or after it is none (as on a calendar without a working weekday).
  bool IsWorkday(const Date& day) {
    const std::optional<Date> next = Roll(day, true);
    return next && next->units == day.units;
  }

  // DCALDIF over a span short enough not to wrap.
  std::optional<int> Dif(const Date& from, const Date& to) {
    std::vector<char> code = Code();
    int16_t count = 0;
    if (DCALDIF(calendar_.handle, code.data(), from.text.c_str(), to.text.c_str(), &count) != 1) {
      error = "DCALDIF returned 0";
      return std::nullopt;
    }
    return count;
  }

  // The day rolled by a convention. The modified ones take the other direction when
  // the roll leaves DATE's month, or finds no working day before the end of the
  // dates (9999-12-31 forward, 1900-01-01 back); when the other direction finds
  // none either, the first roll's day stands.
  std::optional<Date> RollBy(const Date& day, std::string_view convention) {
    const bool following = convention == "following" || convention == "modified-following";
    std::optional<Date> rolled = Roll(day, following);
    if (convention.starts_with("modified-") &&
        (!rolled || rolled->text.compare(0, 7, day.text, 0, 7) != 0)) {
      std::optional<Date> other = Roll(day, !following);
      if (other) return other;
      if (!rolled) {
        error = "no working day from 1900-01-01 to 9999-12-31, before or after " + day.text;
      }
    }
    return rolled;
  }

  std::string error;

 private:
  // The library upper-cases the code in place, so each call gets a copy.
  std::vector<char> Code() const {
    std::vector<char> code(calendar_.code.begin(), calendar_.code.end());
    code.push_back('\0');
    return code;
  }

  const CalendarChoice& calendar_;
};

CalendarChoice WithoutConventions(const CalendarChoice& calendar) {
  CalendarChoice plain = calendar;
  plain.conventions = {};
  return plain;
}

RequestResult IsWorkday(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::optional<Date> day = ReadDate(f[0]);
  if (!day) return NotADate("DATE", f[0]);
  Calls calls(calendar);
  const bool yes = calls.IsWorkday(*day);
  RequestResult r = Success(yes ? "yes" : "no");
  r.exit_code = yes ? kExitOk : kExitFailed;
  r.days = {day->units};
  return r;
}

RequestResult Roll(const std::vector<std::string>& f, const CalendarChoice& calendar) {
  const std::optional<Date> day = ReadDate(f[0]);
  if (!day) return NotADate("DATE", f[0]);
  Calls calls(calendar);
  const std::string& convention = calendar.conventions.roll;
  const std::optional<Date> rolled =
      calls.RollBy(*day, convention.empty() ? "following" : convention);
  if (!rolled) return Failure(calls.error, kExitFailed);
  RequestResult r = Success(rolled->text);
  r.days = {day->units, rolled->units};
  return r;
}

// add and sub from the start rolled by --convention.
RequestResult RolledMove(Operation operation, const std::vector<std::string>& f,
                         const CalendarChoice& calendar, const RequestFlags& flags) {
  const std::optional<Date> day = ReadDate(f[0]);
  if (!day) return NotADate("DATE", f[0]);
  Calls calls(calendar);
  const std::optional<Date> rolled = calls.RollBy(*day, calendar.conventions.roll);
  if (!rolled) return Failure(calls.error, kExitFailed);
  RequestResult r =
      AnswerRequest(operation, {rolled->text, f[1]}, WithoutConventions(calendar), flags);
  r.days.insert(r.days.begin(), day->units);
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
  Calls calls(calendar);
  const bool forward = from->units <= to->units;
  if (calls.IsWorkday(forward ? *to : *from)) count += forward ? 1 : -1;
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
  const int64_t end = int64_t{to->units} + (calendar.conventions.inclusive ? 1 : 0);
  RequestResult r = Success("");
  r.is_list = true;
  r.days = {from->units, to->units};
  if (from->units >= end) return r;
  Calls calls(calendar);
  std::optional<Date> day = calls.Roll(*from, true);
  while (day && day->units < end) {
    r.result += (r.result.empty() ? "" : "\n") + day->text;
    day = calls.Move(*day, 1, true);
  }
  // The list ends where no working day follows up to 9999-12-31 (at once on a
  // calendar without a working weekday).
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
  std::optional<Date> last;
  const int mm = std::atoi(month.c_str() + 5);
  if (mm == 12) {
    last = ReadDate(month + "-31");
  } else {
    const std::string next = month.substr(0, 5) + (mm < 9 ? "0" : "") + std::to_string(mm + 1);
    const std::optional<Date> next_first = ReadDate(next + "-01");
    if (next_first) {
      Date d;
      d.units = next_first->units - 1;
      char text[16] = {};
      if (DUNITSTOSQL(text, &d.units) == 1) last = ReadDate(text);
    }
  }
  if (!last) return Failure("no last day of " + month, kExitUsage);

  Calls calls(calendar);
  const std::optional<int> half_open = calls.Dif(*first, *last);
  if (!half_open) return Failure(calls.error, kExitUsage);
  const int working = *half_open + (calls.IsWorkday(*last) ? 1 : 0);
  if (std::abs(n) > working) {
    return Failure(month + " has " + std::to_string(working) + " working day" +
                       (working == 1 ? "" : "s") + ", fewer than " + std::to_string(std::abs(n)),
                   kExitFailed);
  }
  const bool forward = n > 0;
  std::optional<Date> day = calls.Roll(forward ? *first : *last, forward);
  if (day && std::abs(n) > 1) day = calls.Move(*day, std::abs(n) - 1, forward);
  if (!day) return Failure(calls.error, kExitUsage);
  RequestResult r = Success(day->text);
  r.days = {first->units, last->units};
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
  return kRollConventions;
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
