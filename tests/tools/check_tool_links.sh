#!/usr/bin/env bash
# The tallycal command calls the shared library and holds no copy of its own:
#   check_tool_links.sh exports TOOL   ldd lists libtallycal.so.1 and the dynamic
#                                      symbol table imports every export it calls;
#   check_tool_links.sh no-state TOOL  no symbol of the frame, platform or report
#                                      namespaces (where the library-wide state
#                                      lives) is defined in the tool.
set -euo pipefail
mode=$1 tool=$2
status=0
case $mode in
  exports)
    # Taken whole first: grep -q stops reading at the first match, and under
    # pipefail the writer's broken pipe would count as a failure.
    libraries=$(ldd "$tool")
    if ! grep -q '^[[:space:]]*libtallycal\.so\.1 ' <<<"$libraries"; then
      echo "ldd does not list libtallycal.so.1:"
      echo "$libraries"
      status=1
    fi
    imported=$(nm -D --undefined-only --format=posix "$tool" | awk '{ sub(/@.*/, "", $1); print $1 }')
    for name in LOADCALENDAR DESTROYCALENDAR DCALDIF DCALADD DCALSUB \
      DSQLTOUNITS DARTTOUNITS DUNITSTOSQL DUNITSTOART; do
      if ! grep -qx "$name" <<<"$imported"; then
        echo "$name is not imported from the shared library"
        status=1
      fi
    done
    [ $status -eq 0 ] && echo "libtallycal.so.1 linked, 9 exports imported: ok"
    ;;
  no-state)
    defined=$(nm -C --defined-only "$tool" | grep -E 'tallycal::(frame|platform|report)::' || true)
    if [ -n "$defined" ]; then
      echo "the tool defines symbols of the library's frame, platform or report:"
      echo "$defined"
      status=1
    else
      echo "no frame, platform or report symbol defined: ok"
    fi
    ;;
  *)
    echo "usage: $0 exports|no-state TOOL" >&2
    exit 2
    ;;
esac
exit $status
