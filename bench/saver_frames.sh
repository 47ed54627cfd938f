#!/usr/bin/env bash
# Frame pacing through fades, CPU, peak memory and the time to the first frame of the
# full-screen saver at 1920x1080 and 3840x2160 under Xvfb, beside XScreenSaver's `ripples`
# (package xscreensaver-data-extra) run the same way in the same run.
#
#   bench/saver_frames.sh [BUILD_DIR] [RESOLUTIONS...]   (default build/rel; 1920x1080 3840x2160)
#   WATER=smooth bench/saver_frames.sh ...               (the water's quality; default classic)
#
# BUILD_DIR is a release build with the demo target built (its content folder, cvtool and
# cvsaver are used). Four packages are made from the demo's content, all with music and the
# water sound on:
#   show  - the lake (water with snow) and the sunset JPEG, Duration 2 with fades, so a fade
#           starts every 4 s; 20 s with `--fps`: the lowest per-second line (the first line,
#           the start-up second, left out; while the JPEG stands still the loop sleeps and
#           prints no lines), the median CPU and the peak memory (VmHWM);
#   pools - the three water projects (lake, waterfall, harbour), Duration 2 with fades: two
#           renderers and their pictures live at once while the next one is made and during
#           its fade; the lowest fps line over 20 s and the peak memory (VmHWM);
#   water - the lake alone: median fps and CPU of `--fps` (display rate 60: Xvfb reports no
#           rate, so the saver paces at 60 Hz), and the CPU of the X server meanwhile (the
#           frames' rectangles it copies to the screen);
#   still - the sunset alone: CPU over 10 s from /proc (a still picture draws no frames, so
#           `--fps` has no lines to give);
#   /S time to the first frame: from the start of the process to the first non-black pixel
#           at the screen's centre (bench/first_frame.c, XGetImage every millisecond), median
#           of 3 runs of the show package.
# ripples -root -delay 16666: CPU from /proc over 10 s, frames counted as its writev calls
# (one flush per frame) with strace attached over a further 10 s, and VmHWM.
# Every line carries the 1-minute load average: on a shared machine rerun noisy figures.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/rel}
shift || true
RESOLUTIONS=("$@")
[ ${#RESOLUTIONS[@]} -gt 0 ] || RESOLUTIONS=(1920x1080 3840x2160)
CONTENT="$BUILD/demo/content"
CVTOOL=$(find "$BUILD" -maxdepth 4 -type f -name cvtool -perm -u+x | head -n1)
ENGINE=$(find "$BUILD" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)
RIPPLES=/usr/libexec/xscreensaver/ripples
[ -f "$CONTENT/lake.cvp" ] && [ -n "$CVTOOL" ] && [ -n "$ENGINE" ] ||
  { echo "no demo content, cvtool or cvsaver in $BUILD: build the 'demo' target there" >&2; exit 1; }
[ -x "$RIPPLES" ] || { echo "no $RIPPLES: run scripts/deps" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cc -O2 bench/first_frame.c -o "$WORK/first_frame" -lX11

# pack NAME DURATION TRANSITION PICTURES...
pack() {
  local name=$1 duration=$2 transition=$3
  shift 3
  sed -e "s/^Duration=.*/Duration=$duration/" -e "s/^Transition=.*/Transition=$transition/" \
    "$CONTENT/settings.ini" >"$WORK/$name.ini"
  local form=tools/demo/Demo.cvu
  [ -f "$form" ] || form="$CONTENT/Placeholder.cvu"
  "$CVTOOL" pack --settings "$WORK/$name.ini" --form "$form" --water "${WATER:-classic}" --file "$CONTENT/water.wav" \
    --file "$CONTENT/music.wav" --engine "$ENGINE" -o "$WORK/$name.scr" "$@" >/dev/null
}
pack show 2 1 "$CONTENT/lake.cvp" "$CONTENT/sunset.jpg"
pack pools 2 1 "$CONTENT/lake.cvp" "$CONTENT/waterfall.cvp" "$CONTENT/harbour.cvp"
pack water 1000 0 "$CONTENT/lake.cvp"
pack still 1000 0 "$CONTENT/sunset.jpg"

export SDL_AUDIODRIVER=dummy
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }
cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hwm() { awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$1/status"; }
# percent of one core used by pid over secs seconds
cpu_over() {
  local pid=$1 secs=$2 a b
  a=$(cputicks "$pid"); sleep "$secs"; b=$(cputicks "$pid")
  awk -v d=$((b - a)) -v s="$secs" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", 100 * d / hz / s}'
}
quit_saver() { xdotool key q; wait "$1" 2>/dev/null || true; }
# Runs package NAME with --fps for 21 s into $WORK/NAME.log; sets mem (VmHWM), l (load),
# lowest (the lowest per-second fps line, the start-up second left out) and lines.
run_fades() {
  cp "$WORK/$1.scr" "$WORK/run.scr"
  "$WORK/run.scr" --fps /S 2>"$WORK/$1.log" &
  local pid=$!
  sleep 21
  mem=$(hwm "$pid"); l=$(load)
  quit_saver "$pid"
  lowest=$(grep -o 'fps=[0-9]*' "$WORK/$1.log" | tail -n +2 | cut -d= -f2 | sort -n | head -n1)
  lines=$(grep -c 'fps=' "$WORK/$1.log" || true)
}

for res in "${RESOLUTIONS[@]}"; do
  W=${res%x*} H=${res#*x}
  start_xvfb "$res" -br
  echo "== $res (Xvfb $DISPLAY), $(nproc) cores"

  # The show with fades, then water to water.
  run_fades show
  cpu=$(grep -o 'cpu=[0-9]*' "$WORK/show.log" | tail -n +2 | cut -d= -f2 | median)
  printf '  fades   lowest fps=%s of %s lines, median cpu=%s%%, VmHWM %s MB   (load %s)\n' \
    "$lowest" "$lines" "$cpu" "$mem" "$l"
  grep -o 'fps=[0-9]* cpu=[0-9]*' "$WORK/show.log" | tr '\n' ' ' | sed 's/^/          /'; echo
  run_fades pools
  printf '  pools   lowest fps=%s of %s lines, VmHWM %s MB   (load %s)\n' "$lowest" "$lines" "$mem" "$l"
  grep -o 'fps=[0-9]*' "$WORK/pools.log" | tr '\n' ' ' | sed 's/^/          /'; echo

  # The water alone.
  cp "$WORK/water.scr" "$WORK/run.scr"
  "$WORK/run.scr" --fps /S 2>"$WORK/water.log" &
  pid=$!
  sleep 2
  # The X server's share: what it costs to put the frames' rectangles on the screen.
  xcpu=$(cpu_over "$XVFB" 10)
  mem=$(hwm "$pid"); l=$(load)
  quit_saver "$pid"
  fps=$(grep -o 'fps=[0-9]*' "$WORK/water.log" | tail -n +3 | cut -d= -f2 | median)
  cpu=$(grep -o 'cpu=[0-9]*' "$WORK/water.log" | tail -n +3 | cut -d= -f2 | median)
  printf '  water   median fps=%s cpu=%s%%, Xvfb cpu=%s%% over 10 s, VmHWM %s MB   (load %s)\n' \
    "$fps" "$cpu" "$xcpu" "$mem" "$l"

  # The still JPEG.
  cp "$WORK/still.scr" "$WORK/run.scr"
  "$WORK/run.scr" --fps /S 2>/dev/null &
  pid=$!
  sleep 3
  cpu=$(cpu_over "$pid" 10); mem=$(hwm "$pid"); l=$(load)
  quit_saver "$pid"
  printf '  still   cpu=%s%% over 10 s, VmHWM %s MB   (load %s)\n' "$cpu" "$mem" "$l"

  # Time to the first frame.
  times=()
  for i in 1 2 3; do
    cp "$WORK/show.scr" "$WORK/first$i.scr"
    read -r ms pid < <("$WORK/first_frame" $((W / 2)) $((H / 2)) 5000 "$WORK/first$i.scr" /S)
    times+=("$ms")
    sleep 0.5
    xdotool key q; sleep 1; kill "$pid" 2>/dev/null || true
  done
  printf '  /S first frame %s ms (median of %s)   (load %s)\n' \
    "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}" "$(load)"

  # The peer.
  "$RIPPLES" -root -delay 16666 >/dev/null 2>&1 &
  pid=$!
  sleep 3
  cpu=$(cpu_over "$pid" 10)
  writes=$( (timeout -s INT 10 strace -p "$pid" -f -c -e trace=writev 2>&1 || true) | awk '$NF == "writev" {print $4}')
  mem=$(hwm "$pid"); l=$(load)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  printf '  ripples fps=%s cpu=%s%% over 10 s, VmHWM %s MB   (load %s)\n' \
    "$(awk -v n="${writes:-0}" 'BEGIN {printf "%.0f", n / 10}')" "$cpu" "$mem" "$l"

  stop_xvfb
done
