#!/usr/bin/env bash
# Key press to drawn frame: starts the real program under Xvfb on the Studio screen, clicks into the
# MDI line and types 20 keys through XTest, timing each until the text field's pixels change.
# With "software" the X server offers no GLX, so the program paints in software renderer mode.
# Usage: bench/key_latency.sh BUILD_DIR [software]
set -u
build="$(realpath "${1:-build/release}")"
xvfb_options=()
[ "${2:-}" = software ] && xvfb_options=(-extension GLX)
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
for n in $(seq 201 230); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
export DISPLAY=":$n" APPDATA="$work/appdata"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp "${xvfb_options[@]}" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
mkdir -p "$APPDATA/Talvik" "$work/cwd"
printf 'accepted=1\nagreement_version=2026-08-27\n' >"$APPDATA/Talvik/privacy_state.ini"
(cd "$work/cwd" && exec "$build/brovane-control") >/dev/null 2>&1 &
pids+=($!)
sleep 4
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }
click 537 678   # the console tab
click 600 723   # the MDI line
"$build/bench/key_latency" "Brovane Control" 330 710 400 26 20
