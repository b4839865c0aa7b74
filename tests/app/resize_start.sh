#!/usr/bin/env bash
# Resize start check: while a job streams to the virtual controller, the window is grown beyond the size
# it opened at, shrunk to its smallest, and made as large as the screen (as maximising does), many times
# over, with OpenGL (Mesa's software OpenGL under Xvfb, where the changed parts of a frame are copied to
# the window) and again in software renderer mode (an X server without GLX). The program lives through
# all of it, keeps streaming, and still fills the window it ends at.
# Usage: resize_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR VIRTUAL_GRBL
set -u
source "$(dirname "$0")/start_check_session.sh"
virtual_grbl="$(realpath "$4")"
vgrbl_pid=""
trap 'cleanup; [ -n "$vgrbl_pid" ] && kill "$vgrbl_pid" 2>/dev/null' EXIT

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

# One run: MODE is "opengl" or "software".
run_mode() {
  local mode="$1" title extension=()
  if [ "$mode" = software ]; then
    title_base="Brovane Control (Software Renderer Mode)"
    extension=(-extension GLX)
  else
    title_base="Brovane Control"
  fi
  XVFB_SCREEN=1920x1080x24 start_xvfb "${extension[@]}"
  export XDG_RUNTIME_DIR="$work/run-$mode"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Agreed before, and Start without the preparation reminder: the check is about the window.
  local version
  version="$(sed -n 's/.*CURRENT_AGREEMENT_VERSION = "\(.*\)";.*/\1/p' "$(dirname "$0")/../../src/consent/privacy_state.h")"
  [ -n "$version" ] || fail "no agreement version found"
  printf 'accepted=1\nagreement_version=%s\n' "$version" >"$APPDATA/Talvik/privacy_state.ini"
  printf 'start_preflight_warning=0\n' >"$APPDATA/Talvik/ui_preferences.ini"

  rm -f "$work/received.txt"
  "$virtual_grbl" --time-scale 1 --boot-delay 100 --record "$work/received.txt" >"$work/vgrbl.log" 2>&1 &
  vgrbl_pid=$!
  wait_until 10 grep -q "^Registered as " "$work/vgrbl.log" || fail "$mode: the virtual controller did not register"
  local name
  name="$(basename "$(sed -n 's/^Registered as //p' "$work/vgrbl.log")")"
  # Short moves at a high feed: the queue follows the job and the view redraws all through the resizes.
  for i in $(seq 1 3000); do echo "G1 X$((i % 50)) Y$((i % 7)) F3000"; done >"$work/long.nc"

  start_program "$title_base" --connect "$name" long.nc
  title="long.nc - $title_base"
  wait_until 30 "$window_tool" find "$title" || fail "$mode: the program did not open the job"
  wait_until 30 "$window_tool" drawn "$title" || fail "$mode: the window was not drawn"
  local window
  window="$(xdotool search --name "^$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$title")\$" | head -n 1)"
  [ -n "$window" ] || fail "$mode: xdotool does not find the window"
  read -r open_width open_height <<<"$(xwininfo -display "$DISPLAY" -id "$window" |
    awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')"

  # At 1920 x 1080 the window opens at the design's size, where the command queue's Start and Stop buttons
  # and the header's progress bar lie here. Stop's label is dark while it can be clicked and faded while
  # it cannot: its mean brightness tells whether a job runs.
  shoot() { import -display "$DISPLAY" -window root "$screenshots/resize_start_$mode.png" 2>/dev/null; }
  brightness() { convert "$screenshots/resize_start_$mode.png" -crop "$1" -colorspace gray -format '%[fx:int(1000*mean)]' info:; }
  stop_brightness() { shoot && brightness 40x16+1550+709; }
  local faded=0 b
  for _ in 1 2 3 4 5; do
    b="$(stop_brightness)" && [ "$b" -gt "$faded" ] && faded="$b"
    sleep 0.2
  done
  [ "$faded" -gt 0 ] || fail "$mode: no screenshot"
  stop_enabled() { [ "$(stop_brightness)" -lt "$((faded - 25))" ] 2>/dev/null; }
  # Start is enabled once the controller has answered; until then a click does nothing, so click again.
  start_job() { xdotool mousemove 1359 717 click 1 && wait_until 2 stop_enabled; }
  wait_until 40 start_job || fail "$mode: the job did not start"

  # Grow beyond the opening size (and the screen: X lets a window be larger), shrink to the smallest
  # size, and fill the screen as maximising does, with a short pause (some frames) between, then the same
  # without pauses.
  local sizes=("$((open_width + 10))x$open_height" "2400x1300" "1280x720" "1920x1080" "2560x1440" "1500x900"
               "1920x1080" "1300x730" "2200x1400")
  local round size w h
  for round in 1 2 3; do
    for size in "${sizes[@]}"; do
      w="${size%x*}"
      h="${size#*x}"
      xdotool windowsize "$window" "$w" "$h" || fail "$mode: could not resize the window"
      [ "$round" = 3 ] || sleep 0.3
      kill -0 "$app_pid" 2>/dev/null || fail "$mode: the program died when the window was made $w x $h"
    done
  done
  # Back at the opening size, the interface fills the window, the job still runs and its progress moves.
  xdotool windowsize "$window" 1920 1080 || fail "$mode: could not resize the window"
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || fail "$mode: the program died after the resizes"
  wait_until 30 "$window_tool" drawn "$title" || fail "$mode: the window is not drawn after the resizes"
  wait_until 30 stop_enabled || fail "$mode: the job no longer runs after the resizes"
  local progress corner
  progress="$(brightness 260x24+1635+25)"
  progress_moved() { shoot && [ "$(brightness 260x24+1635+25)" != "$progress" ]; }
  wait_until 30 progress_moved || fail "$mode: the job's progress stands still after the resizes"
  # The window's bottom-right corner is painted, not left black.
  corner="$(convert "$screenshots/resize_start_$mode.png" -format '%[fx:int(255*p{1910,1070}.r)]' info:)"
  [ "$corner" -gt 0 ] || fail "$mode: the window is not painted out to its corner after the resizes"
  grep -q "X Error\|BadValue" "$work/app.log" && fail "$mode: the program reported an X error"
  close_program "$title" 20
  kill "$vgrbl_pid" 2>/dev/null && wait "$vgrbl_pid" 2>/dev/null
  vgrbl_pid=""
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  # The controller writes what it received when it stops.
  local sent
  sent="$(grep -c '^G1 ' "$work/received.txt" 2>/dev/null || true)"
  [ "${sent:-0}" -gt 0 ] || fail "$mode: the controller received none of the job's lines"
  echo "resize start ($mode): opened ${open_width} x ${open_height}, lived through $((3 * ${#sizes[@]})) resizes while streaming ($sent lines received)"
}

run_mode opengl
run_mode software
