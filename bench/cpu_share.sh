#!/usr/bin/env bash
# Share of a core that the X11 program takes in its own 640 x 480 window, at
# the default delay and with no delay at all, on a private Xvfb display.
#   bench/cpu_share.sh [SINECLOUD] [SECONDS]
set -u
cd "$(dirname "$0")/.."
hack=${1:-build/native/x11/sinecloud}
seconds=${2:-10}
measure() {
  local delay=$1 pid spy ticks0 ticks1 lines0 lines1 hz
  "$hack" -delay "$delay" & pid=$!
  sleep 2
  window=$(xdotool search --name '^#' | head -n 1)
  xprop -spy -id "$window" WM_NAME > /tmp/cpu_share.$$ & spy=$!
  hz=$(getconf CLK_TCK)
  sleep 1
  ticks0=$(awk '{print $14 + $15}' "/proc/$pid/stat"); lines0=$(wc -l < /tmp/cpu_share.$$)
  sleep "$seconds"
  ticks1=$(awk '{print $14 + $15}' "/proc/$pid/stat"); lines1=$(wc -l < /tmp/cpu_share.$$)
  kill "$spy" "$pid"; wait "$pid" 2> /dev/null
  rm -f /tmp/cpu_share.$$
  # Every frame renames the window, so the renames count the frames.
  awk -v d="$delay" -v t=$((ticks1 - ticks0)) -v f=$((lines1 - lines0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "| %s | %.0f | %.0f%% |\n", d, f / s, 100 * t / hz / s }'
}
echo "| -delay | frames per second | share of a core |"
echo "|---|---|---|"
measure 33333
measure 0
