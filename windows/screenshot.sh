#!/usr/bin/env bash
# Takes a PNG of the FATALD report window, run inside an X display (xvfb-run) with
# WINEPREFIX set: the test host shows one report inside a Wine virtual desktop,
# which draws the window's frame and caption as bare X would not; ImageMagick's
# `import` grabs the screen while the window is up.
#
#   screenshot.sh <tallycal-host.exe> <out.png>
set -euo pipefail
host=$1 out=$2
rm -f fatald.ready fatald.done
wine explorer /desktop=shot,800x600 "$host" --screenshot &
pid=$!
for _ in $(seq 600); do
  [ -s fatald.ready ] && break
  sleep 0.1
done
if ! [ -s fatald.ready ]; then
  echo "screenshot: the report window did not appear within 60 s" >&2
  touch fatald.done
  kill "$pid" 2>/dev/null || true
  exit 1
fi
# The window's rectangle on the virtual desktop, which lies at the screen's origin;
# the picture takes it with a margin.
read -r x y width height <fatald.ready
margin=12
left=$((x > margin ? x - margin : 0))
top=$((y > margin ? y - margin : 0))
import -window root -crop "$((width + 2 * margin))x$((height + 2 * margin))+$left+$top" +repage "$out"
touch fatald.done
wait "$pid" || true
rm -f fatald.ready fatald.done
[ -s "$out" ] || { echo "screenshot: no picture written" >&2; exit 1; }
echo "screenshot: $out (${width}x${height} window)"
