#!/usr/bin/env bash
# Every C and C++ source of the project is as clang-format writes it (the style is
# the project's .clang-format). The files are found when the test runs, so a file
# added since CMake last ran is checked too: in a git checkout, the files git
# knows and those it would add (not ignored); elsewhere (an unpacked archive),
# every source under the project's folders but build trees.
#
#   check_format.sh <source root> <clang-format program>
set -euo pipefail
root=$1 clang_format=$2
if ! command -v "$clang_format" >/dev/null; then
  echo "check_format: $clang_format is not installed (Debian package ${clang_format##*/})" >&2
  exit 1
fi
cd "$root"
files=()
# The root's own checkout only: an archive unpacked inside another one is not it.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  while IFS= read -r -d '' f; do
    if [ -f "$f" ]; then files+=("$f"); fi  # a file deleted but not yet committed is gone
  done < <(git ls-files -z --cached --others --exclude-standard -- \
    '*.h' '*.hpp' '*.c' '*.cpp' | sort -zu)
else
  dirs=()
  for d in src include tools examples tests bench fuzz windows python postgres; do
    if [ -d "$d" ]; then dirs+=("$d"); fi
  done
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find "${dirs[@]}" -name build -prune -o -type f \
      \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0 | sort -z)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "check_format: no sources found under $root" >&2
  exit 1
fi
"$clang_format" --dry-run -Werror "${files[@]}"
echo "${#files[@]} sources formatted as clang-format writes them"
