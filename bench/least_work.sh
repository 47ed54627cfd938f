#!/usr/bin/env bash
# Every figure of the least-work benchmarks for a base build and this build in one run, beside
# XScreenSaver's `ripples -root -delay 16666` (run by saver_frames.sh, once per build):
#   - cvbench: BM_NextFrameDemo/lake at 1080p and 4K and BM_NextFrameJitter/1920/1080 over
#     BM_FrameCopy of the same size (medians of 5, the two builds alternated twice);
#   - callgrind: instructions per lake frame at 1080p (DrawInto and NextFrameRegion, called
#     once a frame) over the instructions of one 1080p frame memcpy (BM_FrameCopy);
#   - bench/damage_count.sh: pixels sent per frame over the pixels changed (X DAMAGE);
#   - bench/picture_memory.sh: an 8K JPEG and an 8K project on a 1080p screen (VmHWM);
#   - bench/saver_frames.sh at 1080p and 4K: the demo's memory with water and with fades,
#     CPU, fps, the first frame, and ripples' fps and CPU;
#   - bench/lazy_start.sh: start-up with 10, 100 and 1,000 pictures, bytes in TMPDIR;
#   - bench/monitors.sh: CPU with 1, 2 and 4 monitors.
# A benchmark a build does not have is printed as n/a.
#
#   bench/least_work.sh BASE_BUILD [BUILD]     (BUILD defaults to build/rel)
#
# Both are release builds (-DCV_BUILD_FUZZ=OFF) with the demo target built. The run takes
# about 20 minutes; every part prints the load average, for a shared machine. Set
# XVFB_DISPLAYS=FIRST-LAST to keep the X servers to display numbers of your own, and PARTS to
# a list of some of: cvbench callgrind damage memory demo start monitors (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/least_work.sh BASE_BUILD [BUILD]" >&2; exit 2; }
BASE=$1
BUILD=${2:-build/rel}
for b in "$BASE" "$BUILD"; do
  [ -x "$b/bench/cvbench" ] && [ -x "$b/demo/Demo.scr" ] ||
    { echo "no bench/cvbench or demo/Demo.scr in $b: a release build with the demo target" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "needs valgrind (callgrind)" >&2; exit 1; }
[ -x /usr/libexec/xscreensaver/ripples ] || { echo "no ripples: run scripts/deps" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
section() { printf '\n#### %s   (load %s)\n' "$*" "$(cut -d' ' -f1 /proc/loadavg)"; }
PARTS=${PARTS:-cvbench callgrind damage memory demo start monitors}
want() { [[ " $PARTS " == *" $1 "* ]]; }
label() { [ "$1" = "$BASE" ] && echo "base $1" || echo "this $1"; }

if want cvbench; then
section "cvbench: medians of 5, cpu time, base and this build alternated twice"
FILTER='BM_NextFrameDemo/lake/(1920/1080|3840/2160)$|BM_NextFrameJitter/1920/1080$|BM_FrameCopy/(1920/1080|3840/2160)$'
for round in 1 2; do
  for b in "$BASE" "$BUILD"; do
    "$b/bench/cvbench" --benchmark_filter="$FILTER" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$WORK/bench.csv" || true
    # name,iterations,real_time,cpu_time,time_unit,...: the medians, in microseconds.
    awk -F, -v who="$(label "$b") (round $round)" '
      $1 ~ /_median"$/ {n = $1; gsub(/"|_median/, "", n); t[n] = $4 / ($5 == "ns" ? 1000 : 1)}
      function show(name, copy) {
        if (name in t) printf "  %-34s %9.1f us = %.2f x %s\n", name, t[name], t[name] / t[copy], copy
        else printf "  %-34s n/a\n", name
      }
      END {
        print who
        printf "  %-34s %9.1f us\n  %-34s %9.1f us\n", "BM_FrameCopy/1920/1080", t["BM_FrameCopy/1920/1080"],
          "BM_FrameCopy/3840/2160", t["BM_FrameCopy/3840/2160"]
        show("BM_NextFrameDemo/lake/1920/1080", "BM_FrameCopy/1920/1080")
        show("BM_NextFrameDemo/lake/3840/2160", "BM_FrameCopy/3840/2160")
        show("BM_NextFrameJitter/1920/1080", "BM_FrameCopy/1920/1080")
      }' "$WORK/bench.csv"
  done
done

fi

if want callgrind; then
section "callgrind: instructions per lake frame at 1080p over one 1080p frame memcpy"
# The calls of the functions matching a pattern in a callgrind file, and their instructions
# inclusive of what they call: per call.
cat >"$WORK/per_call.py" <<'PY'
import re, sys
names, calls, cost, cfn, pending = {}, 0, 0, None, None
pattern = re.compile(sys.argv[2])
for line in open(sys.argv[1]):
    m = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?$', line.rstrip('\n'))
    if m:
        if m.group(3): names[m.group(2)] = m.group(3)
        if m.group(1) == 'cfn': cfn = names.get(m.group(2), '')
        continue
    m = re.match(r'^calls=(\d+)', line)
    if m:
        pending = int(m.group(1))
        continue
    if pending is not None:
        if cfn and pattern.search(cfn):
            calls += pending
            cost += int(line.split()[1])
        pending = None
print(cost / calls if calls else 0)
PY
for b in "$BASE" "$BUILD"; do
  if ! "$b/bench/cvbench" --benchmark_list_tests 2>/dev/null | grep -qx 'BM_NextFrameDemo/lake/1920/1080'; then
    echo "  $(label "$b"): n/a (no BM_NextFrameDemo)"
    continue
  fi
  valgrind --tool=callgrind --callgrind-out-file="$WORK/frame.cg" --toggle-collect='cv::WaterRenderer::DrawInto*' \
    --toggle-collect='cv::WaterRenderer::NextFrameRegion*' "$b/bench/cvbench" \
    --benchmark_filter='BM_NextFrameDemo/lake/1920/1080$' --benchmark_min_time=0.2 >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$WORK/copy.cg" --toggle-collect='*BM_FrameCopy*' "$b/bench/cvbench" \
    --benchmark_filter='BM_FrameCopy/1920/1080$' --benchmark_min_time=0.2 >/dev/null 2>&1
  draw=$(python3 "$WORK/per_call.py" "$WORK/frame.cg" 'WaterRenderer::DrawInto')
  region=$(python3 "$WORK/per_call.py" "$WORK/frame.cg" 'WaterRenderer::NextFrameRegion')
  copy=$(python3 "$WORK/per_call.py" "$WORK/copy.cg" 'memmove|memcpy')
  awk -v d="$draw" -v r="$region" -v c="$copy" -v who="$(label "$b")" 'BEGIN {
    printf "  %s: DrawInto %.0f + NextFrameRegion %.0f = %.0f instructions a frame; memcpy %.0f: %.2f x\n",
      who, d, r, d + r, c, (c > 0 ? (d + r) / c : 0)}'
done

fi

if want damage; then
section "damage: pixels sent per frame over pixels changed (bench/damage_count.sh)"
for b in "$BASE" "$BUILD"; do
  echo "$(label "$b") (changed pixels counted by this build's cvbench)"
  bench/damage_count.sh "$b" "$BUILD"
done

fi

if want memory; then
section "picture memory: 8K JPEG and 8K project on 1080p (bench/picture_memory.sh, this build's cvtool)"
for b in "$BASE" "$BUILD"; do
  echo "$(label "$b")"
  bench/picture_memory.sh "$BUILD" 4 1920x1080 "$(find "$b" -maxdepth 4 -type f -name cvsaver -perm -u+x | head -n1)"
done

fi

if want demo; then
section "the demo: fades, pools, water, still, first frame, ripples (bench/saver_frames.sh)"
for b in "$BASE" "$BUILD"; do
  echo "$(label "$b")"
  bench/saver_frames.sh "$b" 1920x1080 3840x2160
done

fi

if want start; then
section "start-up with 10, 100 and 1,000 pictures (bench/lazy_start.sh, medians of 3)"
bench/lazy_start.sh "$BUILD" "$BASE" 3

fi

if want monitors; then
section "monitors: CPU with 1, 2 and 4 monitors of 1920x1080 (bench/monitors.sh)"
for b in "$BASE" "$BUILD"; do
  echo "$(label "$b")"
  bench/monitors.sh "$b"
done
fi
