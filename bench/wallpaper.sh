#!/usr/bin/env bash
# CPU and peak memory of the live wallpaper (`Demo.scr --wallpaper`) at 1920x1080.
#
#   bench/wallpaper.sh [BUILD_DIR] [SECONDS]   (default build/release, built by scripts/run-demo; 10 s)
#
# X11, under Xvfb with openbox when it is installed (else without a window manager):
#   1. the wallpaper at its default cap (30 fps): fps from `--fps` (median of the per-second
#      lines), CPU as the process's user and system time over SECONDS after a 3 s warm-up, in
#      percent of one core (goal: at most 1.5 %);
#   2. the same with a full-screen window of another program over it (covered: the water holds
#      still, no frame is drawn; goal of the Wayland surfaces: at most 0.2 %);
#   3. peak memory (VmHWM) of the first run (goal: at most 80 MB).
# The show stays on its first picture (the lake, a water-animated project with snow) for the
# whole run: --duration 600.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/release}
SECS=${2:-10}
SCR="$BUILD/demo/Demo.scr"
[ -x "$SCR" ] || { echo "no $SCR: run scripts/run-demo first (or pass the build folder)" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
WM=
trap '[ -n "$WM" ] && kill "$WM" 2>/dev/null; stop_xvfb; rm -rf "$WORK"' EXIT
start_xvfb 1920x1080
export QT_QPA_PLATFORM=xcb TMPDIR=$WORK XDG_RUNTIME_DIR=$WORK XDG_CONFIG_HOME=$WORK/config
# No system bus: the water moves whatever the machine runs on.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$WORK/no-bus
wm="none"
if command -v openbox >/dev/null; then
  HOME=$WORK openbox --sm-disable >/dev/null 2>&1 &
  WM=$!
  wm="openbox"
  sleep 1
fi

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }
# User plus system time of a process, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)

# run NAME [COVER]: the wallpaper for 3 + SECS seconds; with COVER a full-screen window of
# another program lies over it after the warm-up.
run() {
  local name=$1 cover=${2:-}
  cp "$SCR" "$WORK/$name.scr"
  "$WORK/$name.scr" --fps --wallpaper --duration 600 2>"$WORK/$name.log" &
  local pid=$! coverpid=
  sleep 3
  if [ -n "$cover" ]; then
    xlogo -geometry 1920x1080+0+0 >/dev/null 2>&1 &
    coverpid=$!
    sleep 1
  fi
  local t0 t1
  t0=$(ticks "$pid")
  sleep "$SECS"
  t1=$(ticks "$pid")
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  [ -n "$coverpid" ] && kill "$coverpid"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  local fps cpu
  fps=$(grep -o 'fps=[0-9]*' "$WORK/$name.log" | tail -n +4 | cut -d= -f2 | median)
  # No line after the warm-up: no frame was drawn.
  [ "$fps" = "n/a" ] && fps="0 (no frame)"
  cpu=$(awk -v t="$((t1 - t0))" -v hz="$HZ" -v s="$SECS" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
  printf '%-8s fps=%s cpu=%s%% of one core over %s s, peak memory (VmHWM) %s MB, exit status %s\n' \
    "$name" "$fps" "$cpu" "$SECS" "$((hwm / 1024))" "$status"
}

echo "X11: Xvfb 1920x1080, window manager $wm, demo $SCR; load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
run x11
if command -v xlogo >/dev/null; then run covered cover; fi

# ---- Wayland ------------------------------------------------------------------------------
# The same demo as sway's background (the layer-shell surfaces, sway headless at 1920x1080):
# at 30 fps, under a full-screen client, peak memory; bench/wayland_wallpaper.sh says how.
if command -v sway >/dev/null; then
  echo
  bench/wayland_wallpaper.sh "$BUILD" "$SECS"
else
  echo "Wayland: sway is not installed (scripts/deps installs it): no figures"
fi
