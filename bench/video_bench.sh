#!/usr/bin/env bash
# 300 frames at --scale 4 (1280 x 960) as WebM and as MP4, in one run: the
# time of each and the WebM's as a multiple of the MP4's.
#   bench/video_bench.sh [SINECLOUD_RENDER]
set -u
cd "$(dirname "$0")/.." || exit 1
tool=${1:-build/native/tool/sinecloud-render}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {
  local start end
  start=$(date +%s%N)
  "$tool" --frames 300 --scale 4 --counter 7:3 --video "$1" > /dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(date -u +%Y-%m-%d)"
mp4=$(seconds "$work/clip.mp4")
webm=$(seconds "$work/clip.webm")
awk -v m="$mp4" -v w="$webm" 'BEGIN {
  printf "300 frames at --scale 4: MP4 %.2f s, WebM %.2f s: WebM takes %.2f times the MP4\n", m, w, w / m }'
