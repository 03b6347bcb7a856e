#!/usr/bin/env bash
# The portable core (the software extended type, the copy of glibc's sine)
# built natively, against the x87 path, for the same frames in one run: the
# CPU time a frame of each, run alternately, the median of the rounds, and
# the portable core's frame as a multiple of the x87 path's. The portable
# core runs with its scalar kernels (what the page's fallback and a target
# without vectors run) and with SSE2's (four lanes, as SIMD128 and NEON).
# Its sine is glibc's form without FMA, so the x87 path runs with glibc's
# FMA forms turned off to draw the same frames (checked); its frame with
# them on (the four sines at once) is shown too.
#   bench/portable_core_bench.sh [X87_TOOL [PORTABLE_TOOL [FRAMES [ROUNDS]]]]
# PORTABLE_TOOL is a sinecloud-render built with -DSINECLOUD_PORTABLE_CORE=ON.
set -u
cd "$(dirname "$0")/.." || exit 1
x87=${1:-build/native/tool/sinecloud-render}
portable=${2:-build/portable/tool/sinecloud-render}
frames=${3:-1500}
rounds=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in "$x87" "$portable"; do
  [ -x "$tool" ] || { echo "no render tool at $tool" >&2; exit 2; }
done

# Milliseconds of CPU time a frame; the final line goes to $work/$2.
per_frame() {
  local tool=$1 name=$2 kernels=$3
  env ${tunables:+GLIBC_TUNABLES=$tunables} /usr/bin/time -f '%U %S' -o "$work/time" "$tool" --frames "$frames" --counter 0x12345678:1000003 --final \
    --kernels "$kernels" > "$work/$name.out" 2> /dev/null || { echo "failed: $tool --kernels $kernels" >&2; exit 1; }
  awk -v f="$frames" '{ printf "%.4f\n", ($1 + $2) * 1000 / f }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
: > "$work/x87" ; : > "$work/fma" ; : > "$work/scalar" ; : > "$work/sse2"
for ((round = 0; round < rounds; ++round)); do
  tunables= per_frame "$x87" fma auto >> "$work/fma"
  tunables=glibc.cpu.hwcaps=-FMA,-AVX2 per_frame "$x87" x87 auto >> "$work/x87"
  per_frame "$portable" scalar portable >> "$work/scalar"
  per_frame "$portable" sse2 sse2 >> "$work/sse2"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in scalar sse2; do
  cmp -s "$work/x87.out" "$work/$name.out" || { echo "the portable core ($name) drew other frames" >&2; exit 1; }
done
x=$(median < "$work/x87") m=$(median < "$work/fma") s=$(median < "$work/scalar") v=$(median < "$work/sse2")
awk -v x="$x" -v m="$m" -v s="$s" -v v="$v" -v f="$frames" -v r="$rounds" 'BEGIN {
  printf "%d frames, median of %d rounds, CPU time a frame:\n", f, r
  printf "  x87 path, glibc with FMA:         %.3f ms\n", m
  printf "  x87 path, the same frames:        %.3f ms\n", x
  printf "  portable core, portable kernels:  %.3f ms  (%.2f times the x87 path)\n", s, s / x
  printf "  portable core, SSE2 kernels:      %.3f ms  (%.2f times the x87 path)\n", v, v / x }'
