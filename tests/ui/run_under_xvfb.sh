#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (1920 x 1080, 24 bits) that ends with it.
set -u
for display_number in $(seq 130 170); do
  [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ] || break
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null' EXIT
for _ in $(seq 1 200); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.05; done
# The system's OpenGL driver leaves allocations the leak checker cannot attribute (see the start check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
