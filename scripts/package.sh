#!/usr/bin/env bash
# Builds the Debian package brovane-control_VERSION_ARCH.deb in a Release build folder from what that
# folder has built: `cmake --install` into a staging root, stripped programs, the Debian copyright,
# changelog and maintainer script, and the library dependencies as dpkg-shlibdeps works them out.
# Only out-of-date installed targets are rebuilt; a finished Release build is packaged as it is.
# Usage: scripts/package.sh [BUILD_FOLDER]   (default build/release); prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"

[ -f "$build/CMakeCache.txt" ] || { echo "package: $build is not a CMake build folder" >&2; exit 1; }
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
  { echo "package: $build is not a Release build" >&2; exit 1; }
grep -q '^BROVANE_SANITIZE:STRING=$' "$build/CMakeCache.txt" ||
  { echo "package: $build is built with sanitizers" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target brovane-control brovane-virtual-grbl manual_pages >/dev/null

package=brovane-control
version="$("$build/brovane-control" --version | sed -n 's/^brovane-control //p')"
[ -n "$version" ] || { echo "package: the program did not tell its version" >&2; exit 1; }
release_date="$(sed -n 's/^set(BROVANE_RELEASE_DATE \(.*\))$/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
maintainer="${BROVANE_MAINTAINER:-Brovane Control maintainers <maintainers@users.noreply.c-seed-67a5fd59.example>}"
output="$build/${package}_${version}_${arch}.deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/root"
umask 022
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/"*

doc="$stage/usr/share/doc/$package"
mkdir -p "$doc"
install -m 644 assets/debian/copyright "$doc/copyright"
cat >"$work/changelog" <<CHANGELOG
$package ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(LC_ALL=C date -u -R -d "$release_date")
CHANGELOG
gzip -9 -n -c "$work/changelog" >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# dpkg-shlibdeps reads the package names from a source tree's debian/control.
mkdir -p "$work/source/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/source/debian/control"
depends="$(cd "$work/source" && dpkg-shlibdeps -O "-e$stage/usr/bin/brovane-control" "-e$stage/usr/bin/brovane-virtual-grbl" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
install -m 755 assets/debian/postinst "$stage/DEBIAN/postinst"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: electronics
Priority: optional
Description: G-code sender for GRBL CNC routers, mills and laser engravers
 Brovane Control drives small CNC machines that run GRBL 1.1 over a USB
 serial link: connecting, choosing a program, setting the work origin and
 probing, a 3D view of the toolpath, and streaming the job with live
 overrides.
 .
 The package lets the user at the seat open common USB-serial adapters
 (CH340, FTDI, CP210x, PL2303, Arduino) without the dialout group, opens
 G-code files from the file manager, and includes a virtual GRBL controller
 for trying the program without a machine.
CONTROL
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$stage" "$output" >/dev/null
echo "$output"
