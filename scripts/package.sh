#!/usr/bin/env bash
# Builds the release configurations and writes every artifact into dist/:
# the Windows installer and zip, the two Debian packages, and the web page's
# zip. Installs what it needs first, as the other scripts do.
#   package.sh [--check]   --check: also install the Debian packages with
#                          apt into a fresh Debian root and purge them
#                          (tests/package_install.sh; root, and the mirror)
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case ${1:-} in
  '') ;;
  --check) check=true ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

fail() { echo "package: $*" >&2; exit 1; }

# Only what packaging needs: the builds and the package tools, without the
# tests' Wine, sway, Chromium or npm.
echo "package: installing what packaging needs (scripts/setup.sh package)"
scripts/setup.sh package
# What the packages are made with; setup.sh installs them, but a machine set
# up by hand may lack one, and then cpack writes a broken package or none.
for tool in file dpkg-shlibdeps dpkg-deb dpkg-buildflags gzip; do
  command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/setup.sh package"
done

version=$(sed -n 's/^project(sinecloud VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
jobs=$(nproc)
dist=$PWD/dist
mkdir -p "$dist"

# Release builds of their own, without tests or benchmarks, and with the
# hardening Debian builds its programs with (flags that never change the
# arithmetic: no optimisation or floating-point flag among them).
linux=$PWD/build/release-linux windows=$PWD/build/release-windows web=$PWD/build/release-web
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
hardening=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS)"
           -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
echo "== Linux release build"
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSINECLOUD_BENCH=OFF "${hardening[@]}" > /dev/null
cmake --build "$linux" -j "$jobs"
echo "== Windows release build"
cmake -S . -B "$windows" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSINECLOUD_BENCH=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-i686-w64-mingw32.cmake" > /dev/null
cmake --build "$windows" -j "$jobs"
echo "== WebAssembly release build"
# emcc finds Debian's acorn through NODE_PATH.
NODE_PATH=/usr/share/nodejs cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DSINECLOUD_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake > /dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$web" -j "$jobs"

# The artifacts, each by its own maker; a new kind adds a line here and its
# file to the list checked below.
echo "== Debian packages"
rm -rf "$linux/deb"
cpack --config "$linux/CPackConfig.cmake" -G DEB -B "$linux/deb" > "$linux/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$linux/cpack.log")"
# Named for the release they are built on: sinecloud_1.0.0~deb12_amd64.deb.
debs=()
for package in sinecloud sinecloud-render; do
  deb=$(ls "$linux/deb/${package}_${version}"*"_$(dpkg --print-architecture).deb" 2> /dev/null | head -n 1)
  [ -n "$deb" ] || fail "cpack wrote no ${package}_${version}*.deb: $(tail -n 20 "$linux/cpack.log")"
  debs+=("$(basename "$deb")")
  # dpkg-shlibdeps missing or failing leaves Depends empty without an error.
  [ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "$(basename "$deb") has no dependencies (is dpkg-shlibdeps working?)"
  cp "$deb" "$dist/"
done
echo "== Windows installer and zip"
maker=packaging/windows/make-artifacts.sh
[ -x "$maker" ] || fail "$maker is missing: the Windows installer and zip cannot be made"
"$maker" "$dist" "$version" "$windows"
echo "== Web page zip"
web/make-zip.sh "$dist" "$version" "$web" > /dev/null

artifacts=("sinecloud-setup-$version.exe" "sinecloud-$version-win32.zip" "${debs[@]}" "sinecloud-web-$version.zip")
for artifact in "${artifacts[@]}"; do
  [ -s "$dist/$artifact" ] || fail "dist/$artifact was not written"
done
if $check; then
  tests/package_install.sh "$dist/${debs[0]}" "$dist/${debs[1]}"
fi
echo "package: written into dist/:"
for artifact in "${artifacts[@]}"; do echo "  $artifact"; done
