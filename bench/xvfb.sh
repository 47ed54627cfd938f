# Sourced by the benchmark scripts. start_xvfb WxH [Xvfb options...] starts an Xvfb with one
# 24-bit screen of that size on a display it picks itself (-displayfd: no race for a free
# number), or the first free one of XVFB_DISPLAYS=FIRST-LAST when that is set, and sets
# DISPLAY and XVFB (its pid); stop_xvfb ends it.
start_xvfb() {
  local res=$1 fdfile
  shift
  if [ -n "${XVFB_DISPLAYS:-}" ]; then
    # A range of display numbers of our own (FIRST-LAST), on a machine shared with others who
    # pick fixed numbers: the first free one is taken.
    local n
    for n in $(seq "${XVFB_DISPLAYS%-*}" "${XVFB_DISPLAYS#*-}"); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      Xvfb ":$n" -screen 0 "${res}x24" -nolisten tcp -noreset "$@" >/dev/null 2>&1 &
      XVFB=$!
      for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      if kill -0 "$XVFB" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
    done
    echo "Xvfb did not start on any of displays $XVFB_DISPLAYS" >&2
    return 1
  fi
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
