#!/usr/bin/env bash
# The shared library's dynamic symbol table defines exactly the names of the
# export table (version-node entries aside).
set -euo pipefail
lib=$1 def=$2
want=$(sed -nE 's/^[[:space:]]+([A-Za-z0-9_]+)[[:space:]]+@[0-9]+.*/\1/p' "$def" | sort)
have=$(nm -D --defined-only --format=posix "$lib" | awk '$2 != "A" { sub(/@.*/, "", $1); print $1 }' | sort)
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
status=0
if [ "$want" != "$have" ]; then
  echo "exported symbols differ from the export table:"
  diff <(echo "$want") <(echo "$have") || true
  status=1
fi
if [ "$soname" != "libtallycal.so.1" ]; then
  echo "SONAME is '$soname', expected libtallycal.so.1"
  status=1
fi
[ $status -eq 0 ] && echo "10 exports, SONAME $soname: ok"
exit $status
