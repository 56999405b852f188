// The help text that the command and every subcommand end with: the exit codes.
#ifndef TALLYCAL_TOOLS_HELP_H
#define TALLYCAL_TOOLS_HELP_H

namespace tallycal::tool {

inline constexpr const char* kExitCodesHelp =
    "Exit codes: 0 success; 1 a calendar file refused by the checks or not loaded, an\n"
    "unknown code, an export that returned 0, a result that is not a date, a count\n"
    "outside 16 bits, problems found by show or check, output that could not be\n"
    "written; 2 input rejected before any call (usage, a bad DATE, COUNT or UNITS, a\n"
    "missing, unreadable, non-regular or oversized file, a malformed source). In batch\n"
    "mode, the highest code of any line. A broken pipe ends quietly with 0.\n"
    "is-workday and nth answer by their code: 0 yes (found), 1 no (none), 2 any error.\n";

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_HELP_H
