// The requests of the working-day conventions that users of spreadsheets, numpy
// and QuantLib expect: is-workday, roll, list, nth, the inclusive count, a start
// date rolled before a move, and `today` wherever a date is taken. The
// conventions themselves are the engine's (engine/conventions.h), every host's
// one copy; here their primitives are DCALDIF, DCALADD and DCALSUB, so every
// working-day answer comes from the exports.
#ifndef TALLYCAL_TOOLS_CONVENTIONS_H
#define TALLYCAL_TOOLS_CONVENTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "requests.h"

namespace tallycal::tool {

// The answer to a request that a convention or `today` changes, or to one of the
// convention operations; none for a plain request of the library's own, which
// AnswerRequest answers by itself.
std::optional<RequestResult> AnswerWithConventions(Operation operation,
                                                   const std::vector<std::string>& fields,
                                                   const CalendarChoice& calendar,
                                                   const RequestFlags& flags = {});

// following, preceding, modified-following, modified-preceding.
std::span<const char* const> RollConventions();

// is-workday and nth answer with 0 (yes, found) or 1 (no, none), so every error
// of theirs exits 2, as grep and test do.
bool AnswersYesOrNo(Operation operation);

// A result as one line of batch output: the days of a list separated by blanks.
std::string OneLine(const RequestResult& answer);

// The lines of a subcommand's --help that state its conventions (may be empty).
std::string ConventionHelp(Operation operation);

// Today's date in the local time zone (TZ honoured), as YYYY-MM-DD.
std::string TodayText();

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CONVENTIONS_H
