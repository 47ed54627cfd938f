#!/usr/bin/env bash
# CPU of the demo's full-screen show at 1920x1080 natively on Wayland (sway headless, pixman
# renderer) against X11 (Xvfb), in one run on the same machine.
#
#   bench/wayland_show.sh [BUILD_DIR]     (default build/release, built by scripts/run-demo)
#
# Each run shows one picture (PICTURE, the demo's list index: 0 the lake with snow, the
# default; 4 the waterfall) without picture changes, waits WARMUP seconds, then takes the
# process's user and system time from /proc/PID/stat over SECONDS_MEASURED seconds (10). The
# frame rate is the median of the show's `--fps` lines of those seconds. X11 and Wayland take
# turns ROUNDS times (3). The last lines are the
# Wayland figure over the X11 one, as it is and per frame drawn (the show follows the
# compositor's frame callbacks, whose rate on sway's headless output is below 60 Hz).
#
# sway refuses to run as root: as root the compositor runs as nobody (uid 65534) in folders of
# its own; the show itself runs as the caller.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/release}
SCR="$BUILD/demo/Demo.scr"
[ -x "$SCR" ] || { echo "no $SCR: run scripts/run-demo first (or pass the build folder)" >&2; exit 1; }
for tool in sway Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps installs it)" >&2; exit 1; }
done
PICTURE=${PICTURE:-0}
WARMUP=${WARMUP:-3}
SECONDS_MEASURED=${SECONDS_MEASURED:-10}
ROUNDS=${ROUNDS:-3}

WORK=$(mktemp -d)
SWAY=
XVFB=
cleanup() {
  stop_xvfb
  if [ -n "$SWAY" ]; then kill "$SWAY" 2>/dev/null || true; wait "$SWAY" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# One picture, no changes, no fades: the user settings file of the copy (bench.scr).
mkdir -p "$WORK/config/cvsaver" "$WORK/tmp"
chmod 700 "$WORK/tmp"
printf '[Setting]\r\nImageMode=3\r\nIndex=%s\r\nImageSize=1\r\nTransition=0\r\n' "$PICTURE" \
  >"$WORK/config/cvsaver/bench.ini"
cp "$SCR" "$WORK/bench.scr"

# The compositor.
mkdir -p "$WORK/sway/run"
chmod 700 "$WORK/sway/run"
cat >"$WORK/sway/config" <<'EOF'
xwayland disable
default_border none
output HEADLESS-1 resolution 1920x1080 position 0 0 bg #404040 solid_color
EOF
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$WORK"
  chown -R 65534:65534 "$WORK/sway"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
env HOME="$WORK/sway" XDG_RUNTIME_DIR="$WORK/sway/run" SWAYSOCK="$WORK/sway/run/ipc.sock" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WAYLAND_DISPLAY= DISPLAY= \
  "${as_user[@]}" sway -c "$WORK/sway/config" >"$WORK/sway.log" 2>&1 &
SWAY=$!
SOCKET=
for _ in $(seq 100); do
  SOCKET=$(find "$WORK/sway/run" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
  [ -n "$SOCKET" ] && break
  sleep 0.1
done
[ -n "$SOCKET" ] || { echo "sway did not start:" >&2; cat "$WORK/sway.log" >&2; exit 1; }

start_xvfb 1920x1080

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }
# User plus system clock ticks of a process (the fields after the parenthesised name).
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }

# run NAME ENV...: the show with that environment; prints "NAME fps=N cpu=P" and leaves P in CPU.
run() {
  local name=$1
  shift
  env "$@" XDG_RUNTIME_DIR="$WORK/tmp" TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" \
    "$WORK/bench.scr" --fps /S 2>"$WORK/$name.log" &
  local pid=$!
  sleep "$WARMUP"
  local lines0 t0 t1
  lines0=$(grep -c 'fps=' "$WORK/$name.log" || true)
  t0=$(ticks "$pid")
  sleep "$SECONDS_MEASURED"
  t1=$(ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local fps
  fps=$(grep -o 'fps=[0-9]*' "$WORK/$name.log" | tail -n +"$((lines0 + 1))" | cut -d= -f2 | median)
  CPU=$(awk -v d="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s="$SECONDS_MEASURED" \
    'BEGIN {printf "%.2f", 100 * d / hz / s}')
  FPS=$fps
  printf '%-8s fps=%s cpu=%s%% of one core\n' "$name" "$fps" "$CPU"
  sleep 1
}

echo "demo $SCR, picture $PICTURE at 1920x1080, ${SECONDS_MEASURED} s after ${WARMUP} s;" \
  "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
# The runs alternate, ROUNDS times each, so a change of the machine's load meets both; the
# figures compared are the medians.
x11s=() x11fpss=() waylands=() waylandfpss=()
for ((round = 1; round <= ROUNDS; round++)); do
  run x11 QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" WAYLAND_DISPLAY=
  x11s+=("$CPU") x11fpss+=("$FPS")
  run wayland QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$SOCKET" DISPLAY=
  waylands+=("$CPU") waylandfpss+=("$FPS")
done
x11=$(printf '%s\n' "${x11s[@]}" | median) x11fps=$(printf '%s\n' "${x11fpss[@]}" | median)
wayland=$(printf '%s\n' "${waylands[@]}" | median) waylandfps=$(printf '%s\n' "${waylandfpss[@]}" | median)
echo "medians of $ROUNDS: x11 fps=$x11fps cpu=$x11%, wayland fps=$waylandfps cpu=$wayland%"
awk -v w="$wayland" -v x="$x11" -v wf="$waylandfps" -v xf="$x11fps" 'BEGIN {
  if (x > 0) printf "wayland/x11 = %.2f\n", w / x; else print "wayland/x11 = n/a"
  if (x > 0 && wf > 0 && xf > 0) printf "wayland/x11 per frame = %.2f\n", (w / wf) / (x / xf)
}'
