# shellcheck shell=bash
# The Windows leg of `./run test`, sourced by it (need_packages, preset and $jobs
# come from there). Cross-builds TALLYCAL.DLL for x86_64 and i686 with MinGW-w64,
# checks both DLLs' export tables (and the i686 calling convention) with objdump,
# then runs the test host of each architecture under Wine inside Xvfb, compares
# the two hosts' output line for line, and takes a screenshot of the report window.
if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

need_packages mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 xvfb \
  imagemagick x11-utils

# 32-bit Wine is Debian's wine32 of the i386 architecture, which dpkg must first be
# told about. Only its dependencies are installed, not its recommendations (sound,
# OpenGL, fonts): the host needs none of them.
windows_need_wine32() {
  local status
  status=$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null || true)
  [ "$status" = "install ok installed" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "run: please install 32-bit Wine:" >&2
    echo "     sudo dpkg --add-architecture i386 && sudo apt-get update &&" \
      "sudo apt-get install -y --no-install-recommends wine32:i386" >&2
    exit 2
  fi
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "run: adding the i386 architecture"
    dpkg --add-architecture i386
  fi
  echo "run: installing wine32:i386"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 wine32:i386 >/dev/null
}
windows_need_wine32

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
  # One Wine prefix in the build tree, made once, for both architectures: Debian's
  # wine with wine32 installed runs 64-bit and 32-bit programs in one 64-bit prefix
  # (32-bit system DLLs in syswow64). A prefix made while wine32 was missing has no
  # syswow64 DLLs and is made again. No Mono or Gecko installers.
  local -x WINEPREFIX=$dir/wineprefix WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
  if ! [ -f "$WINEPREFIX/system.reg" ] || ! [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    echo "== wineboot -i ($WINEPREFIX)"
    rm -rf "$WINEPREFIX"
    if ! windows_wine_run sh -c 'wineboot -i && wineserver -w' >/dev/null 2>&1; then
      echo "windows leg: could not initialise the Wine prefix" >&2
      return 1
    fi
  fi
  # Each host prints every check with what it saw (--verbose) into host.log beside
  # it; the failures and the count are shown here. Both must pass, and the i686
  # host's log must equal the x86_64 host's line for line.
  for p in x64 x86; do
    echo "== tallycal-host.exe ($p) under Wine"
    # The host and the DLL beside it are of the preset's architecture.
    local triplet=x86_64-w64-mingw32 format=pei-x86-64 file
    [ "$p" = x86 ] && triplet=i686-w64-mingw32 format=pei-i386
    for file in tallycal-host.exe TALLYCAL.DLL; do
      if ! "$triplet-objdump" -f "$root/build/windows-$p/windows/$file" | grep -q "file format $format\$"; then
        echo "windows leg: build/windows-$p/windows/$file is not $format" >&2
        status=1
      fi
    done
    if ! (cd "$root/build/windows-$p/windows" &&
      windows_wine_run wine tallycal-host.exe --verbose >host.log); then
      echo "windows leg: the $p test host failed (or timed out after 300 s) under Wine" >&2
      status=1
    fi
    grep -v '^ok: ' "$root/build/windows-$p/windows/host.log" || true
  done
  echo "== the x86 host's log against the x64 host's"
  if ! diff -u --label x64 --label x86 "$root/build/windows-x64/windows/host.log" \
    "$root/build/windows-x86/windows/host.log"; then
    echo "windows leg: the i686 host's log differs from the x86_64 host's" >&2
    status=1
  else
    echo "same $(wc -l <"$dir/host.log") lines"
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
