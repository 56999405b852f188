# bash completion for tallycal: subcommands (those of hours too), their options, the values of
# --convention, --format and --color (of calendar view), the calendar codes of
# the file given with -f (else of the one TALLYCAL_FILE names, the command's own
# default), and the codes of the shipped calendars for -s/--shipped (as
# `tallycal calendar list` gives them). The build
# writes the values of --format in from tools/batch/batch_formats.def.
# shellcheck shell=bash

_tallycal_codes() {
  local file=$1
  [ -r "$file" ] || return 0
  "${_tallycal_command:-tallycal}" calendar show "$file" 2>/dev/null |
    sed -n 's/^code = "\(.*\)"$/\1/p'
}

_tallycal_shipped() {
  "${_tallycal_command:-tallycal}" calendar list 2>/dev/null | sed -n 's/^\([^ ]*\) .*/\1/p'
}

_tallycal() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local subcommands="calendar holidays hours dif add sub is-workday roll list nth to-units to-sql to-art"
  local sub=${COMP_WORDS[1]:-}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$subcommands --help --version" -- "$cur")
    return 0
  fi
  if [ "$prev" = -s ] || [ "$prev" = --shipped ]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_tallycal_shipped)" -- "$cur")
    return 0
  fi
  if [ "$sub" = calendar ]; then
    if [ "$COMP_CWORD" -eq 2 ]; then
      mapfile -t COMPREPLY < <(compgen -W "build show check expand import view list" -- "$cur")
    elif [ "${COMP_WORDS[2]}" = list ] && [ "$prev" = --format ]; then
      mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
    elif [ "${COMP_WORDS[2]}" = list ] && [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--format --help" -- "$cur")
    elif [ "${COMP_WORDS[2]}" = view ] && [ "$prev" = --color ]; then
      mapfile -t COMPREPLY < <(compgen -W "always never auto" -- "$cur")
    elif [ "${COMP_WORDS[2]}" = view ] && [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "-f --file -s --shipped --calendar --color --help" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
  fi
  if [ "$sub" = holidays ]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "-f --file -s --shipped --calendar --help" -- "$cur")
    elif [ "$prev" = -f ] || [ "$prev" = --file ]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
  fi
  if [ "$sub" = hours ]; then
    if [ "$COMP_CWORD" -eq 2 ]; then
      mapfile -t COMPREPLY < <(compgen -W "between add sub is-open next-open next-close sessions" -- "$cur")
    elif [ "$prev" = -f ] || [ "$prev" = --file ]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    elif [[ $cur == -* ]]; then
      local options="-f --file -s --shipped --calendar --delimiter --header --columns --result-name --trim --help"
      case ${COMP_WORDS[2]} in
        between) options+=" --seconds" ;;
        add) options+=" --utc --roll" ;;
        sessions) options+=" --utc --inclusive" ;;
        sub | next-open | next-close) options+=" --utc" ;;
      esac
      mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [ "${COMP_WORDS[2]}" != sessions ]; then
      mapfile -t COMPREPLY < <(compgen -W "now -" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "today -" -- "$cur")
    fi
    return 0
  fi
  local file=${TALLYCAL_FILE:-} i
  for ((i = 2; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -f | --file) file=${COMP_WORDS[i + 1]:-} ;;
    esac
  done
  case $prev in
    -f | --file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    -c | --code)
      mapfile -t COMPREPLY < <(compgen -W "$(_tallycal_codes "$file")" -- "$cur")
      return 0
      ;;
    --convention)
      mapfile -t COMPREPLY < <(compgen -W "following preceding modified-following modified-preceding" -- "$cur")
      return 0
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "@TALLYCAL_BATCH_FORMATS@" -- "$cur")
      return 0
      ;;
    --empty)
      mapfile -t COMPREPLY < <(compgen -W "blank error" -- "$cur")
      return 0
      ;;
  esac
  local options="--help --format --delimiter --header --columns --result-name --comment --empty --trim -q --quiet"
  case $sub in
    dif) options+=" -f --file -s --shipped -c --code --force --inclusive --wrap" ;;
    list) options+=" -f --file -s --shipped -c --code --force --inclusive" ;;
    add | sub) options+=" -f --file -s --shipped -c --code --force --convention --raw" ;;
    roll) options+=" -f --file -s --shipped -c --code --force --convention" ;;
    is-workday | nth) options+=" -f --file -s --shipped -c --code --force" ;;
    to-sql | to-art) options+=" --raw" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -W "today -" -- "$cur")
  fi
  return 0
}

complete -F _tallycal tallycal
