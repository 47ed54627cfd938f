#!/usr/bin/env bash
# The layer-shell wallpaper's cost on sway's headless backend at 1920 x 1080 (pixman renderer):
#   1. the demo's own `Demo.scr --wallpaper` (its first picture, the lake with snow, for the whole
#      run: --duration 600) at its 30 fps cap, then under a full-screen opaque window (no frame
#      callbacks for the background: no frames), and its peak memory (VmHWM);
#   2. with the wallpaper driver (tests/wayland/driver, the same client on the pictures of its
#      command line) when it is built: each of the demo's picture projects alone, and the demo's
#      projects changing every 4 s with fades.
# CPU is the process's user + system ticks in /proc/PID/stat over the measured seconds, after a
# 3 s warm-up, in percent of one core; the frames are the ones it committed meanwhile (--fps's
# lines, or the driver's count).
#
#   bench/wayland_wallpaper.sh [BUILD_DIR] [SECONDS]
#     (defaults: build/rel, 10)
#
# BUILD_DIR is a release build with the demo target (and, for the figures of step 2, wayland_wallpaper_driver)
# built. sway refuses to run as root: as root it runs as uid 65534 with a runtime folder of its
# own. The 1-minute load average is printed before and after: on a shared machine rerun noisy
# figures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/rel}
SECONDS_MEASURED=${2:-10}
DRIVER="$BUILD/tests/wayland/driver/wayland_wallpaper_driver"
CONTENT="$BUILD/demo/content"
SCR="$BUILD/demo/Demo.scr"
[ -x "$SCR" ] || { echo "no $SCR: build the 'demo' target in $BUILD" >&2; exit 1; }
for tool in sway swaymsg; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps installs it)" >&2; exit 1; }
done

# Not under $TMPDIR: a caller's private folder there (bench/wallpaper.sh's) would keep sway's user out.
WORK=$(mktemp -d /tmp/wayland-wallpaper.XXXXXX)
RUN="$WORK/run"
mkdir -m 700 "$RUN"
SWAY= WALL= WINDOW=
cleanup() {
  for p in $WINDOW $WALL $SWAY; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$RUN/config" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1920x1080
swaybg_command -
default_border none
EOF
AS=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$WORK"
  chown -R 65534:65534 "$RUN"
  AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
env -i PATH="$PATH" HOME="$RUN" XDG_RUNTIME_DIR="$RUN" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 "${AS[@]}" sway -c "$RUN/config" >"$WORK/sway.log" 2>&1 &
SWAY=$!
for _ in $(seq 200); do
  SOCKET=$(cd "$RUN" && ls wayland-* 2>/dev/null | grep -v lock | head -n1 || true)
  IPC=$(ls "$RUN"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
  [ -n "$SOCKET" ] && [ -n "$IPC" ] && break
  sleep 0.05
done
[ -n "$SOCKET" ] && [ -n "$IPC" ] || { echo "sway did not start:" >&2; cat "$WORK/sway.log" >&2; exit 1; }
export XDG_RUNTIME_DIR="$RUN" WAYLAND_DISPLAY="$SOCKET" SWAYSOCK="$IPC"
unset DISPLAY

ticks() { awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
frames() {  # the frames the driver committed so far (it prints them on SIGUSR1)
  local before
  before=$(grep -c '^frames ' "$WORK/wall.log" || true)
  kill -USR1 "$WALL"
  for _ in $(seq 100); do
    [ "$(grep -c '^frames ' "$WORK/wall.log" || true)" -gt "$before" ] && break
    sleep 0.02
  done
  grep '^frames ' "$WORK/wall.log" | tail -n1 | cut -d' ' -f2
}
measure() {  # prints "CPU% FPS" over SECONDS_MEASURED
  local t0 f0 t1 f1
  f0=$(frames); t0=$(ticks "$WALL")
  sleep "$SECONDS_MEASURED"
  t1=$(ticks "$WALL"); f1=$(frames)
  awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v s="$SECONDS_MEASURED" -v f=$((f1 - f0)) \
    'BEGIN { printf "%.2f %.1f\n", 100 * t / hz / s, f / s }'
}
start_wallpaper() {
  "$DRIVER" --fps 30 --duration 3600 "$@" >"$WORK/wall.log" 2>&1 &
  WALL=$!
  for _ in $(seq 200); do grep -q '^output ' "$WORK/wall.log" && break; sleep 0.05; done
  grep -q '^output HEADLESS-1 1920x1080' "$WORK/wall.log" ||
    { echo "the wallpaper did not come up:" >&2; cat "$WORK/wall.log" >&2; exit 1; }
  sleep 3  # the first picture made, the water running
}
stop_wallpaper() { kill "$WALL"; wait "$WALL" 2>/dev/null || true; WALL=; }

echo "load before: $(cut -d' ' -f1 /proc/loadavg), $(nproc) cores"
median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "0"; else print a[int((NR+1)/2)]}'; }

# ---- 1. the demo's --wallpaper -----------------------------------------------------------------
# No system bus: the water moves whatever the machine runs on. QT_QPA_PLATFORM unset: the mode
# takes the Wayland session.
env -u QT_QPA_PLATFORM TMPDIR="$WORK" XDG_CONFIG_HOME="$WORK/config" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
  "$SCR" --fps --wallpaper --duration 600 2>"$WORK/demo.log" &
WALL=$!
sleep 3
fps_since() { tail -c +$(($1 + 1)) "$WORK/demo.log" | grep -o 'fps=[0-9]*' | cut -d= -f2 | median; }
cpu_over() {  # ticks of $WALL over SECONDS_MEASURED, in percent of a core
  local t0 t1
  t0=$(ticks "$WALL"); sleep "$SECONDS_MEASURED"; t1=$(ticks "$WALL")
  awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
from=$(stat -c %s "$WORK/demo.log")
cpu=$(cpu_over)
echo "Demo.scr --wallpaper 1920x1080, 30 fps cap (the lake): $cpu % of a core, fps=$(fps_since "$from")"
# The full-screen window is the driver's (an opaque xdg toplevel of one colour).
if [ -x "$DRIVER" ]; then
  "$DRIVER" --window 203040 >"$WORK/window.log" 2>&1 &
  WINDOW=$!
  sleep 1
  swaymsg '[app_id="cvtest-window"] fullscreen enable' >/dev/null
  sleep 2
  from=$(stat -c %s "$WORK/demo.log")
  cpu=$(cpu_over)
  echo "Demo.scr --wallpaper under a full-screen window: $cpu % of a core, fps=$(fps_since "$from")"
fi
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$WALL/status")
echo "Demo.scr --wallpaper peak memory (VmHWM): $((hwm / 1024)) MB"
for p in $WINDOW $WALL; do kill "$p"; wait "$p" 2>/dev/null || true; done
WINDOW= WALL=

# ---- 2. the driver on each project ------------------------------------------------------------
if [ ! -x "$DRIVER" ]; then
  echo "no $DRIVER: the figures of each project are left out"
  echo "load after: $(cut -d' ' -f1 /proc/loadavg)"
  exit 0
fi
peak=0
for project in harbour lake waterfall; do
  start_wallpaper "$CONTENT/$project.cvp"
  read -r cpu fps < <(measure)
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$WALL/status")
  [ "$hwm" -gt "$peak" ] && peak=$hwm
  printf 'driver 1920x1080 30 fps cap, %-13s %5s %% of a core, %4s frames/s, VmHWM %d MB\n' \
    "$project.cvp:" "$cpu" "$fps" $((hwm / 1024))
  stop_wallpaper
done

# The whole demo show, changing pictures every few seconds, then covered by a full-screen window.
"$DRIVER" --fps 30 --duration 4 --transition "$CONTENT"/harbour.cvp "$CONTENT"/lake.cvp \
  "$CONTENT"/waterfall.cvp >"$WORK/wall.log" 2>&1 &
WALL=$!
sleep 3
read -r cpu fps < <(measure)
printf 'driver 1920x1080 30 fps cap, the demo show changing every 4 s with fades: %s %% of a core, %s frames/s\n' "$cpu" "$fps"
"$DRIVER" --window 203040 >"$WORK/window.log" 2>&1 &
WINDOW=$!
sleep 1
swaymsg '[app_id="cvtest-window"] fullscreen enable' >/dev/null
sleep 2
read -r cpu fps < <(measure)
printf 'driver, that show under a full-screen window: %s %% of a core, %s frames/s\n' "$cpu" "$fps"
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$WALL/status")
[ "$hwm" -gt "$peak" ] && peak=$hwm
echo "driver peak memory (VmHWM, the largest of its runs): $((peak / 1024)) MB"
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"
