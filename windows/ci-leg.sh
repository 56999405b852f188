# shellcheck shell=bash
# The Windows leg of `./run test`, sourced by it (need_packages, preset and $jobs
# come from there). Cross-builds TALLYCAL.DLL for x86_64 and i686 with MinGW-w64,
# checks both DLLs' export tables (and the i686 calling convention) with objdump,
# then runs the x86_64 test host under Wine inside Xvfb and takes a screenshot of
# the report window. Debian has no 32-bit Wine, so the i686 DLL is checked from its
# headers and code only.
need_packages mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 xvfb \
  imagemagick x11-utils

# Runs a command in a fresh Xvfb display, at most 300 s; the Wine server is ended
# before the display goes.
windows_wine_run() {
  # shellcheck disable=SC2016 # the inner shell expands "$@" and $status
  timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" \
    sh -c '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' windows_wine_run "$@"
}

windows_leg() {
  local status=0 root dir p
  root=$(pwd)
  for p in windows-x64 windows-x86; do
    echo "== preset $p"
    preset "$p" no || return 1
  done
  windows/check_dll.sh build/windows-x64/src/frame/TALLYCAL.DLL src/frame/tallycal.def \
    x86_64-w64-mingw32-objdump || status=1
  windows/check_dll.sh build/windows-x86/src/frame/TALLYCAL.DLL src/frame/tallycal.def \
    i686-w64-mingw32-objdump --stdcall || status=1

  dir=$root/build/windows-x64/windows
  # One Wine prefix in the build tree, made once; no Mono or Gecko installers.
  local -x WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if ! [ -f "$WINEPREFIX/system.reg" ]; then
    echo "== wineboot -i ($WINEPREFIX)"
    if ! windows_wine_run sh -c 'wineboot -i && wineserver -w' >/dev/null 2>&1; then
      echo "windows leg: could not initialise the Wine prefix" >&2
      return 1
    fi
  fi
  echo "== tallycal-host.exe under Wine"
  if ! (cd "$dir" && windows_wine_run wine tallycal-host.exe); then
    echo "windows leg: the test host failed (or timed out after 300 s) under Wine" >&2
    status=1
  fi
  echo "== screenshot of the report window"
  if ! (cd "$dir" && windows_wine_run "$root/windows/screenshot.sh" tallycal-host.exe fatald.png); then
    echo "windows leg: no screenshot of the report window" >&2
    status=1
  fi
  return $status
}

if ! windows_leg; then
  echo "windows leg: FAILED" >&2
  exit 1
fi
