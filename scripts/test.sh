#!/usr/bin/env bash
# Install what is missing, build, and run every test: the native build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, an
# unoptimised build (which shows that no AVX2 code can stand in for shared
# code at any optimisation level), the 32-bit Windows build under Wine, and
# the WebAssembly build under node and in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh all
jobs=$(nproc)
for preset in native sanitize debug windows web; do
  echo "== $preset build"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
