#!/usr/bin/env bash
# Runs a program that renders with OpenGL under its own Xvfb server (Mesa's software OpenGL).
# Usage: under_xvfb.sh PROGRAM [ARGS...]
set -u
# Under AddressSanitizer, the OpenGL driver (loaded and unloaded by libGL) leaves allocations that the
# leak checker cannot attribute; our own code's leaks are checked by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
