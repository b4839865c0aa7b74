#!/usr/bin/env bash
# Sets up, builds and starts Brovane Control, with a virtual GRBL controller beside it so that there is
# a machine to connect to. The virtual controller stops when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

virtual_pid=""
if [ -x build/release/tools/brovane-virtual-grbl ]; then
  build/release/tools/brovane-virtual-grbl &
  virtual_pid=$!
fi
cleanup() { [ -n "$virtual_pid" ] && kill "$virtual_pid" 2>/dev/null && wait "$virtual_pid" 2>/dev/null; true; }
trap cleanup EXIT INT TERM

status=0
build/release/brovane-control || status=$?
exit "$status"
