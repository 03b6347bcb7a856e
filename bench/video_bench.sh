#!/usr/bin/env bash
# 300 frames at --scale 4 (1280 x 960) as WebM and as MP4, in one run, at
# the machine's load and again with busy loops added: the time of each and
# the WebM's as a multiple of the MP4's; then the WebM's structural
# similarity (SSIM) to the MP4, and both sizes.
#   bench/video_bench.sh [SINECLOUD_RENDER] [ADDED_LOADS]
set -u
cd "$(dirname "$0")/.." || exit 1
tool=${1:-build/native/tool/sinecloud-render}
loads=${2:-0 3 6}
work=$(mktemp -d)
busy=()
stop_busy() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2> /dev/null; wait "${busy[@]}" 2> /dev/null; busy=(); }
trap 'stop_busy; rm -rf "$work"' EXIT

seconds() {
  local start end
  start=$(date +%s%N)
  "$tool" --frames 300 --scale 4 --counter 7:3 --video "$1" > /dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(date -u +%Y-%m-%d)"
echo "| busy loops added | load at the start | MP4 | WebM | WebM / MP4 |"
echo "|---|---|---|---|---|"
for added in $loads; do
  for _ in $(seq "$added"); do
    (while :; do :; done) &
    busy+=($!)
  done
  load=$(cut -d' ' -f1 /proc/loadavg)
  mp4=$(seconds "$work/clip.mp4")
  webm=$(seconds "$work/clip.webm")
  stop_busy
  awk -v a="$added" -v l="$load" -v m="$mp4" -v w="$webm" 'BEGIN { printf "| %d | %s | %.2f s | %.2f s | %.2f |\n", a, l, m, w, w / m }'
done
ssim=$(ffmpeg -nostats -i "$work/clip.webm" -i "$work/clip.mp4" -lavfi ssim -f null - 2>&1 | grep -o 'All:[0-9.]*' | cut -d: -f2)
echo "WebM against the MP4: SSIM $ssim; sizes: WebM $(stat -c %s "$work/clip.webm") bytes, MP4 $(stat -c %s "$work/clip.mp4") bytes"
