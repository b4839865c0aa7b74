#!/usr/bin/env bash
# Key release to jog cancel at the controller: starts the real program under Xvfb on the Studio screen
# with a virtual controller registered beside it, connects, then holds and releases a jog key 50 times
# through XTest and times each release until the 0x85 byte reaches the controller.
# Usage: bench/key_release_cancel.sh BUILD_DIR [COUNT]
set -u
build="$(realpath "${1:-build/release}")"
count="${2:-50}"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
for n in $(seq 201 230); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
export DISPLAY=":$n" APPDATA="$work/appdata" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$APPDATA/Talvik" "$work/cwd" "$XDG_RUNTIME_DIR/brovane-control/ports"
chmod 700 "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/brovane-control" "$XDG_RUNTIME_DIR/brovane-control/ports"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
printf 'accepted=1\nagreement_version=2026-08-27\n' >"$APPDATA/Talvik/privacy_state.ini"
# The controller first, so the program's first port list shows it; then the program, connected by clicks.
"$build/bench/key_release_cancel" "$XDG_RUNTIME_DIR/brovane-control/ports" "$work/ready" "$count" &
bench=$!
for _ in $(seq 1 100); do [ -e "$work/ready" ] && break; sleep 0.05; done
mkdir -p "$build/screenshots"
(cd "$work/cwd" && exec "$build/brovane-control") >/dev/null 2>&1 &
pids+=($!)
sleep 4
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }
# The port combo lists the serial ports first and the virtual controller last.
click 85 178    # the port combo
click 85 244    # its second entry, the virtual controller
click 85 222    # Connect
wait "$bench"
status=$?
# What the screen showed when the measurement could not run.
[ "$status" = 0 ] || import -window root "$build/screenshots/key_release_cancel_failed.png" 2>/dev/null
exit "$status"
