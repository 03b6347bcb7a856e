#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and nothing
# that is already there. Safe to run again; uses sudo when not root.
#   setup.sh [core|package|all|bench|arm64]
#   setup.sh tests PRESET...
#     core     the native build
#     package  what scripts/package.sh needs: the native build, the Windows
#              cross build with NSIS, the WebAssembly build, the Debian
#              package tools; no Wine, sway, Chromium or npm
#     all      also what every preset's tests need: Wine, Xvfb and
#              XScreenSaver, sway, Chromium and npm (the default)
#     tests    what the tests of the presets named need (scripts/test.sh):
#              Wine only for windows, Chromium and npm only for web
#     bench    the native build and the peers the benchmarks measure against
#     arm64    the native build and the arm64 cross build with its tests under
#              qemu: the cross compiler and Debian's arm64 libraries
#              (multiarch, so that qemu -L / finds them), and the arm64
#              packages' tools and checks
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

core=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libpng-dev libx11-dev libxext-dev libx11-xcb-dev
      libxcb-shm0-dev libxrender-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
      libwayland-dev wayland-protocols libpam0g-dev libxkbcommon-dev)
# The artifacts: the Windows cross build (bzip2 unpacks Debian's mingw-w64
# source) with its installer and zip, the WebAssembly build, and the Debian
# packages (cpack needs file and dpkg-dev; debootstrap makes the root that
# package.sh --check installs them into).
package=(g++-mingw-w64-i686 mingw-w64-i686-dev bzip2 nsis zip emscripten nodejs dpkg-dev file debootstrap)
# The tests: the Windows build under Wine (two monitors on Xorg's dummy
# driver, whose outputs xrandr sets), the X11 program on Xvfb with the
# real XScreenSaver daemon, the Wayland program on a headless sway, phoc
# and labwc (and on weston, which has no layer-shell; gdb's gcore takes the
# locker's core image), the packages' checks, and the WebAssembly build in
# headless Chromium.
tests=(xvfb xdotool x11-utils imagemagick xscreensaver
       lintian man-db ffmpeg sway phoc wlr-randr grim wtype swayidle weston gdb)
windows_tests=(wine wine32:i386 wine64 libxrandr2:i386 xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
web_tests=(chromium)
# The Wayland program on KWin, with its fake input protocol's file and
# libdbus for the tests' tools. Its cases know KWin 5.27 (Debian 12) and
# skip on another, for which KWin's 140 packages (180 MB) would be spent
# for nothing.
if [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = bookworm ]; then
  tests+=(kwin-wayland plasma-wayland-protocols libdbus-1-dev)
else
  # labwc came with Debian 13; on Debian 12 its cases skip.
  tests+=(labwc)
fi
# The NEON kernels, cross-compiled for ARM64 and tested under qemu's user mode.
arm=(g++-aarch64-linux-gnu qemu-user)
# The benchmarks' peers: flam3-render for bench/poster_bench.sh.
bench=(flam3-utils)
# The arm64 build: the run-time libraries qemu runs the programs with, and
# the -dev libraries of every front end, for arm64; its packages' tools and
# checks, whose arm64 root runs its programs through the static qemu.
arm64=(g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 libpng-dev:arm64 libavformat-dev:arm64
       libavcodec-dev:arm64 libswscale-dev:arm64 libavutil-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
       libx11-xcb-dev:arm64 libxcb-shm0-dev:arm64 libxrender-dev:arm64 libwayland-dev:arm64 libxkbcommon-dev:arm64
       libpam0g-dev:arm64 dpkg-dev file debootstrap lintian man-db qemu-user-static)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# NAME is the machine's own architecture's package (or one for all),
# NAME:ARCH that architecture's: with both installed, dpkg-query lists both.
installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" = "$1" ] && arch=$(dpkg --print-architecture)
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2> /dev/null | grep -qE "^install ok installed ($arch|all)\$"
}

updated=false
apt_update() {
  $updated || as_root apt-get update -q
  updated=true
}

install_missing() {
  local missing=() package
  for package in "$@"; do installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  apt_update
  # Waits for another apt or dpkg to finish rather than failing on its lock.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends \
    "${missing[@]}"
}

# Source packages need a deb-src entry; it is derived from the machine's own
# binary entry for its release, so it uses the same mirror.
ensure_deb_src() {
  local suite uri signed=""
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if grep -rqsE "^(deb-src\s|Types:.*deb-src)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  # A deb822 stanza: its URI and keyring, which the new entry must repeat.
  read -r uri signed < <(awk -v suite="$suite" '
      /^$/ { if (found) exit; types = uris = keys = "" }
      /^Types:/ { types = $0 } /^URIs:/ { uris = $2 } /^Signed-By:/ { keys = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) found = 1 }
      END { if (found && types ~ /deb/) print uris, keys }
    ' /etc/apt/sources.list.d/*.sources 2> /dev/null) || true
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "setup: no apt entry for $suite to derive a deb-src entry from"; exit 1; }
  echo "setup: adding a deb-src entry for $suite"
  {
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite"
    if [ -n "$signed" ]; then printf 'Signed-By: %s\n' "$signed"; fi
  } | as_root tee /etc/apt/sources.list.d/sinecloud-deb-src.sources > /dev/null
  updated=false
}

# Unpacks the upstream tarball of a Debian source package into a scratch
# folder and prints that folder; the caller takes what it needs. The caller
# has made sure of the deb-src entry (this runs in a subshell).
fetch_debian_source() {
  local package=$1 scratch tarball uri name hash
  scratch=$(mktemp -d)
  if ! (cd "$scratch" && apt-get source --download-only -q "$package" > "$scratch/apt.log" 2>&1); then
    # Some mirrors lack a source package's .dsc but serve its tarballs: the
    # upstream one, from the same mirror, checked against the sha256 in the
    # release's (signed) Sources index, as apt-get source checks it.
    read -r uri name _ hash < <(apt-get source --print-uris -q "$package" 2> /dev/null |
      grep -E "^'[^']*/${package}_[^_/']*\.orig\.tar\.[a-z0-9]+' " | head -n 1)
    uri=${uri//\'/}
    if [ -z "$uri" ] || [[ $hash != SHA256:* ]]; then
      echo "setup: apt-get source $package failed: $(tail -n 3 "$scratch/apt.log")" >&2; rm -rf "$scratch"; exit 1
    fi
    echo "setup: apt-get source $package failed ($(grep -m 1 -E '^(E|Err):' "$scratch/apt.log")); fetching $name" \
      "from the mirror, checked against the Sources index" >&2
    /usr/lib/apt/apt-helper download-file "$uri" "$scratch/$name" "$hash" > "$scratch/apt.log" 2>&1 ||
      { echo "setup: $uri: $(tail -n 3 "$scratch/apt.log")" >&2; rm -rf "$scratch"; exit 1; }
  fi
  tarball=$(find "$scratch" -maxdepth 1 -name "${package}_*.orig.tar.*" ! -name '*.asc' | head -n 1)
  tar -xf "$tarball" -C "$scratch"
  echo "$scratch"
}

# Sources fetched for the Windows build live in .deps/ (ignored by git), so
# that removing a build folder keeps them.
#
# Debian's libscrnsave.a is an empty archive in bookworm and trixie; the
# saver then builds the library from Debian's own mingw-w64 source package.
fetch_scrnsave_source() {
  local archive=/usr/i686-w64-mingw32/lib/libscrnsave.a target=.deps/scrnsave.c scratch
  if i686-w64-mingw32-nm "$archive" 2> /dev/null | grep -q ' T _WinMain@16'; then return 0; fi
  [ -s "$target" ] && return 0
  ensure_deb_src
  apt_update
  scratch=$(fetch_debian_source mingw-w64)
  mkdir -p .deps
  cp "$scratch"/*/mingw-w64-crt/libsrc/scrnsave.c "$target"
  rm -rf "$scratch"
  echo "setup: fetched $target from Debian's mingw-w64 source package"
}

# Google Benchmark for the Windows build's benchmark, from Debian's source.
fetch_benchmark_source() {
  local target=.deps/benchmark scratch
  [ -f "$target/CMakeLists.txt" ] && return 0
  ensure_deb_src
  apt_update
  scratch=$(fetch_debian_source benchmark)
  mkdir -p .deps
  rm -rf "$target"
  mv "$scratch"/benchmark-* "$target"
  rm -rf "$scratch"
  echo "setup: fetched $target from Debian's benchmark source package"
}

# puppeteer-core, which drives Chromium in the page's test, from npm into
# .deps/ (ignored by git). A nodejs from elsewhere may bring its own npm,
# which Debian's npm package conflicts with.
fetch_puppeteer() {
  local target=.deps/puppeteer
  [ -f "$target/node_modules/puppeteer-core/package.json" ] && return 0
  command -v npm > /dev/null || install_missing npm
  echo "setup: installing puppeteer-core into $target"
  npm install --prefix "$target" --no-save --no-package-lock --no-audit --no-fund --loglevel=error \
    puppeteer-core@24 > /dev/null
}

add_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx "$1"; then
    echo "setup: adding the $1 architecture for $2"
    as_root dpkg --add-architecture "$1"
    updated=false
  fi
}

case $what in
  core) install_missing "${core[@]}" ;;
  package)
    install_missing "${core[@]}" "${package[@]}"
    fetch_scrnsave_source ;;
  all)
    add_architecture i386 "32-bit Wine"
    install_missing "${core[@]}" "${package[@]}" "${tests[@]}" "${windows_tests[@]}" "${web_tests[@]}" "${arm[@]}"
    fetch_scrnsave_source
    fetch_benchmark_source
    fetch_puppeteer ;;
  tests)
    # The package tools too: the native tests make and install the packages.
    wanted=("${core[@]}" "${package[@]}" "${tests[@]}")
    windows=false web=false
    for preset in "${@:2}"; do
      case $preset in
        native | sanitize | debug) ;;
        windows) windows=true; wanted+=("${windows_tests[@]}") ;;
        web) web=true; wanted+=("${web_tests[@]}") ;;
        *) echo "setup: no preset $preset" >&2; exit 2 ;;
      esac
    done
    if $windows; then add_architecture i386 "32-bit Wine"; fi
    install_missing "${wanted[@]}"
    if $windows; then fetch_scrnsave_source; fetch_benchmark_source; fi
    if $web; then fetch_puppeteer; fi ;;
  bench) install_missing "${core[@]}" "${bench[@]}" ;;
  arm64)
    add_architecture arm64 "the arm64 build's libraries"
    install_missing "${core[@]}" "${arm64[@]}" ;;
  *) echo "usage: scripts/setup.sh [core|package|all|bench|arm64] | tests PRESET..." >&2; exit 2 ;;
esac
echo "setup: ready ($what)"
