#!/usr/bin/env bash
# The bash completion of tallycal: subcommands, options, option values and the
# codes of the file given with -f or named by TALLYCAL_FILE, and the shipped
# calendars' codes for -s (those of the folder SHIPPED). Usage: completion_test.sh
# COMPLETION TOOL CALENDAR SHIPPED
set -euo pipefail
unset TALLYCAL_FILE
# shellcheck source=/dev/null
source "$1"
_tallycal_command=$2
calendar=$3
failed=0

# expect "WORDS" "WANTED": completes the last of WORDS and compares the replies.
expect() {
  read -ra COMP_WORDS <<<"$1"
  if [[ $1 == *" " ]]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _tallycal
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$2" ]; then
    echo "completing '$1': got '$got', wanted '$2'" >&2
    failed=1
  fi
}

expect "tallycal ad" "add"
expect "tallycal is" "is-workday"
expect "tallycal calendar ch" "check"
expect "tallycal ho" "holidays hours"
expect "tallycal hours next-" "next-open next-close"
expect "tallycal hours add --r" "--result-name --roll"
expect "tallycal hours between --s" "--shipped --seconds"
expect "tallycal hours is-open n" "now"
TALLYCAL_CALENDARS=$4 expect "tallycal hours add -s X" "XA XB"
expect "tallycal holidays --c" "--calendar"
expect "tallycal calendar v" "view"
expect "tallycal calendar view --color " "always never auto"
expect "tallycal calendar view -f x.toml --c" "--calendar --color"
expect "tallycal calendar l" "list"
expect "tallycal calendar list --format " "text json"
expect "tallycal holidays --sh" "--shipped"
expect "tallycal dif --sh" "--shipped"
TALLYCAL_CALENDARS=$4 expect "tallycal holidays -s XA" "XA"
TALLYCAL_CALENDARS=$4 expect "tallycal add --shipped " "XA XB"
expect "tallycal roll --convention modified-f" "modified-following"
expect "tallycal dif --inc" "--inclusive"
expect "tallycal add --format " "text json"
expect "tallycal add --empty " "blank error"
expect "tallycal dif --tr" "--trim"
expect "tallycal add -f $calendar -c " "STD SIXDAY"
expect "tallycal add -f $calendar --code S" "STD SIXDAY"
expect "tallycal add -c " ""
TALLYCAL_FILE=$calendar expect "tallycal add -c " "STD SIXDAY"
TALLYCAL_FILE=none.cal expect "tallycal add -f $calendar -c S" "STD SIXDAY"
exit "$failed"
