#!/usr/bin/env bash
# Where the time of a water frame goes on its way to the screen: perf call graphs of the demo's
# first picture (the lake: water with snow) under Xvfb, as shares of the process's samples of
# the functions that draw and copy frames. A frame drawn straight into the window's image shows
# WaterRenderer::NextFrameInto and no QPainter::drawImage; the copying way shows NextFrame,
# Bitmap32::Draw (the water copied under the weather) and QPainter::drawImage (the frame copied
# into the window's image). WaterRenderer::NextFrameRegion is the finding of the rectangles a
# frame changes; the X server's CPU over the same seconds shows what sending them costs.
#
#   bench/frame_copies.sh [SCR] [RESOLUTION] [SECONDS]   (default build/rel/demo/Demo.scr 3840x2160 3)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
SCR=${1:-build/rel/demo/Demo.scr}
RES=${2:-3840x2160}
SECS=${3:-3}
[ -f "$SCR" ] || { echo "no $SCR: build the 'demo' target of a release build" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is needed (package linux-perf)" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
start_xvfb "$RES"
export SDL_AUDIODRIVER=dummy

cp "$SCR" "$WORK/run.scr"
"$WORK/run.scr" --fps /S 2>"$WORK/fps.log" &
pid=$!
sleep 2
load=$(cut -d' ' -f1 /proc/loadavg)
xticks() { awk '{print $14 + $15}' "/proc/$XVFB/stat"; }
x0=$(xticks)
perf record -q --call-graph dwarf,16384 -o "$WORK/perf.data" -p "$pid" -- sleep "$SECS" >/dev/null 2>&1 || true
x1=$(xticks)
xdotool key q
wait "$pid" 2>/dev/null || true
echo "$RES, $SCR, load $load; --fps lines: $(grep -o 'fps=[0-9]* cpu=[0-9]*' "$WORK/fps.log" | tr '\n' ' ')"
# The X server's CPU over the same seconds: it copies every rectangle the saver sends.
awk -v d=$((x1 - x0)) -v s="$SECS" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "  Xvfb cpu=%.1f%% of a core\n", 100 * d / hz / s}'
# Inclusive shares (callees counted in their callers) of the frame's functions.
perf report -i "$WORK/perf.data" --children --sort sym --stdio -g none 2>/dev/null |
  grep -E 'WaterRenderer::NextFrame(Into|Region)?$|FrameRegion::Build$|Bitmap32::Draw$|QPainter::drawImage|SaverWindow::paintEvent|__memmove' |
  awk '{printf "  %-8s %s\n", $1, $NF == "" ? $0 : substr($0, index($0, $4))}' || true
