#!/usr/bin/env bash
# Posters against flam3-render (Debian's flam3-utils, installed by
# scripts/setup.sh bench), in one run, on every core this process may use:
# a 3840 x 2160 poster of 10^8 points and flam3-render's picture of the same
# size and number of points (its quality is points a pixel), and a
# 16384 x 16384 poster of 10^7 points, against an older sinecloud-render
# when one is given (say, one built from an earlier commit).
#   bench/poster_bench.sh [SINECLOUD_RENDER [OLDER_SINECLOUD_RENDER]]
set -u
cd "$(dirname "$0")/.." || exit 1
tool=${1:-build/native/tool/sinecloud-render}
older=${2:-}
command -v flam3-render > /dev/null || { echo "no flam3-render: run scripts/setup.sh bench"; exit 1; }
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds that a command takes, its output discarded.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 < "${input:-/dev/null}" || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

width=3840 height=2160 points=100000000
quality=$(awk -v n=$points -v w=$width -v h=$height 'BEGIN { printf "%.4f", n / (w * h) }')
# A flame of three plain variations, at flam3's defaults for its filter and
# density estimation.
cat > "$work/bench.flam3" <<FLAME
<flame name="bench" size="$width $height" center="0 0" scale="900" quality="$quality" supersample="1"
       background="0 0 0" brightness="4" gamma="4" palette="29">
 <xform weight="0.5" color="0" linear="0.6" sinusoidal="0.4" coefs="0.55 0.2 -0.3 0.62 0.12 0.2"/>
 <xform weight="0.3" color="0.5" spherical="1" coefs="0.6 -0.4 0.35 0.5 -0.2 0.1"/>
 <xform weight="0.2" color="1" swirl="1" coefs="-0.4 0.3 0.3 0.45 0.3 -0.25"/>
</flame>
FLAME

echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $cores cores, $(date -u +%Y-%m-%d)"
ours=$(seconds "$tool" --poster ${width}x$height --iterations $points --counter 0x360A05C5:0 --png "$work/ours.png")
theirs=$(input=$work/bench.flam3 seconds env nthreads="$cores" out="$work/flam3.png" verbose=0 flam3-render)
awk -v a="$ours" -v b="$theirs" -v c="$cores" 'BEGIN {
  printf "%dx%d poster of 10^8 points: sinecloud-render %.2f s, flam3-render (quality %s, nthreads %d) %.2f s: %.2f of its time\n",
    '"$width"', '"$height"', a, "'"$quality"'", c, b, a / b }'

big=$(seconds "$tool" --poster 16384x16384 --iterations 10000000 --counter 0x360A05C5:0 --png "$work/big.png")
if [ -n "$older" ]; then
  before=$(seconds "$older" --poster 16384x16384 --iterations 10000000 --counter 0x360A05C5:0 --png "$work/big.png")
  awk -v a="$big" -v b="$before" 'BEGIN {
    printf "16384x16384 poster of 10^7 points: %.2f s, the older tool %.2f s: %.2f of its time\n", a, b, a / b }'
else
  echo "16384x16384 poster of 10^7 points: $big s"
fi
