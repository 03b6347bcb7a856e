#!/usr/bin/env bash
# Builds the release configurations and writes every artifact into dist/:
# the Windows installer and zip, the two Debian packages, and the web page's
# zip. Installs what it needs first, as the other scripts do.
#   package.sh [--check] [--debian] [arm64]
#                          --check: also install the Debian packages with
#                          apt into a fresh Debian root and purge them
#                          (tests/package_install.sh; root, and the mirror)
#                          --debian: only the Debian packages, for a check
#                          of a release (the other artifacts are the same
#                          on every release)
#                          arm64: only the Debian packages, for arm64 (the
#                          cross build); --check installs them into an
#                          arm64 root, whose programs run under qemu
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
debian_only=false
arm64=false
for argument in "$@"; do
  case $argument in
    --check) check=true ;;
    --debian) debian_only=true ;;
    arm64) arm64=true debian_only=true ;;
    *) echo "usage: scripts/package.sh [--check] [--debian] [arm64]" >&2; exit 2 ;;
  esac
done

fail() { echo "package: $*" >&2; exit 1; }

# Only what packaging needs: the builds and the package tools, without the
# tests' Wine, sway, Chromium or npm; for arm64 the cross build and its
# libraries.
setup=package
$arm64 && setup=arm64
echo "package: installing what packaging needs (scripts/setup.sh $setup)"
scripts/setup.sh "$setup"
# What the packages are made with; setup.sh installs them, but a machine set
# up by hand may lack one, and then cpack writes a broken package or none.
for tool in file dpkg-shlibdeps dpkg-deb dpkg-buildflags gzip; do
  command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/setup.sh $setup"
done

jobs=$(nproc)
dist=$PWD/dist
mkdir -p "$dist"

# The release presets: builds of their own, without tests or benchmarks;
# the Linux one with the hardening Debian builds its programs with (flags
# that never change the arithmetic: no optimisation or floating-point flag
# among them), for the architecture it is built for.
linux=$PWD/build/release-linux windows=$PWD/build/release-windows web=$PWD/build/release-web
architecture=$(dpkg --print-architecture)
buildflags() { dpkg-buildflags --get "$1"; }
if $arm64; then
  linux=$PWD/build/release-arm64 architecture=arm64
  buildflags() { CC=aarch64-linux-gnu-gcc dpkg-architecture -a arm64 -c dpkg-buildflags --get "$1"; }
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
hardening=(-DCMAKE_CXX_FLAGS="$(buildflags CPPFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(buildflags LDFLAGS)")
presets=(release-linux release-windows release-web)
$debian_only && presets=("$(basename "$linux")")
for preset in "${presets[@]}"; do
  echo "== $preset build"
  flags=()
  [ "$PWD/build/$preset" = "$linux" ] && flags=("${hardening[@]}")
  cmake --preset "$preset" "${flags[@]}" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# The version the builds say they are, as make-artifacts.sh checks it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$linux/CMakeCache.txt")
[ -n "$version" ] || fail "$linux/CMakeCache.txt names no project version"

# The artifacts, each by its own maker; a new kind adds a line here and its
# file to the list checked below.
echo "== Debian packages"
rm -rf "$linux/deb"
cpack --config "$linux/CPackConfig.cmake" -G DEB -B "$linux/deb" > "$linux/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$linux/cpack.log")"
# Named for the release they are built on: sinecloud_1.0.0~deb12_amd64.deb.
debs=()
for package in sinecloud sinecloud-render; do
  deb=$(ls "$linux/deb/${package}_${version}"*"_$architecture.deb" 2> /dev/null | head -n 1)
  [ -n "$deb" ] || fail "cpack wrote no ${package}_${version}*.deb: $(tail -n 20 "$linux/cpack.log")"
  debs+=("$(basename "$deb")")
  # dpkg-shlibdeps missing or failing leaves Depends empty without an error.
  [ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "$(basename "$deb") has no dependencies (is dpkg-shlibdeps working?)"
  cp "$deb" "$dist/"
done
if $debian_only; then
  artifacts=("${debs[@]}")
else
  echo "== Windows installer and zip"
  maker=packaging/windows/make-artifacts.sh
  [ -x "$maker" ] || fail "$maker is missing: the Windows installer and zip cannot be made"
  "$maker" "$dist" "$version" "$windows"
  echo "== Web page zip"
  web/make-zip.sh "$dist" "$version" "$web" > /dev/null

  artifacts=("sinecloud-setup-$version.exe" "sinecloud-$version-win32.zip" "${debs[@]}" "sinecloud-web-$version.zip")
fi
for artifact in "${artifacts[@]}"; do
  [ -s "$dist/$artifact" ] || fail "dist/$artifact was not written"
done
if $check; then
  tests/package_install.sh "$dist/${debs[0]}" "$dist/${debs[1]}"
fi
echo "package: written into dist/:"
for artifact in "${artifacts[@]}"; do echo "  $artifact"; done
