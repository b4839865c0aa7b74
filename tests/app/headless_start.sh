#!/usr/bin/env bash
# Headless start check: under Xvfb the program shows its window within a few seconds, draws frames, and
# exits with code 0 within 2 s of a real close request, leaving imgui.ini in the data folder.
# Usage: headless_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR
set -u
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

# The server picks a free display itself and names it once it is ready, so parallel runs cannot collide;
# it does not reset between the window tool's short connections and the program's.
Xvfb -displayfd 3 -noreset -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# Under AddressSanitizer, the system's OpenGL driver (loaded and unloaded by libGL) leaves allocations
# that the leak checker cannot attribute; our own code's leaks are checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export APPDATA="$work/appdata"
mkdir -p "$APPDATA"
(cd "$work" && exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!

# Deadlines are generous: under the sanitizers, with other tests running, the first frames are slow.
found=0
for _ in $(seq 1 600); do
  if "$window_tool" find "Brovane Control" 2>/dev/null; then found=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || fail "the program exited before showing its window"
  sleep 0.05
done
[ "$found" = 1 ] || fail "no window titled \"Brovane Control\" within 30 s"

# Drawn frames: the window is painted, then the interface (the consent dialog on a first start)
# appears on it. The last picture is kept as the screenshot.
shown=0
for _ in $(seq 1 150); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program exited while drawing"
  if "$window_tool" drawn "Brovane Control" 2>/dev/null &&
     import -display "$DISPLAY" -window root "$screenshots/headless_start.png" 2>/dev/null; then
    spread="$(convert "$screenshots/headless_start.png" -crop 1600x900+160+90 -format '%[fx:int(1000*standard_deviation)]' info:)"
    if [ "${spread:-0}" -gt 20 ]; then shown=1; break; fi
  fi
  sleep 0.2
done
[ "$shown" = 1 ] || fail "the window shows no drawn interface within 30 s"

"$window_tool" close "Brovane Control" || fail "could not send the close request"
status=""
for _ in $(seq 1 40); do
  if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
  sleep 0.05
done
[ -n "$status" ] || fail "the program did not exit within 2 s of the close request"
app_pid=""
[ "$status" = 0 ] || fail "the program exited with code $status"
[ -f "$APPDATA/Talvik/imgui.ini" ] || fail "no imgui.ini in the data folder"
echo "headless start: window shown, frames drawn, closed with code 0, imgui.ini saved"
