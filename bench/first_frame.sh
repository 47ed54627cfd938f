#!/usr/bin/env bash
# Time from starting the full-screen saver ("/S") to its first frame on screen, under Xvfb:
# bench/first_frame.c polls the pixel at the screen's centre (XGetImage every millisecond)
# from the fork until it is no longer black. The package is the one bench/saver_frames.sh
# times the same way ("show": the lake, water with snow, and the sunset JPEG, Duration 2 with
# fades, music and the water sound on), so the figures of both scripts compare.
#
#   bench/first_frame.sh [BUILD_DIR] [RUNS] [RESOLUTIONS...]
#     (defaults: build/rel, 7 runs, 1920x1080 3840x2160)
#   WATER=smooth packs the show with smooth water (default classic).
#
# BUILD_DIR is a release build with the demo target built. Each resolution prints every run,
# their median and the 1-minute load average before and after: on a shared machine rerun
# noisy figures.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/rel}
RUNS=${2:-7}
shift 2 || shift $# || true
RESOLUTIONS=("$@")
[ ${#RESOLUTIONS[@]} -gt 0 ] || RESOLUTIONS=(1920x1080 3840x2160)
CONTENT="$BUILD/demo/content"
CVTOOL=$(find "$BUILD" -maxdepth 4 -type f -name cvtool -perm -u+x | head -n1)
ENGINE=$(find "$BUILD" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)
[ -f "$CONTENT/lake.cvp" ] && [ -n "$CVTOOL" ] && [ -n "$ENGINE" ] ||
  { echo "no demo content, cvtool or cvsaver in $BUILD: build the 'demo' target there" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cc -O2 bench/first_frame.c -o "$WORK/first_frame" -lX11

sed -e "s/^Duration=.*/Duration=2/" -e "s/^Transition=.*/Transition=1/" "$CONTENT/settings.ini" >"$WORK/show.ini"
form=tools/demo/Demo.cvu
[ -f "$form" ] || form="$CONTENT/Placeholder.cvu"
"$CVTOOL" pack --settings "$WORK/show.ini" --form "$form" --water "${WATER:-classic}" --file "$CONTENT/water.wav" \
  --file "$CONTENT/music.wav" --engine "$ENGINE" -o "$WORK/show.scr" \
  "$CONTENT/lake.cvp" "$CONTENT/sunset.jpg" >/dev/null

export SDL_AUDIODRIVER=dummy TMPDIR=$WORK XDG_RUNTIME_DIR=$WORK
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }

for res in "${RESOLUTIONS[@]}"; do
  W=${res%x*} H=${res#*x}
  start_xvfb "$res" -br
  before=$(load)
  times=()
  for _ in $(seq "$RUNS"); do
    # A fresh copy each run, as saver_frames.sh does: the page cache holds it either way.
    cp "$WORK/show.scr" "$WORK/run.scr"
    read -r ms pid < <("$WORK/first_frame" $((W / 2)) $((H / 2)) 10000 "$WORK/run.scr" /S)
    times+=("$ms")
    sleep 0.5
    xdotool key q; sleep 0.5; kill "$pid" 2>/dev/null || true
    # Gone before the next copy replaces its program file (the saver is not our child).
    for _ in $(seq 100); do [ -e "/proc/$pid" ] || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  done
  printf '%s /S first frame %s ms (median of %s: %s)   (load %s .. %s)\n' "$res" \
    "$(printf '%s\n' "${times[@]}" | median)" "$RUNS" "${times[*]}" "$before" "$(load)"
  stop_xvfb
done
