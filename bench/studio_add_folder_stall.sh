#!/usr/bin/env bash
# Does the studio's window keep answering while Make Screensaver > Add Folder takes a folder of
# 500 photos? Under Xvfb, cvstudio --fps shows a photo with its live preview running (one
# frame a display refresh, drawn on the window's thread), opens Make Screensaver (Ctrl+M),
# presses Add Folder (Alt+F) and types the folder's path into the folder dialog. The list
# gets its 500 entries at once; their pictures are made on worker threads. While they are
# made, a stall of the window's thread shows as missing preview frames: the script prints the
# frames of each second (lowest, median) until the pictures are done, and the longest stall
# that the lowest second allows: about (rate - lowest) / rate of a second.
#
#   bench/studio_add_folder_stall.sh [BUILD_DIR]   (default build/rel: a release build with
#                                                    cvstudio and cvtool)
set -euo pipefail

build=${1:-build/rel}
studio=$build/src/app/cvstudio
tool=$build/src/app/cvtool
for program in "$studio" "$tool"; do
  [ -x "$program" ] || { echo "missing $program: build cvstudio and cvtool in $build first" >&2; exit 1; }
done
for program in Xvfb xdotool convert; do
  command -v "$program" >/dev/null || { echo "missing $program (scripts/deps installs it)" >&2; exit 1; }
done
photos=${PHOTOS:-500}
watch_seconds=${WATCH_SECONDS:-12}
work=$(mktemp -d)
xvfb_pid=
studio_pid=
cleanup() {
  [ -n "$studio_pid" ] && kill "$studio_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- the photos: one 12 megapixel JPEG, linked under 500 names (each is decoded anew) ------------
mkdir -p "$work/photos"
convert -size 4000x3000 -seed 3 plasma:skyblue-navy -quality 90 "$work/photo.jpg"
for i in $(seq -w 1 "$photos"); do ln "$work/photo.jpg" "$work/photos/IMG_$i.jpg"; done
convert -size 1280x720 -seed 5 plasma:steelblue-midnightblue -quality 90 "$work/lake.jpg"
# A saved project, so Make Screensaver opens without asking to save first.
"$tool" cvp make --picture "$work/lake.jpg" -o "$work/lake.cvp" >/dev/null

# ---- the X server --------------------------------------------------------------------------------
display=
for n in $(shuf -i 200-900 -n 20); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then display=":$n"; break; fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"

log="$work/fps.log"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" QT_QPA_PLATFORM=xcb \
  "$studio" --fps "$work/lake.cvp" 2>"$log" &
studio_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name 'lake.cvp.*cvstudio' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
xdotool mousemove 20 790 click 1   # the status bar: the window has the keys
xdotool key ctrl+m
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Make Screensaver' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
dialog=$(xdotool search --onlyvisible --name '^Make Screensaver' | head -1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 4)) click 1
# Alt+F is also the key of other fields: it moves the focus to Add Folder, Space presses it.
xdotool key alt+f
sleep 0.3
xdotool key space
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Add Folder' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
folder=$(xdotool search --onlyvisible --name '^Add Folder' | head -1)
eval "$(xdotool getwindowgeometry --shell "$folder")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 4)) click 1
sleep 0.3
before=$(wc -l <"$log")
xdotool type --delay 2 "$work/photos"
xdotool key Return
sleep "$watch_seconds"
part=$(sed -n "$((before + 1)),\$p" "$log" | grep '^fps=' || true)
[ -n "$part" ] || { echo "no fps lines (is the preview shown?)" >&2; exit 1; }
echo "Add Folder of $photos photos (4000 x 3000 JPEG), $(nproc) cores, preview at the display's rate:"
echo "$part" | awk -F'[= ]' '{ print $2 }' | sort -n |
  awk '{ fps[NR] = $1 } END {
    med = (NR % 2) ? fps[(NR + 1) / 2] : (fps[NR / 2] + fps[NR / 2 + 1]) / 2
    rate = fps[NR] > 0 ? fps[NR] : 60
    printf "  frames a second over %d s: lowest %d, median %g; longest stall about %d ms\n", NR, fps[1], med, 1000 * (rate - fps[1]) / rate
  }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
