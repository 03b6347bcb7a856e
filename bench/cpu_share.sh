#!/usr/bin/env bash
# Share of a core that the X11 program and the X server take at 30 frames a
# second, drawing on the root window of private Xvfb screens of three
# sizes, beside XScreenSaver's strange measured the same way in the same
# run (from Debian's xscreensaver-data-extra, installed here for the
# benchmark only);
# then sinecloud's frame rate without a delay.
#   bench/cpu_share.sh [SINECLOUD] [SECONDS]
set -u
cd "$(dirname "$0")/.."
hack=$(realpath "${1:-build/native/x11/sinecloud}")
seconds=${2:-20}
strange=/usr/libexec/xscreensaver/strange
if [ ! -x "$strange" ]; then
  scripts/setup.sh core > /dev/null
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -q --no-install-recommends xscreensaver-data-extra > /dev/null; else sudo apt-get install -y -q --no-install-recommends xscreensaver-data-extra > /dev/null; fi
fi
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure SIZE NAME COMMAND...: one line of the table, on a fresh server.
measure() {
  local size=$1 name=$2
  shift 2
  tests/with-xvfb.sh -screen "${size}x24" bash -c '
    "$@" > /dev/null 2>&1 & pid=$!
    sleep 3
    c0=$(awk "{print \$14 + \$15}" /proc/$pid/stat); x0=$(awk "{print \$14 + \$15}" /proc/$XVFB_PID/stat)
    sleep '"$seconds"'
    c1=$(awk "{print \$14 + \$15}" /proc/$pid/stat); x1=$(awk "{print \$14 + \$15}" /proc/$XVFB_PID/stat)
    kill $pid; wait $pid 2> /dev/null
    awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v s='"$seconds"' -v hz='"$hz"' -v n="'"$name"'" -v size="'"$size"'" \
      "BEGIN { printf \"| %s | %s | %.1f%% | %.1f%% | %.1f%% |\n\", n, size, 100 * c / hz / s, 100 * x / hz / s, 100 * (c + x) / hz / s }"
  ' measure "$@"
}

echo "| program | screen | client | Xvfb | both |"
echo "|---|---|---|---|---|"
for size in 640x480 1920x1080 3840x2160; do
  measure "$size" sinecloud "$hack" -root -delay 33333
  measure "$size" strange "$strange" -root -delay 33333
done

# Frames a second and share of a core with no delay, in its own window.
tests/with-xvfb.sh bash -c '
  "$1" -delay 0 > /dev/null 2>&1 & pid=$!
  sleep 2
  window=$(xdotool search --name "^#" | head -n 1)
  xprop -spy -id "$window" WM_NAME > /tmp/cpu_share.$$ & spy=$!
  sleep 1
  t0=$(awk "{print \$14 + \$15}" /proc/$pid/stat); f0=$(wc -l < /tmp/cpu_share.$$)
  sleep 5
  t1=$(awk "{print \$14 + \$15}" /proc/$pid/stat); f1=$(wc -l < /tmp/cpu_share.$$)
  kill $spy $pid; wait $pid 2> /dev/null; rm -f /tmp/cpu_share.$$
  awk -v f=$((f1 - f0)) -v t=$((t1 - t0)) -v hz='"$hz"' \
    "BEGIN { printf \"-delay 0, 640 x 480: %.0f frames a second, %.0f%% of a core\n\", f / 5, 100 * t / hz / 5 }"
' delay0 "$hack"
