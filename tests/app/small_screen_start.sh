#!/usr/bin/env bash
# Small screen start check: on a 1366 x 768 laptop screen the window opens inside the screen, and a running
# job's Stop button is on it: clicked where the layout puts it at that size, it stops the job.
# Usage: small_screen_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR VIRTUAL_GRBL
set -u
source "$(dirname "$0")/start_check_session.sh"
virtual_grbl="$(realpath "$4")"
vgrbl_pid=""
trap 'cleanup; [ -n "$vgrbl_pid" ] && kill "$vgrbl_pid" 2>/dev/null' EXIT
XVFB_SCREEN=1366x768x24 start_xvfb
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

wait_until() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# Agreed before, and Start without the preparation reminder: the check is about the screen, not those.
version="$(sed -n 's/.*CURRENT_AGREEMENT_VERSION = "\(.*\)";.*/\1/p' "$(dirname "$0")/../../src/consent/privacy_state.h")"
[ -n "$version" ] || fail "no agreement version found"
printf 'accepted=1\nagreement_version=%s\n' "$version" >"$APPDATA/Talvik/privacy_state.ini"
printf 'start_preflight_warning=0\n' >"$APPDATA/Talvik/ui_preferences.ini"

"$virtual_grbl" --time-scale 1 --boot-delay 100 --record "$work/received.txt" >"$work/vgrbl.log" 2>&1 &
vgrbl_pid=$!
wait_until 10 grep -q "^Registered as " "$work/vgrbl.log" || fail "the virtual controller did not register"
name="$(basename "$(sed -n 's/^Registered as //p' "$work/vgrbl.log")")"
# A job of hours at real speed: only Stop ends it within the check.
for i in $(seq 1 3000); do echo "G1 X$((i % 50)) Y$((i % 7)) F300"; done >"$work/long.nc"

start_program "Brovane Control" --connect "$name" long.nc
title="long.nc - Brovane Control"
wait_until 30 "$window_tool" find "$title" || fail "the program did not open the job"

# The window lies inside the screen.
read -r x y width height <<<"$(xwininfo -display "$DISPLAY" -name "$title" |
  awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le 1366 ] && [ $((y + height)) -le 768 ] ||
  fail "the window ($width x $height at $x, $y) does not fit the 1366 x 768 screen"

# At 1366 x 768 (scale 0.71) the command queue's Start and Stop buttons lie at these places (UI bench:
# StudioStart 921,490-1025,513, studio_stop 1095,490-1142,513). Stop's label is dark while it can be
# clicked and faded while it cannot: its mean brightness tells which.
stop_brightness() {
  import -display "$DISPLAY" -window root "$screenshots/small_screen_start.png" 2>/dev/null &&
    convert "$screenshots/small_screen_start.png" -crop 40x16+1098+494 -colorspace gray -format '%[fx:int(1000*mean)]' info:
}
stop_enabled() { [ "$(stop_brightness)" -lt "$((faded - 25))" ] 2>/dev/null; }
stop_faded() { [ "$(stop_brightness)" -ge "$((faded - 10))" ] 2>/dev/null; }
wait_until 30 "$window_tool" drawn "$title" || fail "the window was not drawn"
# Stop is faded until a job runs (the Studio's first frames may still be coming: take the brightest).
faded=0
for _ in 1 2 3 4 5; do
  b="$(stop_brightness)" && [ "$b" -gt "$faded" ] && faded="$b"
  sleep 0.2
done
[ "$faded" -gt 0 ] || fail "no screenshot"

# Start is enabled once the controller has answered; until then a click does nothing, so click again.
start_job() { xdotool mousemove 973 501 click 1 && wait_until 2 stop_enabled; }
wait_until 40 start_job || fail "Stop did not become clickable at its place: the job did not start or Stop is elsewhere"
cp "$screenshots/small_screen_start.png" "$screenshots/small_screen_running.png"
xdotool mousemove 1118 501 click 1 || fail "could not click Stop"
wait_until 10 stop_faded || fail "the job still runs after Stop was clicked"

kill "$vgrbl_pid" && wait "$vgrbl_pid" 2>/dev/null
vgrbl_pid=""
sent="$(grep -c '^G1 ' "$work/received.txt" 2>/dev/null || true)"
[ "${sent:-0}" -gt 0 ] && [ "$sent" -lt 3000 ] || fail "the controller received $sent of the job's 3000 lines"
echo "small screen start: window ${width} x ${height} inside 1366 x 768, job started, stopped by Stop after $sent lines"
