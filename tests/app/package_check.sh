#!/usr/bin/env bash
# Checks a built Debian package: lintian finds no error, appstreamcli passes the AppStream metadata, the
# package holds the program, the virtual controller and the desktop files under the MIT licence, and the programs unpacked into a temporary root answer --version
# (with the CMake project version) and --help without a display. Where udev has `udevadm verify`, the
# packaged rule passes it (udev 252 of Debian 12 has none; a unit test reads the rule's syntax there).
# Usage: package_check.sh PACKAGE.deb
set -euo pipefail
deb="$(realpath "$1")"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# lintian exits non-zero on errors; its warnings are shown but pass.
lintian_status=0
lintian_report="$(lintian --fail-on error "$deb" 2>&1)" || lintian_status=$?
grep -v "running with root privileges" <<<"$lintian_report" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors"

contents="$(dpkg-deb --contents "$deb" | awk '{print $NF}')"
for file in \
  ./usr/bin/brovane-control \
  ./usr/bin/brovane-virtual-grbl \
  ./usr/share/applications/brovane-control.desktop \
  ./usr/share/icons/hicolor/16x16/apps/brovane-control.png \
  ./usr/share/icons/hicolor/48x48/apps/brovane-control.png \
  ./usr/share/icons/hicolor/64x64/apps/brovane-control.png \
  ./usr/share/icons/hicolor/128x128/apps/brovane-control.png \
  ./usr/share/metainfo/com.brovane.control.metainfo.xml \
  ./usr/share/mime/packages/brovane-control.xml \
  ./usr/lib/udev/rules.d/70-brovane-control.rules \
  ./usr/share/man/man1/brovane-control.1.gz \
  ./usr/share/man/man1/brovane-virtual-grbl.1.gz \
  ./usr/share/doc/brovane-control/copyright \
  ./usr/share/doc/brovane-control/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
depends="$(dpkg-deb --field "$deb" Depends)"
case "$depends" in *libglfw3*) ;; *) fail "the dependencies miss GLFW: $depends" ;; esac

dpkg-deb -x "$deb" "$root"
project_version="$(sed -n 's/^project(BrovaneControl VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")"
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/brovane-control" --version)" || fail "--version failed"
[ "$version" = "brovane-control $project_version" ] || fail "--version says \"$version\", the project is $project_version"
[ "$(dpkg-deb --field "$deb" Version)" = "$project_version" ] || fail "the package version is not $project_version"
help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/brovane-control" --help)" || fail "--help failed"
grep -q -- "--connect PORT" <<<"$help" || fail "--help does not describe --connect"
status=0
env -u DISPLAY "$root/usr/bin/brovane-control" --no-such-option >/dev/null 2>"$root/usage.txt" || status=$?
[ "$status" = 2 ] && grep -q "^Usage:" "$root/usage.txt" || fail "an unknown option did not end with usage and code 2"
"$root/usr/bin/brovane-virtual-grbl" --help >/dev/null || fail "the packaged virtual controller does not start"

desktop-file-validate "$root/usr/share/applications/brovane-control.desktop" || fail "the desktop entry is not valid"
# The AppStream metadata passes even the pedantic checks, offline, and names the project's licence.
metainfo="$root/usr/share/metainfo/com.brovane.control.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the AppStream metadata"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the AppStream metadata does not name the MIT licence"
grep -q "^License: Expat$" "$root/usr/share/doc/brovane-control/copyright" || fail "the copyright file does not grant the MIT (Expat) licence"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$root/usr/lib/udev/rules.d/70-brovane-control.rules" || fail "udevadm verify rejects the rule"
fi
echo "package check: lintian clean of errors, contents complete, $version answers --version and --help without a display"
