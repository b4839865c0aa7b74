#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (1920 x 1080, 24 bits) that ends with it.
# The server picks a free display number itself and names it when ready, so several test runs on one
# machine never share (or kill) each other's server; it does not reset when its last client leaves, so a
# test that opens the display right after another closed it always gets in.
set -u
ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 1 200); do [ -s "$ready" ] && break; sleep 0.05; done
[ -s "$ready" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$ready")"
# The system's OpenGL driver leaves allocations the leak checker cannot attribute (see the start check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
