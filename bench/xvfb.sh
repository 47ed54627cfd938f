# Sourced by the benchmark scripts. start_xvfb WxH [Xvfb options...] starts an Xvfb with one
# 24-bit screen of that size on a display it picks itself (-displayfd: no race for a free
# number), and sets DISPLAY and XVFB (its pid); stop_xvfb ends it.
start_xvfb() {
  local res=$1 fdfile
  shift
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${res}x24" -nolisten tcp -noreset "$@" 3>"$fdfile" >/dev/null 2>&1 &
  XVFB=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  local number
  number=$(head -n1 "$fdfile")
  rm -f "$fdfile"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "${XVFB:-}" ]; then
    kill "$XVFB" 2>/dev/null || true
    wait "$XVFB" 2>/dev/null || true
  fi
  XVFB=
}
