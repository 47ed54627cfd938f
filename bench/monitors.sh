#!/usr/bin/env bash
# CPU of the full-screen saver with the demo on 1, 2 and 4 monitors of 1920x1080 each, under
# Xvfb: one X screen of 1, 2 or 4 monitors side by side (RandR monitors, as a desktop with
# several outputs has them), the show on every one of them.
#
#   bench/monitors.sh [BUILD_DIR]     (default build/release, built by scripts/run-demo)
#
# Each run is paced (60 Hz) on the demo's first picture, the lake with snow (kept up by
# --duration 600); after a 3 s warm-up
# the process's CPU time (utime + stime of /proc/PID/stat, every thread) is taken over 8 s and
# given as a percent of one core, beside the primary screen's median `--fps` line. The per
# monitor figure shows whether the cost grows at most linearly with the monitors.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/release}
SCR="$BUILD/demo/Demo.scr"
[ -x "$SCR" ] || { echo "no $SCR: run scripts/run-demo first (or pass the build folder)" >&2; exit 1; }
WARMUP=${WARMUP:-3}
SECONDS_TIMED=${SECONDS_TIMED:-8}

WORK=$(mktemp -d)
XVFB=
trap 'stop_xvfb; rm -rf "$WORK"' EXIT
cc -O2 bench/set_monitors.c -o "$WORK/set_monitors" -lX11 -lXrandr
export SDL_AUDIODRIVER=dummy
HZ=$(getconf CLK_TCK)

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

echo "demo $SCR; load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
one=
for n in 1 2 4; do
  start_xvfb "$((1920 * n))x1080"
  monitors=()
  for ((i = 0; i < n; i++)); do monitors+=("1920x1080+$((1920 * i))+0"); done
  "$WORK/set_monitors" "${monitors[@]}"
  cp "$SCR" "$WORK/bench.scr"
  "$WORK/bench.scr" --fps /S --duration 600 2>"$WORK/$n.log" &
  pid=$!
  sleep "$WARMUP"
  t0=$(cpu_ticks "$pid")
  s0=$(date +%s.%N)
  sleep "$SECONDS_TIMED"
  t1=$(cpu_ticks "$pid")
  s1=$(date +%s.%N)
  xdotool key q
  wait "$pid" || true
  stop_xvfb
  cpu=$(awk -v t="$((t1 - t0))" -v hz="$HZ" -v a="$s0" -v b="$s1" 'BEGIN {printf "%.1f", 100 * t / hz / (b - a)}')
  fps=$(grep -o 'fps=[0-9]*' "$WORK/$n.log" | tail -n +3 | cut -d= -f2 | median)
  [ -n "$one" ] || one=$cpu
  printf 'monitors=%d cpu=%s%% of one core (%s%% a monitor, %s x one monitor) fps=%s\n' "$n" "$cpu" \
    "$(awk -v c="$cpu" -v n="$n" 'BEGIN {printf "%.1f", c / n}')" \
    "$(awk -v c="$cpu" -v o="$one" 'BEGIN {printf "%.2f", (o > 0 ? c / o : 0)}')" "$fps"
done
