#!/usr/bin/env bash
# Checks a built TALLYCAL.DLL from its PE headers (objdump -p) and code (objdump -d):
#  - the export directory names TALLYCAL.DLL and holds exactly the names and
#    ordinals of the .def, undecorated;
#  - it imports only system DLLs (libgcc, libstdc++ and winpthread are linked in);
#  - it is a PE32+ image, or with --stdcall (i686) a PE32 image;
#  - with --stdcall: every export returns with `ret $N`, N the bytes of its
#    arguments, so the callee pops them as __stdcall requires.
#
#   check_dll.sh <TALLYCAL.DLL> <tallycal.def> <objdump> [--stdcall]
set -euo pipefail
dll=$1 def=$2 objdump=$3 mode=${4:-}
status=0
fail() {
  echo "check_dll: $dll: $*" >&2
  status=1
}

dump=$("$objdump" -p "$dll")
base=$(awk '$1 == "Ordinal" && $2 == "Base" { print $3; exit }' <<<"$dump")
[ -n "$base" ] || { fail "no export table"; exit 1; }

magic=$(awk '$1 == "Magic" { gsub(/[()]/, ""); print $3; exit }' <<<"$dump")
want_magic=$([ "$mode" = --stdcall ] && echo PE32 || echo PE32+)
[ "$magic" = "$want_magic" ] || fail "a ${magic:-non-PE} image, expected $want_magic"

name=$(awk '$1 == "Name" && NF == 3 { print $3; exit }' <<<"$dump")
[ "${name^^}" = TALLYCAL.DLL ] || fail "export directory names '$name', expected TALLYCAL.DLL"

# "ordinal name" lines, from the .def and from the DLL's name pointer table.
want=$(sed -nE 's/^[[:space:]]+([A-Za-z0-9_]+)[[:space:]]+@([0-9]+).*/\2 \1/p' "$def" | sort -n)
have=$(awk -v base="$base" '
  /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
  table && /^\t\[/ { gsub(/[][]/, " "); print $1 + base, $2; next }
  table { table = 0 }' <<<"$dump" | sort -n)
if [ "$want" != "$have" ]; then
  fail "exports differ from the .def (< .def, > DLL):"
  diff <(echo "$want") <(echo "$have") >&2 || true
fi
slots=$(awk '/^\tExport Address Table/ && NF == 4 { print $4; exit }' <<<"$dump")
[ "$((0x${slots:-0}))" = "$(wc -l <<<"$want")" ] || fail "export address table has 0x$slots slots"

imports=$(awk '/DLL Name:/ { print toupper($3) }' <<<"$dump" | sort -u)
for import in $imports; do
  case $import in
    KERNEL32.DLL | USER32.DLL | MSVCRT.DLL) ;;
    *) fail "imports $import: not a system DLL" ;;
  esac
done

if [ "$mode" = --stdcall ]; then
  # Bytes of arguments of each export on i686: every argument takes 4.
  declare -A arg_bytes=([LOADCALENDAR]=8 [DCALDIF]=20 [DCALADD]=20 [DCALSUB]=20
    [DESTROYCALENDAR]=4 [DSQLTOUNITS]=8 [DUNITSTOSQL]=8 [DARTTOUNITS]=8 [DUNITSTOART]=8
    [WEP]=4)
  image_base=$(awk '$1 == "ImageBase" { print $2; exit }' <<<"$dump")
  while read -r ordinal export; do
    rva=$(awk -v ordinal="$ordinal" '/Export RVA/ { gsub(/[][]/, " "); if ($3 == ordinal) print $4 }' <<<"$dump")
    start=$((0x$image_base + 0x$rva))
    # The function's instructions: up to the next symbol, without alignment padding.
    code=$("$objdump" -d --no-show-raw-insn --start-address=$start --stop-address=$((start + 4096)) "$dll" |
      awk '/^[0-9a-f]+ <.*>:$/ { if (seen++) done = 1; next } !done && /^ *[0-9a-f]+:\t/ { sub(/^ *[0-9a-f]+:\t/, ""); print }' |
      sed -E '/^(nop|int3|xchg +%ax,%ax|lea +(0x0)?\(%e[sd]i(,%ei[z]{1,2}(,1)?)?\),%e[sd]i|lea +0x0\(%e[sd]i,%eiz,1\),%e[sd]i)/d')
    # The compiler may place cold blocks after the return, so every return of the
    # function is checked, and there must be one.
    expected="ret +\\\$0x$(printf '%x' "${arg_bytes[$export]:-0}")"
    returns=$(grep -E '^ret' <<<"$code" || true)
    if [ -z "$returns" ]; then
      fail "$export has no return"
    elif grep -vqE "^${expected}$" <<<"$returns"; then
      fail "$export returns with '$(grep -vE "^${expected}$" <<<"$returns" | head -n 1)', expected 'ret \$${arg_bytes[$export]:-?}'"
    fi
  done <<<"$want"
fi

if [ $status -eq 0 ]; then
  echo "check_dll: $(basename "$dll") ($magic): $(wc -l <<<"$want") exports by name and ordinal${mode:+, each returns with ret \$N}: ok"
fi
exit $status
