#!/usr/bin/env bash
# The tallycal command holds one copy of the library: it loads libtallycal.so.1,
# calls the exports from it, and links none of the code that has library-wide
# state (the frame, the platform, the report, the working-day entry points and
# the load) a second time.
set -euo pipefail
tool=$1
status=0
# Taken whole first: grep -q stops reading at the first match, and under
# pipefail the writer's broken pipe would count as a failure.
libraries=$(ldd "$tool")
if ! grep -q '^[[:space:]]*libtallycal\.so\.1 => ' <<<"$libraries"; then
  echo "ldd does not list libtallycal.so.1:"
  echo "$libraries"
  status=1
fi
own=$(nm -C --defined-only "$tool" |
  grep -E 'tallycal::(frame|platform|report)::|tallycal::calendar::(LoadCalendar|DestroyCalendar|FindCalendar|Calendar(Dif|Add|Sub))\b' || true)
if [ -n "$own" ]; then
  echo "the tool defines symbols of the library's stateful code:"
  echo "$own"
  status=1
fi
calls=$(nm -D --undefined-only "$tool" | awk '{ print $NF }' | sed 's/@.*//' | sort)
for name in LOADCALENDAR DESTROYCALENDAR DCALDIF DCALADD DCALSUB DSQLTOUNITS DUNITSTOSQL \
  DARTTOUNITS DUNITSTOART; do
  if ! grep -qx "$name" <<<"$calls"; then
    echo "the tool does not take $name from the shared library"
    status=1
  fi
done
[ $status -eq 0 ] && echo "tallycal: one library, through libtallycal.so.1: ok"
exit $status
