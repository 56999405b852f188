#!/usr/bin/env bash
# The project's shell scripts pass shellcheck: every *.sh file and every file
# that starts with a shell's #! line, outside the build trees and .git. The
# scripts are found when the test runs, so one added since CMake last ran is
# checked too. Sourced scripts without a #! line name their shell in a
# `shellcheck shell=bash` directive.
#
#   check_shell.sh <source root> <shellcheck program>
set -euo pipefail
root=$1 shellcheck=$2
if ! command -v "$shellcheck" >/dev/null; then
  echo "check_shell: $shellcheck is not installed (Debian package shellcheck)" >&2
  exit 1
fi
cd "$root"
scripts=()
while IFS= read -r -d '' f; do
  first=
  IFS= read -r first <"$f" || true
  if [[ $f == *.sh || $first =~ ^#!.*[/\ ](ba|da|k)?sh([[:space:]]|$) ]]; then
    scripts+=("$f")
  fi
done < <(find . \( -path './build*' -o -path ./.git -o -name build \) -prune -o -type f -print0 |
  sort -z)
if [ "${#scripts[@]}" -eq 0 ]; then
  echo "check_shell: no shell scripts found under $root" >&2
  exit 1
fi
# -x follows `source`d files that the scripts name; the sourced legs are checked as
# scripts of their own as well.
"$shellcheck" -x "${scripts[@]}"
echo "${#scripts[@]} shell scripts clean: ${scripts[*]#./}"
