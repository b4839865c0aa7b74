#!/usr/bin/env bash
# Headless start check: under Xvfb the program shows its window within a few seconds, draws frames, and
# exits with code 0 within 2 s of a real close request, leaving imgui.ini in the data folder.
# Usage: headless_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR
set -u
source "$(dirname "$0")/start_check_session.sh"
start_xvfb
start_program "Brovane Control"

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

close_program "Brovane Control" 2
[ -f "$APPDATA/Talvik/imgui.ini" ] || fail "no imgui.ini in the data folder"
echo "headless start: window shown, frames drawn, closed with code 0, imgui.ini saved"
