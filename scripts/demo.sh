#!/usr/bin/env bash
# The main job: install what is missing and build; then show sinecloud in a
# window when there is a display, or else render a few hundred frames of an
# attractor to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh core
cmake --preset native > /dev/null
cmake --build --preset native -j "$(nproc)"
if [ -n "${DISPLAY:-}" ]; then
  echo "Opening sinecloud in a window (q or Escape quits)"
  exec build/native/x11/sinecloud
fi
mkdir -p out
final=$(build/native/tool/sinecloud-render --frames 300 --scale 2 --final --png out/sinecloud.png)
echo "No display: rendered 300 frames to $(pwd)/out/sinecloud.png"
# The tool's line: frame number, caption (attractor, seed, bounds, age) and
# the picture's hash.
echo "Last frame, its caption and its picture's hash: $final"
