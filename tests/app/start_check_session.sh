# Shared part of the start checks, sourced with the check's arguments PROGRAM WINDOW_TOOL SCREENSHOT_DIR:
# a work folder and a private Xvfb that end with the check, and starting and closing the program.
program="$(realpath "$1")"
window_tool="$(realpath "$2")"
screenshots="$3"
mkdir -p "$screenshots"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log"; exit 1; }

# Starts Xvfb (1920 x 1200, or XVFB_SCREEN as WIDTHxHEIGHTxDEPTH) with the extra options given. The server picks a free display itself and
# names it once it is ready, so parallel runs cannot collide. It must not reset when its last client
# leaves: the window tool's short connections would otherwise let the program's first connection land
# in the middle of a reset.
start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 "${XVFB_SCREEN:-1920x1200x24}" -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
  # Under AddressSanitizer, the system's OpenGL driver (loaded and unloaded by libGL) leaves allocations
  # that the leak checker cannot attribute; our own code's leaks are checked by the unit tests.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  export APPDATA="$work/appdata"
  mkdir -p "$APPDATA/Talvik"
}

# Starts the program in the work folder (with any further arguments given) and waits for its window with
# this title. Deadlines are generous: under the sanitizers, with other tests running, the first frames are slow.
start_program() {
  local title="$1" found=0
  shift
  (cd "$work" && exec "$program" "$@") >"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 1 600); do
    if "$window_tool" find "$title" 2>/dev/null; then found=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited before showing its window"
    sleep 0.05
  done
  [ "$found" = 1 ] || fail "no window titled \"$title\" within 30 s"
}

# Sends a real close request and expects the program to end with code 0 within the given seconds.
close_program() {
  local title="$1" seconds="$2" status=""
  "$window_tool" close "$title" || fail "could not send the close request"
  for _ in $(seq 1 $((seconds * 20))); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
    sleep 0.05
  done
  [ -n "$status" ] || fail "the program did not exit within $seconds s of the close request"
  app_pid=""
  [ "$status" = 0 ] || fail "the program exited with code $status"
}
