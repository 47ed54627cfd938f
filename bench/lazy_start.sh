#!/usr/bin/env bash
# The start-up of packages of 10, 100 and 1,000 pictures (about half a megabyte each, 489 MB
# for 1,000): the "/S" first frame (bench/first_frame.c: the centre pixel no longer black), the
# "/C" window mapped (bench/window_mapped.c), and the bytes of the files in TMPDIR at the first
# frame and after three pictures were shown (Duration 1, list order, no fades), beside the
# three pictures plus the settings, the names and the forms. Each build packs with its own
# engine; given two builds, both are measured in the same run, one after the other per size.
#
#   bench/lazy_start.sh [BUILD_DIR] [BEFORE_BUILD_DIR] [RUNS]
#     (defaults: build/rel, none, 5 runs; release builds with cvsaver and cvtool)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb.sh
BUILDS=("${1:-build/rel}")
[ -n "${2:-}" ] && BUILDS=("$2" "${BUILDS[0]}")
RUNS=${3:-5}
SIZES=(10 100 1000)

WORK=$(mktemp -d)
XVFB=
cleanup() { stop_xvfb; rm -rf "$WORK"; }
trap cleanup EXIT
cc -O2 bench/first_frame.c -o "$WORK/first_frame" -lX11
cc -O2 bench/window_mapped.c -o "$WORK/window_mapped" -lX11

# One noisy photo of about half a megabyte, carried under 1,000 names.
convert -size 900x640 xc:gray +noise Random -quality 92 "$WORK/photo.jpg"
mkdir -p "$WORK/photos"
for i in $(seq -w 1 1000); do ln "$WORK/photo.jpg" "$WORK/photos/p$i.jpg"; done
cat >"$WORK/settings.ini" <<'INI'
[General]
ProductName=Lazy Start
[Default]
Stretch=1
Proportional=1
Sound=0
Music=0
Random=1
Duration=1
Transition=0
ShowImageMode=1
INI

files_bytes() { find "$1" -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "n/a"; else print a[int((NR+1)/2)]}'; }
load() { cut -d' ' -f1 /proc/loadavg; }

export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$WORK QT_QPA_PLATFORM=xcb
start_xvfb 1920x1080 -br
for n in "${SIZES[@]}"; do
  pictures=("$WORK"/photos/p*.jpg)
  pictures=("${pictures[@]:0:$n}")
  for build in "${BUILDS[@]}"; do
    cvtool=$(find "$build" -maxdepth 4 -type f -name cvtool -perm -u+x | head -n1)
    engine=$(find "$build" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)
    [ -n "$cvtool" ] && [ -n "$engine" ] || { echo "no cvtool or cvsaver in $build" >&2; exit 1; }
    saver="$WORK/Lazy.scr"
    "$cvtool" pack --settings "$WORK/settings.ini" --engine "$engine" -o "$saver" "${pictures[@]}" >/dev/null
    rm -rf "$WORK/unpacked"
    "$cvtool" unpack "$saver" "$WORK/unpacked"
    bound=$(( $(stat -c %s "$WORK/photo.jpg") * 3 + $(stat -c %s "$WORK/unpacked/CVM.res") +
              $(stat -c %s "$WORK/unpacked/CVGUI.cvu") + $(stat -c %s "$WORK/unpacked/CVFilenames.res") ))
    rm -rf "$WORK/unpacked"
    frames=() firsts=() threes=() windows=()
    for _ in $(seq "$RUNS"); do
      tmp="$WORK/tmp"
      rm -rf "$tmp"; mkdir -p "$tmp"
      read -r ms pid < <(TMPDIR=$tmp "$WORK/first_frame" 960 540 20000 "$saver" /S)
      firsts+=("$(files_bytes "$tmp")")
      frames+=("$ms")
      # Pictures 2 and 3 come at 1 s and 2 s.
      sleep 2.5
      threes+=("$(files_bytes "$tmp")")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 100); do [ -e "/proc/$pid" ] || break; sleep 0.05; done
      kill -9 "$pid" 2>/dev/null || true
      rm -rf "$tmp"; mkdir -p "$tmp"
      windows+=("$(cd "$WORK" && TMPDIR=$tmp "$WORK/window_mapped" "Lazy Start" 20000 "$saver" /C 2>/dev/null)")
    done
    printf '%-28s %4d pictures (%4d MB): /S first frame %5s ms, /C window %5s ms (medians of %s)   (load %s)\n' \
      "$build" "$n" $(( $(stat -c %s "$saver") >> 20 )) "$(printf '%s\n' "${frames[@]}" | median)" \
      "$(printf '%s\n' "${windows[@]}" | median)" "$RUNS" "$(load)"
    printf '%-28s %4d pictures: TMPDIR bytes at the first frame %s, after three pictures %s (three pictures, settings, names, forms: %s)\n' \
      "$build" "$n" "$(printf '%s\n' "${firsts[@]}" | median)" "$(printf '%s\n' "${threes[@]}" | median)" "$bound"
  done
done
