#!/usr/bin/env bash
# Start-up benchmark: time from launching the program to its first drawn frame, and its resident memory
# once started, under Xvfb. Usage: bench/startup.sh BUILD_DIR [RUNS]
set -u
build="${1:-build/release}"
runs="${2:-5}"
program="$(realpath "$build/brovane-control")"
window_tool="$(realpath "$build/tests/x11_window_tool")"
work="$(mktemp -d)"
for display_number in $(seq 121 150); do
  [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ] || break
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.05; done
export APPDATA="$work/appdata"

for run in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  (cd "$work" && exec "$program") >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 6000); do
    "$window_tool" drawn "Brovane Control" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { echo "run $run: the program exited before drawing"; exit 1; }
    sleep 0.005
  done
  ready=$(date +%s%N)
  sleep 1
  rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  "$window_tool" close "Brovane Control"
  wait "$pid"
  echo "run $run: first drawn frame after $(( (ready - start) / 1000000 )) ms, resident memory $(( rss_kb / 1024 )) MiB"
done
