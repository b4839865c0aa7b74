#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (1920 x 1080, 24 bits) that ends with it.
# Xvfb picks a free display number itself (-displayfd), so runs in parallel never share a server; it
# does not reset when its last client leaves, so a test that opens the display as another closed it gets in.
set -u
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 display_number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display_number"
# The system's OpenGL driver leaves allocations the leak checker cannot attribute (see the start check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
