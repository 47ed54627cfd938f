#!/usr/bin/env bash
# Does the studio's live preview hold the display rate on a 1080p project while the author
# paints? Under Xvfb (1920 x 1080), cvstudio --fps opens a 1920 x 1080 project with two wave
# layers (one in perspective, one jittered) and rain, and prints the frames its views showed
# each second. The script reads those lines while the preview rests and while xdotool drags
# the brush and the eraser back and forth across the water (every drag changes the mask, so
# every frame hands painted rows to the renderer), once with the preview beside the editor
# and once over it (the canvas itself shows the water).
#
#   bench/studio_preview_fps.sh [BUILD_DIR]   (default build/rel: a release build with
#                                               cvstudio and cvtool)
#
# Prints one line per placement and phase: frames per second (lowest, median, mean over the
# whole seconds of the phase), the CPU of the studio in percent of one core and what that
# makes per frame shown (the work a frame costs, whatever else the machine runs), then the
# load average. Xvfb's mode reports 60 Hz; the studio paces to the screen's rate.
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

idle_seconds=${IDLE_SECONDS:-6}
paint_seconds=${PAINT_SECONDS:-12}
work=$(mktemp -d)
xvfb_pid=
studio_pid=
cleanup() {
  [ -n "$studio_pid" ] && kill "$studio_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- the project -------------------------------------------------------------------------------
# A lake: sky above, water below row 560 (layer 1, perspective) with a jittered band under a
# pier on the right (layer 2), and rain.
convert -size 1920x1080 -seed 7 plasma:steelblue-midnightblue -blur 0x1 -quality 92 "$work/lake.jpg"
convert -size 1920x1080 xc:black -fill '#0000FF' -draw 'rectangle 0,560 1919,1079' \
  -fill '#FF00FF' -draw 'rectangle 1300,760 1919,1079' -type TrueColor "BMP3:$work/mask.bmp"
cat > "$work/values.ini" <<'EOF'
[Project]
Title=Bench Lake
[Wave1]
Amplitude=4
Cycles=30
PhaseStep=9
Horizontal=1
Vertical=1
Perspective=1
[Wave2]
Amplitude=3
Cycles=50
PhaseStep=14
Forward=0
Horizontal=1
Vertical=0
Jitter=3
[Weather]
Kind=rain
Count=400
SpeedLevel=12
Angle=80
DropLength=14
EOF
"$tool" cvp make --picture "$work/lake.jpg" --mask "$work/mask.bmp" --ini "$work/values.ini" -o "$work/lake.cvp" >/dev/null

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

# Lowest, median and mean of the fps values and the mean CPU of the lines from+1 .. to.
summary() {
  local log=$1 from=$2 to=$3 part
  part=$(sed -n "$((from + 1)),${to}p" "$log" | grep '^fps=' || true)
  [ -n "$part" ] || { echo "no fps lines"; return; }
  echo "$part" | awk -F'[= ]' '{ print $2, $4 }' | sort -n |
    awk '{ fps[NR] = $1; sum += $1; cpu += $2 }
      END {
        med = (NR % 2) ? fps[(NR + 1) / 2] : (fps[NR / 2] + fps[NR / 2 + 1]) / 2
        printf "fps lowest %d, median %g, mean %.1f over %d s; cpu %.0f %% (%.1f ms a frame)\n", fps[1], med, sum / NR, NR, cpu / NR, (sum > 0 ? 10 * cpu / sum : 0)
      }'
}
lines() { wc -l <"$1"; }

# Drags across the water: brush and eraser in turn, each drag a sweep of 40 steps, one step a
# frame, so each frame the canvas paints and the renderer takes painted rows.
paint_for() {
  local end=$((SECONDS + $1)) tool=b y
  while [ $SECONDS -lt $end ]; do
    xdotool key "$tool"
    y=$((380 + RANDOM % 40))
    local args=(mousemove 120 "$y" mousedown 1)
    for step in $(seq 1 40); do args+=(mousemove $((120 + step * 20)) "$y" sleep 0.016); done
    args+=(mouseup 1)
    xdotool "${args[@]}"
    [ "$tool" = b ] && tool=e || tool=b
  done
}

echo "studio preview, 1920x1080 project, $(nproc) cores"
for placement in beside over; do
  log="$work/fps-$placement.log"
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" QT_QPA_PLATFORM=xcb \
    "$studio" --fps "$work/lake.cvp" 2>"$log" &
  studio_pid=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name 'lake.cvp.*cvstudio' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2
  # The window at (0, 0) is 1280 x 800: a click on its status bar gives it the keys.
  xdotool mousemove 20 790 click 1
  [ "$placement" = over ] && xdotool key F6
  sleep 2
  start=$(lines "$log")
  sleep "$idle_seconds"
  idle_end=$(lines "$log")
  paint_for "$paint_seconds"
  paint_end=$(lines "$log")
  echo "  $placement, resting:  $(summary "$log" "$start" "$idle_end")"
  echo "  $placement, painting: $(summary "$log" "$idle_end" "$paint_end")"
  kill "$studio_pid" 2>/dev/null || true
  wait "$studio_pid" 2>/dev/null || true
  studio_pid=
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
