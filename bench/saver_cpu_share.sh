#!/usr/bin/env bash
# Share of a core that the 32-bit saver takes full screen under Wine, on a
# private 1920 x 1080 Xvfb display, with its frames a second; the saver's
# own process, then Wine's server and the X server beside it.
#   bench/saver_cpu_share.sh [SAVER.scr] [SECONDS]
set -u
cd "$(dirname "$0")/.."
saver=$(realpath "${1:-build/windows/saver/sinecloud.scr}")
seconds=${2:-10}
if [ -z "${DISPLAY:-}" ] || [ -z "${XVFB_PID:-}" ]; then
  exec tests/with-xvfb.sh -screen 1920x1080x24 "$0" "$saver" "$seconds"
fi
export SINECLOUD_WINEPREFIX=$PWD/build/windows/wineprefix-bench
prefix=$SINECLOUD_WINEPREFIX
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
xdotool mousemove 10 10
cmake/wine-run.sh "$saver" /s > /dev/null 2>&1 &
for _ in $(seq 300); do
  window=$(xdotool search --name '^#' 2> /dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no saver window"; exit 1; }
sleep 2
pid=$(pgrep -n -f -- "$saver /s")
# The Wine server of this prefix, not of another run's.
server=""
for candidate in $(pgrep wineserver); do
  tr '\0' '\n' < "/proc/$candidate/environ" 2> /dev/null | grep -qx "WINEPREFIX=$prefix" && server=$candidate
done
[ -n "$pid" ] && [ -n "$server" ] || { echo "cannot find the saver's processes"; exit 1; }
hz=$(getconf CLK_TCK)
xprop -spy -id "$window" WM_NAME > /tmp/saver_share.$$ &
spy=$!
sleep 1
s0=$(ticks "$pid") w0=$(ticks "$server") x0=$(ticks "$XVFB_PID") f0=$(wc -l < /tmp/saver_share.$$)
sleep "$seconds"
s1=$(ticks "$pid") w1=$(ticks "$server") x1=$(ticks "$XVFB_PID") f1=$(wc -l < /tmp/saver_share.$$)
kill "$spy"
WINEPREFIX=$prefix wineserver -k 2> /dev/null
rm -f /tmp/saver_share.$$
# Every frame sets the caption, and Wine renames the X window each time.
awk -v f=$((f1 - f0)) -v s="$seconds" -v hz="$hz" -v a=$((s1 - s0)) -v b=$((w1 - w0)) -v c=$((x1 - x0)) \
  'BEGIN { printf "| %.0f | %.0f%% | %.0f%% | %.0f%% |\n", f / s, 100 * a / hz / s, 100 * b / hz / s, 100 * c / hz / s }'
