#!/usr/bin/env bash
# The frame's time on WebAssembly against the native build's, in one run:
# the render tool natively and under node (300 frames of golden run A, the
# core alone), then the page in headless Chromium (web_frame_bench.js: the
# core and the canvas, against the 33.3 ms of 30 frames a second).
#   bench/web_frame_bench.sh [NATIVE_BUILD] [WEB_BUILD]
set -u
cd "$(dirname "$0")/.."
native=${1:-build/native} web=${2:-build/web}
run=(--frames 300 --counter 0x12345678:1000003 --final)
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null || exit 1
  end=$(date +%s%N)
  echo $(((end - start) / 300000))
}
# The native tool without FMA, the sine the web build copies.
native_ms=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 milliseconds "$native/tool/sinecloud-render" "${run[@]}" --kernels sse2)
node_ms=$(milliseconds node "$web/tool/sinecloud-render.js" "${run[@]}")
awk -v n="$native_ms" -v w="$node_ms" 'BEGIN {
  printf "render tool, a frame of run A: native %.2f ms, node %.2f ms (%.1f times the native)\n", n / 1000, w / 1000, w / n }'
NODE_PATH=.deps/puppeteer/node_modules node bench/web_frame_bench.js "$web/web/site" 300
