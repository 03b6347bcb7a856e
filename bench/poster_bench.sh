#!/usr/bin/env bash
# The time of the default 4K poster, and the orbit's iterations a second
# (two passes over the orbit: its bounds, then the points).
#   bench/poster_bench.sh [SINECLOUD_RENDER]
set -u
cd "$(dirname "$0")/.."
tool=${1:-build/native/tool/sinecloud-render}
out=$(mktemp --suffix=.png)
trap 'rm -f "$out"' EXIT
start=$(date +%s%N)
"$tool" --poster 3840x2160 --counter 0x360A05C5:0 --png "$out" || exit 1
end=$(date +%s%N)
awk -v ns=$((end - start)) 'BEGIN { s = ns / 1e9; printf "4K poster, 10,000,000 iterations: %.1f s, %.1f million iterations a second\n", s, 2 * 10 / s }'
