#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (3840 x 2160, 24 bits: room for the largest window pictured) that ends with it.
# Xvfb picks a free display number itself (-displayfd), so runs in parallel never share a server, and
# does not reset when a test closes its last window (-noreset), so the next window finds it there.
set -u
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 3840x2160x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 display_number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display_number"
# The system's OpenGL driver leaves allocations the leak checker cannot attribute (see the start check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
