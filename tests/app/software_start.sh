#!/usr/bin/env bash
# Software renderer start check: under an X server without GLX the program opens its window titled
# "Brovane Control (Software Renderer Mode)" and paints the interface on the processor: on a first start
# the consent dialog, and with a stored consent the Studio screen, filling the 1920 x 1200 screen it opens
# on, and still filling the window after it is made smaller. The queued environment report names the software renderer. A close request ends the
# program with code 0. Screenshots are kept in SCREENSHOT_DIR.
# Usage: software_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR
set -u
source "$(dirname "$0")/start_check_session.sh"
title="Brovane Control (Software Renderer Mode)"
start_xvfb -extension GLX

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

# The consent dialog's "Agree and Continue" button and the Studio's Connect button are blue at these places
# of a 1920 x 1200 window (beside their labels; the dialog is centred).
consent_shown() { is_blue "$1" 600 816 && ! is_blue "$1" 35 221; }
studio_shown() { is_blue "$1" 35 221 && ! is_blue "$1" 600 816; }
studio_fills_window() { studio_shown "$1" && ! is_black "$1" 960 1190; }
# Made 1920 x 1080: painted to its new bottom, and nothing of it below.
studio_fills_smaller_window() { is_blue "$1" 35 221 && ! is_black "$1" 960 1075 && is_black "$1" 960 1150; }

start_program "$title"
grep -q "GLX" "$work/app.log" || fail "the program did not report the missing OpenGL window"
wait_for_picture software_start_consent.png consent_shown "no consent dialog drawn"
close_program "$title" 5
[ ! -f "$APPDATA/Talvik/pending_environment.json" ] || fail "an environment report was queued without consent"

printf 'accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-12-13T00:00:00Z\nlast_environment_signature=\n' \
  >"$APPDATA/Talvik/privacy_state.ini"
start_program "$title"
wait_for_picture software_start_studio.png studio_fills_window "no Studio screen filling the screen drawn"
report="$(cat "$APPDATA/Talvik/pending_environment.json" 2>/dev/null)"
case "$report" in
  *'"graphics":{"renderer":"Software","opengl_version":null,"software_fallback":true}'*) ;;
  *) fail "the environment report does not name the software renderer: $report" ;;
esac
xdotool search --name "^Brovane Control \(Software Renderer Mode\)$" windowsize 1920 1080 >/dev/null 2>&1 ||
  fail "could not resize the window"
wait_for_picture software_start_smaller.png studio_fills_smaller_window "the smaller window is not painted to its bottom"
close_program "$title" 5
echo "software start: window \"$title\", consent dialog and Studio painted, report names the software renderer, closed with code 0"
