#!/usr/bin/env bash
# Makes saver/sinecloud.ico from a frame the render tool draws: the middle of
# an attractor's picture, at the sizes Windows asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/native/tool/sinecloud-render}
frame=$(mktemp --suffix=.png)
trap 'rm -f "$frame"' EXIT
"$tool" --frames 180 --counter 0xFACE:31337 --png "$frame"
convert "$frame" -gravity center -crop 200x200+20+0 +repage \
  -define icon:auto-resize=256,48,32,16 saver/sinecloud.ico
echo "wrote saver/sinecloud.ico"
