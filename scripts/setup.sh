#!/usr/bin/env bash
# Installs every Debian 12 package the project needs (idempotent; as root or through sudo), then builds
# the program in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libx11-dev libxext-dev libxrandr-dev libgl1-mesa-dri libsystemd-dev
  fonts-wqy-microhei
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick libxtst-dev dbus-daemon
  dpkg-dev lintian desktop-file-utils appstream
)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" != "--no-build" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBROVANE_TESTS=OFF -DBROVANE_BENCH=OFF >/dev/null
  cmake --build build/release -j"$(nproc)"
fi
