#!/usr/bin/env bash
# Command line start check: `brovane-control --connect NAME FILE` with NAME a running virtual controller
# waits for the consent dialog, then connects to the controller and opens the file as the buttons would:
# the program holds the controller's device open, the controller received the client's queries, and the
# window title names the file (its class is the desktop entry's). A second start with another file hands it to
# the running window, which opens it, and ends.
# Usage: command_line_start.sh PROGRAM WINDOW_TOOL SCREENSHOT_DIR VIRTUAL_GRBL
set -u
source "$(dirname "$0")/start_check_session.sh"
virtual_grbl="$(realpath "$4")"
vgrbl_pid=""
trap 'cleanup; [ -n "$vgrbl_pid" ] && kill "$vgrbl_pid" 2>/dev/null' EXIT
# A full HD screen: the window opens at the design's size, 1920 x 1080.
XVFB_SCREEN=1920x1080x24 start_xvfb
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Polls a condition (a command) for up to the given seconds.
wait_until() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

"$virtual_grbl" --time-scale 50 --boot-delay 100 --record "$work/received.txt" >"$work/vgrbl.log" 2>&1 &
vgrbl_pid=$!
wait_until 10 grep -q "^Registered as " "$work/vgrbl.log" || fail "the virtual controller did not register"
link="$(sed -n 's/^Registered as //p' "$work/vgrbl.log")"
name="$(basename "$link")"
device="$(readlink "$link")"

# CAM output as it comes: a header comment, a percent line, CRLF, glued words.
printf '%%\r\n(part 1: pocket)\r\nG21G90\r\nG0X0Y0Z5\r\nG1Z-.5F300\r\nX20.Y10\r\nG0Z5\r\nM30\r\n%%\r\n' >"$work/part 1.nc"
printf 'G21\nG0 X1 Y1\nM30\n' >"$work/second.gcode"

holds_device() { [ -n "$(find "/proc/$app_pid/fd" -lname "$device" 2>/dev/null)" ]; }
title_is() { "$window_tool" find "$1" 2>/dev/null; }

start_program "Brovane Control" --connect "$name" "part 1.nc"
# The consent dialog comes first; nothing is connected or opened before it is agreed to. Its "Agree and
# Continue" button is blue at (600, 756) of the 1920 x 1080 window.
consent_shown() {
  local r g b
  "$window_tool" drawn "Brovane Control" 2>/dev/null &&
    import -display "$DISPLAY" -window root "$screenshots/command_line_consent.png" 2>/dev/null &&
    read -r r g b <<<"$(convert "$screenshots/command_line_consent.png" \
      -format '%[fx:int(255*p{600,756}.r)] %[fx:int(255*p{600,756}.g)] %[fx:int(255*p{600,756}.b)]' info:)" &&
    [ "$r" -lt 80 ] && [ "$b" -gt 200 ]
}
wait_until 30 consent_shown || fail "no consent dialog drawn"
holds_device && fail "the port was opened before the consent was given"
title_is "Brovane Control" || fail "a file was opened before the consent was given"
xdotool mousemove 600 756 click 1 || fail "could not click the consent button"

wait_until 30 title_is "part 1.nc - Brovane Control" || fail "the window title does not name the file given"
wait_until 10 holds_device || fail "the program does not hold the controller's device $device open"
# The window's class is the desktop entry's StartupWMClass.
xprop -display "$DISPLAY" -name "part 1.nc - Brovane Control" WM_CLASS | grep -qF '"brovane-control", "brovane-control"' ||
  fail "the window's class is not brovane-control"
# The screenshot once the Studio has settled: two pictures in a row alike but for a few hundred pixels
# (the frame rate shown in the 3D view changes).
settled() {
  local differing
  import -display "$DISPLAY" -window root "$screenshots/command_line_start.png" 2>/dev/null &&
    [ -f "$work/last.png" ] &&
    differing="$(compare -metric AE -fuzz 5% "$work/last.png" "$screenshots/command_line_start.png" null: 2>&1 || true)" &&
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -lt 500 ]
  local same=$?
  cp "$screenshots/command_line_start.png" "$work/last.png" 2>/dev/null
  return $same
}
wait_until 20 settled || fail "the Studio did not settle"

# A later start with a file hands it to the running window and ends at once.
(cd "$work" && timeout 60 "$program" second.gcode) >"$work/second.log" 2>&1 || fail "the second start failed: $(cat "$work/second.log")"
wait_until 30 title_is "second.gcode - Brovane Control" || fail "the running window did not open the handed-over file"

close_program "second.gcode - Brovane Control" 5
kill -TERM "$vgrbl_pid"
wait "$vgrbl_pid"
vgrbl_pid=""
[ -s "$work/received.txt" ] || fail "the virtual controller received no line from the client"
echo "command line start: waited for consent, connected to $name ($device), opened the file, handed a second file to the running window, closed with code 0"
echo "the controller received: $(tr '\n' ' ' <"$work/received.txt")"
