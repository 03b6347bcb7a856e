#!/usr/bin/env bash
# The render tool's start-up against a trivial program's, in one run: the
# median wall time of RUNS starts of each, interleaved, for --help and for
# --frames 1 --final (one frame, its caption and hash), beside /bin/true;
# and an older build of the tool the same way, where one is given.
#   bench/startup_bench.sh [SINECLOUD_RENDER [OLDER_SINECLOUD_RENDER]] [RUNS]
set -u
cd "$(dirname "$0")/.." || exit 1
tool=${1:-build/native/tool/sinecloud-render} older=${2:-} runs=${3:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# once FILE COMMAND...: appends the microseconds one run takes.
once() {
  local file=$1 start end
  shift
  start=$(date +%s%N)
  "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >> "$work/$file"
}
median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in $(seq "$runs"); do
  once true /bin/true
  once help "$tool" --help
  once frame "$tool" --frames 1 --final
  if [ -n "$older" ]; then
    once older-help "$older" --help
    once older-frame "$older" --frames 1 --final
  fi
done
echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) at the end"
echo "median of $runs starts, /bin/true $(awk -v t="$(median true)" 'BEGIN { printf "%.2f", t / 1000 }') ms:"
row() {
  awk -v t="$(median true)" -v h="$(median "$2help")" -v f="$(median "$2frame")" -v name="$1" 'BEGIN {
    printf "  %s: --help %.2f ms (%.1f times /bin/true), --frames 1 --final %.2f ms (%.1f times)\n",
           name, h / 1000, h / t, f / 1000, f / t }'
}
row "$tool" ""
[ -z "$older" ] || row "$older" older-
