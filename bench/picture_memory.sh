#!/usr/bin/env bash
# Peak memory (VmHWM) of the full-screen saver ("/S") showing one large picture on a smaller
# screen, under Xvfb: memory should follow the screen, not the source.
#
#   bench/picture_memory.sh [BUILD_DIR] [SECONDS] [RESOLUTION] [ENGINE]
#     (defaults: build/rel, 4 s, 1920x1080, the cvsaver of BUILD_DIR)
#   WATER=smooth packs the project with smooth water (default classic).
#
# Inputs, made here: a 7680x4320 JPEG (a smooth gradient under fine noise, so it compresses
# like a photo), the same size JPEG as a plain picture, and a picture project of it (made with
# cvtool cvp make) whose lower half is water of layer 1 with a Jitter 2 layer 2 stripe. Each
# is packed alone (cvtool pack --package-only) and shown with cvsaver --package for SECONDS;
# the figures are the peak resident memory of the saver process, with the 1080p-sized JPEG
# as the baseline. Pass ENGINE to measure another cvsaver with the same inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILD=${1:-build/rel}
SECS=${2:-4}
RES=${3:-1920x1080}
CVTOOL=$(find "$BUILD" -maxdepth 4 -type f -name cvtool -perm -u+x | head -n1)
ENGINE=${4:-$(find "$BUILD" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)}
[ -n "$CVTOOL" ] && [ -n "$ENGINE" ] || { echo "no cvtool or cvsaver in $BUILD" >&2; exit 1; }
command -v convert >/dev/null || { echo "needs ImageMagick's convert to make the inputs" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB=
trap 'stop_xvfb; rm -rf "$WORK"' EXIT
export SDL_AUDIODRIVER=dummy

# The pictures: 8K and 1080p photos (gradient plus noise), the 8K project's mask and waves.
convert -size 7680x4320 gradient:'#2050a0-#e0c080' -attenuate 0.4 +noise Gaussian -quality 90 "$WORK/big.jpg"
convert -size 1920x1080 gradient:'#2050a0-#e0c080' -attenuate 0.4 +noise Gaussian -quality 90 "$WORK/hd.jpg"
convert -size 7680x4320 xc:black -fill '#0000FF' -draw 'rectangle 0,2160 7679,4319' \
  -fill '#FF00FF' -draw 'rectangle 3000,3000 4000,4319' "$WORK/mask.png"
cat >"$WORK/waves.ini" <<'EOF'
[Wave1]
Amplitude=24
Cycles=17
PhaseStep=15
Horizontal=1
Vertical=1
[Wave2]
Amplitude=12
Cycles=30
PhaseStep=9
Horizontal=1
Vertical=1
Jitter=2
EOF
"$CVTOOL" cvp make --picture "$WORK/big.jpg" --mask "$WORK/mask.png" --ini "$WORK/waves.ini" \
  -o "$WORK/big.cvp" >/dev/null 2>&1
"$CVTOOL" cvp make --picture "$WORK/hd.jpg" --ini "$WORK/waves.ini" -o "$WORK/hd.cvp" >/dev/null 2>&1

printf '[General]\r\nProductName=Memory\r\n[Default]\r\nStretch=1\r\nProportional=1\r\nSound=0\r\nMusic=0\r\nAnimation=1\r\nRandom=0\r\nDuration=60\r\nTransition=0\r\nSpeed=100\r\nShowImageMode=1\r\n[Build]\r\nBuildMethod=1\r\n' >"$WORK/settings.ini"

start_xvfb "$RES"
echo "Xvfb $RES, engine $ENGINE, $SECS s each; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# run NAME PICTURE: packs the picture alone, shows it, prints the peak memory.
run() {
  local name=$1 picture=$2
  "$CVTOOL" pack --settings "$WORK/settings.ini" --water "${WATER:-classic}" --package-only -o "$WORK/$name.pkg" "$picture" >/dev/null
  "$ENGINE" --package "$WORK/$name.pkg" /S 2>"$WORK/$name.log" &
  local pid=$!
  sleep "$SECS"
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-22s %s peak memory %d MB\n' "$name" "$(stat -c %s "$picture" | awk '{printf "(%.1f MB file)", $1 / 1048576}')" \
    "$((hwm / 1024))"
}

run jpeg-1080p "$WORK/hd.jpg"
run jpeg-8k "$WORK/big.jpg"
run project-1080p "$WORK/hd.cvp"
run project-8k "$WORK/big.cvp"
