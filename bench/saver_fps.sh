#!/usr/bin/env bash
# Frame rate, CPU and memory of the full-screen saver with the demo, under Xvfb at 1920x1080.
#
#   bench/saver_fps.sh [BUILD_DIR]     (default build/release, built by scripts/run-demo)
#
# 1. paced (the display's rate, 60 Hz under Xvfb): fps and CPU from `--fps` over 10 s
# 2. unpaced (`--max-fps 0`): the same
# 3. peak memory (VmHWM) of both runs
# 4. soak: 200+ picture changes with Duration 1 and fades off (a user settings file beside a
#    copy of the demo), resident memory sampled every 10 s; growth shows a leak.
# The fps/cpu figures are the medians of the per-second lines after a 2 s warm-up. The show
# begins with the lake (snow), then the plain sunset after 8 s, so each timed run keeps to the
# first picture: a water-animated project with weather.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/release}
SCR="$BUILD/demo/Demo.scr"
[ -x "$SCR" ] || { echo "no $SCR: run scripts/run-demo first (or pass the build folder)" >&2; exit 1; }
SOAK_SECONDS=${SOAK_SECONDS:-420}

WORK=$(mktemp -d)
XVFB=
trap 'stop_xvfb; rm -rf "$WORK"' EXIT
start_xvfb 1920x1080
export SDL_AUDIODRIVER=dummy

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }

# run NAME SECONDS ARGS...: runs the demo, prints median fps and cpu and the peak memory.
run() {
  local name=$1 secs=$2
  shift 2
  cp "$SCR" "$WORK/bench.scr"
  "$WORK/bench.scr" --fps "$@" /S 2>"$WORK/$name.log" &
  local pid=$!
  sleep "$secs"
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  xdotool key q
  wait "$pid" || true
  local fps cpu
  fps=$(grep -o 'fps=[0-9]*' "$WORK/$name.log" | tail -n +3 | cut -d= -f2 | median)
  cpu=$(grep -o 'cpu=[0-9]*' "$WORK/$name.log" | tail -n +3 | cut -d= -f2 | median)
  printf '%-9s fps=%s cpu=%s%% of one core, peak memory %s MB\n' "$name" "$fps" "$cpu" "$((hwm / 1024))"
}

echo "Xvfb 1920x1080, demo $SCR; load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
run paced 7
run unpaced 7 --max-fps 0

# Soak: every second a new picture, cut through black; the work folder is per copy.
cp "$SCR" "$WORK/soak.scr"
printf '[Setting]\r\nDuration=1\r\nTransition=0\r\nImageMode=1\r\n' >"$WORK/soak.ini"
# strace only watches file opens (a seccomp filter), to count the pictures loaded.
strace -f --seccomp-bpf -e trace=openat -o "$WORK/opens" "$WORK/soak.scr" /S 2>/dev/null &
tracer=$!
for _ in $(seq 50); do pid=$(pgrep -P "$tracer" || true); [ -n "$pid" ] && break; sleep 0.1; done
echo "soak: $SOAK_SECONDS s with Duration 1 (about one picture change per second)"
samples=()
for ((t = 10; t <= SOAK_SECONDS; t += 10)); do
  sleep 10
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  samples+=("$((rss / 1024))")
done
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
xdotool key q
wait "$tracer" || true
loads=$(grep -cE 'cvsaver-[0-9]+/soak/[a-z]+\.(cvp|jpg|gif)", O_RDONLY' "$WORK/opens" || true)
echo "soak pictures loaded: $loads"
echo "soak RSS every 10 s (MB): ${samples[*]}"
echo "soak peak memory: $((hwm / 1024)) MB; first sample ${samples[0]} MB, last ${samples[-1]} MB"
