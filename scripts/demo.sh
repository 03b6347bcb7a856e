#!/usr/bin/env bash
# The main job: install what is missing, build, and render a few hundred
# frames of a sinecloud attractor to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh core
cmake --preset native > /dev/null
cmake --build --preset native -j "$(nproc)"
mkdir -p out
build/native/tool/sinecloud-render --frames 300 --scale 2 --final --png out/sinecloud.png
echo "Rendered 300 frames: $(pwd)/out/sinecloud.png"
