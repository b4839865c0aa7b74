#!/usr/bin/env bash
# Software renderer start check: under an X server without GLX the program opens its window titled
# "Brovane Control (Software Renderer Mode)" and paints the interface on the processor: on a first start
# the consent dialog, and with a stored consent the Studio screen, which still fills the window after it
# is made taller. The queued environment report names the software renderer. A close request ends the
# program with code 0. Screenshots are kept in SCREENSHOT_DIR.
# Usage: software_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR
set -u
program="$(realpath "$1")"
window_tool="$(realpath "$2")"
screenshots="$3"
mkdir -p "$screenshots"
title="Brovane Control (Software Renderer Mode)"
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

# The server picks a free display itself and names it once it is ready, so parallel runs cannot collide.
# It must not reset when its last client leaves: the window tool's short connections would otherwise
# let the program's first connection land in the middle of a reset.
Xvfb -displayfd 3 -noreset -screen 0 1920x1200x24 -nolisten tcp -extension GLX 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export APPDATA="$work/appdata"
mkdir -p "$APPDATA/Talvik"

start_program() {
  (cd "$work" && exec "$program") >"$work/app.log" 2>&1 &
  app_pid=$!
  local found=0
  for _ in $(seq 1 600); do
    if "$window_tool" find "$title" 2>/dev/null; then found=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited before showing its window"
    sleep 0.05
  done
  [ "$found" = 1 ] || fail "no window titled \"$title\" within 30 s"
}

# "R G B" of a pixel of a screenshot.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
is_blue() { local r g b; read -r r g b <<<"$(pixel "$1" "$2" "$3")"; [ "$r" -lt 80 ] && [ "$b" -gt 200 ]; }
is_black() { [ "$(pixel "$1" "$2" "$3")" = "0 0 0" ]; }

# Waits until the screenshot shows what the check (given the screenshot's path) looks for.
wait_for_picture() {
  local shot="$screenshots/$1" check="$2" what="$3" deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited while drawing"
    if "$window_tool" drawn "$title" 2>/dev/null && import -display "$DISPLAY" -window root "$shot" 2>/dev/null &&
       $check "$shot"; then
      return 0
    fi
    sleep 0.2
  done
  fail "$what within 30 s"
}

close_program() {
  "$window_tool" close "$title" || fail "could not send the close request"
  local status=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
    sleep 0.05
  done
  [ -n "$status" ] || fail "the program did not exit within 5 s of the close request"
  app_pid=""
  [ "$status" = 0 ] || fail "the program exited with code $status"
}

# The consent dialog's "Agree and Continue" button and the Studio's Connect button are blue at these places
# of a 1920 x 1080 window (beside their labels).
consent_shown() { is_blue "$1" 600 756 && ! is_blue "$1" 35 221; }
studio_shown() { is_blue "$1" 35 221 && ! is_blue "$1" 600 756; }
studio_fills_taller_window() { studio_shown "$1" && ! is_black "$1" 960 1150; }

start_program
grep -q "GLX" "$work/app.log" || fail "the program did not report the missing OpenGL window"
wait_for_picture software_start_consent.png consent_shown "no consent dialog drawn"
close_program
[ ! -f "$APPDATA/Talvik/pending_environment.json" ] || fail "an environment report was queued without consent"

printf 'accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-12-13T00:00:00Z\nlast_environment_signature=\n' \
  >"$APPDATA/Talvik/privacy_state.ini"
start_program
wait_for_picture software_start_studio.png studio_shown "no Studio screen drawn"
report="$(cat "$APPDATA/Talvik/pending_environment.json" 2>/dev/null)"
case "$report" in
  *'"graphics":{"renderer":"Software","opengl_version":null,"software_fallback":true}'*) ;;
  *) fail "the environment report does not name the software renderer: $report" ;;
esac
xdotool search --name "^Brovane Control \(Software Renderer Mode\)$" windowsize 1920 1200 >/dev/null 2>&1 ||
  fail "could not resize the window"
wait_for_picture software_start_taller.png studio_fills_taller_window "the taller window is not painted to its bottom"
close_program
echo "software start: window \"$title\", consent dialog and Studio painted, report names the software renderer, closed with code 0"
