#!/bin/sh
# Time from starting "Demo.scr /C" to its main window being mapped, against starting an empty
# Qt window to its being mapped, in the same run under Xvfb, and their ratio. The demo's cache
# of thumbnails lives in the run's own folder (XDG_CACHE_HOME), so the first run fills it and
# the later runs find it, as a user's second opening does.
# The start is measured twice: first by polling xdotool every 10 ms (the figures of earlier
# runs), then by the X server's map event (bench/window_mapped.c), which takes no processor
# from the programs measured; both programs alternate run by run in each.
# A desktop session has a session bus; to measure with one: dbus-run-session -- bench/config_startup.sh
# usage: bench/config_startup.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to build/rel)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
runs=${2:-5}
demo=$build/demo/Demo.scr
[ -x "$demo" ] || { echo "no $demo: build the 'demo' target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

# The empty window: a QApplication with one titled QWidget, timed like the demo's window
# (until it is mapped) and then ended.
cat > "$work/empty.cpp" <<'CPP'
#include <QApplication>
#include <QWidget>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle("Empty Window");
  w.resize(560, 400);
  w.show();
  return app.exec();
}
CPP
c++ -O2 -fPIC "$work/empty.cpp" -o "$work/empty" $(pkg-config --cflags --libs Qt6Widgets)

display=:$((200 + $$ % 700))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CACHE_HOME=$work/cache
cp "$demo" "$work/Demo.scr"

now() { date +%s%N; }
# Waits until a visible window of the title is mapped. xdotool's own --sync polls only every
# half second, which would round the figures up by as much; this polls every 10 ms, the same
# way for both programs.
wait_window() {
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.01; done
}
total_demo=0
total_empty=0
: >"$work/demo.ms"
: >"$work/empty.ms"
i=0
while [ $i -lt "$runs" ]; do
  t0=$(now)
  TMPDIR=$work "$work/Demo.scr" /C >/dev/null 2>&1 &
  pid=$!
  wait_window "Demo Waters"
  t1=$(now)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  t2=$(now)
  "$work/empty" >/dev/null 2>&1 &
  pid=$!
  wait_window "Empty Window"
  t3=$(now)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  total_demo=$((total_demo + (t1 - t0) / 1000000))
  total_empty=$((total_empty + (t3 - t2) / 1000000))
  echo $(((t1 - t0) / 1000000)) >>"$work/demo.ms"
  echo $(((t3 - t2) / 1000000)) >>"$work/empty.ms"
  i=$((i + 1))
done
demo_ms=$((total_demo / runs))
empty_ms=$((total_empty / runs))
median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
demo_median=$(median "$work/demo.ms")
empty_median=$(median "$work/empty.ms")
echo "Demo.scr /C to MainWindow shown: $demo_ms ms (mean of $runs), median $demo_median ms: $(tr '\n' ' ' <"$work/demo.ms")"
echo "empty Qt window shown:           $empty_ms ms (mean of $runs), median $empty_median ms: $(tr '\n' ' ' <"$work/empty.ms")"
# The goal is at most 1.5.
echo "ratio /C : empty window:         $(awk -v a="$demo_ms" -v b="$empty_ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of the means, $(awk -v a="$demo_median" -v b="$empty_median" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of the medians   (load $(cut -d' ' -f1 /proc/loadavg))"

# The same start timed by the window's map event.
cc -O2 "$root/bench/window_mapped.c" -o "$work/window_mapped" -lX11
: >"$work/demo_map.ms"
: >"$work/empty_map.ms"
i=0
while [ $i -lt "$runs" ]; do
  (cd "$work" && TMPDIR=$work "$work/window_mapped" "Demo Waters" 10000 "$work/Demo.scr" /C 2>/dev/null) >>"$work/demo_map.ms"
  "$work/window_mapped" "Empty Window" 10000 "$work/empty" 2>/dev/null >>"$work/empty_map.ms"
  i=$((i + 1))
done
mean() { awk '{s += $1} END {printf "%.0f", (NR ? s / NR : 0)}' "$1"; }
demo_map_mean=$(mean "$work/demo_map.ms")
empty_map_mean=$(mean "$work/empty_map.ms")
demo_map_median=$(median "$work/demo_map.ms")
empty_map_median=$(median "$work/empty_map.ms")
echo "Demo.scr /C MainWindow mapped:   $demo_map_mean ms (mean of $runs), median $demo_map_median ms: $(tr '\n' ' ' <"$work/demo_map.ms")"
echo "empty Qt window mapped:          $empty_map_mean ms (mean of $runs), median $empty_map_median ms: $(tr '\n' ' ' <"$work/empty_map.ms")"
echo "ratio /C : empty window, mapped: $(awk -v a="$demo_map_mean" -v b="$empty_map_mean" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of the means, $(awk -v a="$demo_map_median" -v b="$empty_map_median" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of the medians   (load $(cut -d' ' -f1 /proc/loadavg))"
