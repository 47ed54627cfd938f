#!/usr/bin/env bash
# The pixels each of the demo's water scenes sends to the screen per frame, counted with the X
# DAMAGE extension as a window manager sees them (bench/damage_count.c), beside the pixels a
# frame changes (cvbench's BM_ChangedPixelsDemo: a frame diff of the same scene at the same
# size), at 1920x1080 and 3840x2160 under Xvfb.
#
#   bench/damage_count.sh [BUILD_DIR] [CHANGED_BUILD_DIR] [RESOLUTIONS...]
#     (default build/rel, the same; 1920x1080 3840x2160)
#   WATER=smooth packs the scenes with smooth water (default classic).
#
# BUILD_DIR is a release build with the demo target built (its content, cvtool and cvsaver
# are used); CHANGED_BUILD_DIR is the build whose cvbench counts the changed pixels (an older
# build may lack the benchmark; its frames are the same). Each scene is packed alone, without
# fades, and watched for 5 s after 4 s of start (a 4K start on a loaded machine can take more
# than 2 s, and its first frame is the whole picture, which the changed pixels leave out too);
# sent/changed is the mean damaged pixels of a frame over the mean changed pixels of a frame.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/rel}
CHANGED=${2:-$BUILD}
shift 2 || shift $# || true
RESOLUTIONS=("$@")
[ ${#RESOLUTIONS[@]} -gt 0 ] || RESOLUTIONS=(1920x1080 3840x2160)
CONTENT="$BUILD/demo/content"
CVTOOL=$(find "$BUILD" -maxdepth 4 -type f -name cvtool -perm -u+x | head -n1)
ENGINE=$(find "$BUILD" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)
CVBENCH=$(find "$CHANGED" -maxdepth 3 -type f -name cvbench -perm -u+x | head -n1)
[ -f "$CONTENT/lake.cvp" ] && [ -n "$CVTOOL" ] && [ -n "$ENGINE" ] && [ -n "$CVBENCH" ] ||
  { echo "no demo content, cvtool, cvsaver or cvbench in $BUILD / $CHANGED" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cc -O2 bench/damage_count.c -o "$WORK/damage_count" -lX11 -l:libXdamage.so.1

SCENES=(lake waterfall harbour)
for scene in "${SCENES[@]}"; do
  sed -e "s/^Duration=.*/Duration=1000/" -e "s/^Transition=.*/Transition=0/" "$CONTENT/settings.ini" >"$WORK/$scene.ini"
  form=tools/demo/Demo.cvu
  [ -f "$form" ] || form="$CONTENT/Placeholder.cvu"
  "$CVTOOL" pack --settings "$WORK/$scene.ini" --form "$form" --water "${WATER:-classic}" --engine "$ENGINE" -o "$WORK/$scene.scr" \
    "$CONTENT/$scene.cvp" >/dev/null
done
export SDL_AUDIODRIVER=dummy

for res in "${RESOLUTIONS[@]}"; do
  W=${res%x*} H=${res#*x}
  "$CVBENCH" --benchmark_filter="BM_ChangedPixelsDemo/.*/$W/$H/" --benchmark_format=csv 2>/dev/null >"$WORK/changed.csv" || true
  start_xvfb "$res" -br
  echo "== $res (Xvfb $DISPLAY), load $(cut -d' ' -f1 /proc/loadavg)"
  for scene in "${SCENES[@]}"; do
    cp "$WORK/$scene.scr" "$WORK/run.scr"
    "$WORK/run.scr" /S >/dev/null 2>&1 &
    pid=$!
    sleep 4
    line=$("$WORK/damage_count" 5)
    xdotool key q; wait "$pid" 2>/dev/null || true
    sent=$(sed -n 's/.*mean=\([0-9]*\).*/\1/p' <<<"$line")
    # csv: name,iterations,real_time,cpu_time,time_unit,...,changed,region,ratio
    changed=$(awk -F, -v s="\"BM_ChangedPixelsDemo/$scene/$W/$H/iterations:60\"" \
      'NR == 1 {for (i = 1; i <= NF; ++i) if ($i == "\"changed\"") c = i} $1 == s {printf "%.0f", $c}' "$WORK/changed.csv")
    ratio=$(awk -v a="${sent:-0}" -v b="${changed:-0}" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}')
    printf '  %-9s %s changed=%s sent/changed=%s\n' "$scene" "$line" "${changed:-n/a}" "$ratio"
  done
  stop_xvfb
done
