#!/usr/bin/env bash
# Share of a core that sinecloud-wayland takes at 30 frames a second on a
# 1920 x 1080 output of a private headless sway (and sway's own share,
# drawing with pixman), both with the compositor's scaling (wp_viewporter)
# and with the program's own; beside the X11 program's share on a 1920 x
# 1080 Xvfb root window, measured the same way in the same run, and the
# ratio of the two.
#   bench/wayland_cpu_share.sh [BUILD_DIR] [SECONDS]
set -u
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/native}")
seconds=${2:-20}
export seconds

# One reading: the processor time of the process $1 and of $2 over
# $seconds after a 3 s start (from schedstat, in nanoseconds), printed as
# "CLIENT_PERCENT SERVER_PERCENT".
read_share() {
  local pid=$1 server=$2 c0 s0 c1 s1
  sleep 3
  read -r c0 _ < "/proc/$pid/schedstat"; read -r s0 _ < "/proc/$server/schedstat"
  sleep "$seconds"
  read -r c1 _ < "/proc/$pid/schedstat"; read -r s1 _ < "/proc/$server/schedstat"
  awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t="$seconds" 'BEGIN { printf "%.2f %.2f\n", c / 1e7 / t, s / 1e7 / t }'
}
export -f read_share

x11() {
  tests/with-xvfb.sh -screen 1920x1080x24 bash -c '
    "$1" -root -delay 33333 > /dev/null 2>&1 & pid=$!
    read_share $pid $XVFB_PID
    kill $pid; wait $pid 2> /dev/null' x11 "$build/x11/sinecloud"
}

wayland() {
  printf '%s\n' 'xwayland disable' 'output HEADLESS-1 mode 1920x1080 pos 0 0' |
    tests/wayland/with-sway.sh bash -c '
      "$1" --background --delay 33333 "${@:2}" > /dev/null 2>&1 & pid=$!
      read_share $pid $SWAY_PID
      kill $pid; wait $pid 2> /dev/null' wayland "$build/wayland/sinecloud-wayland" "$@"
}

read -r x11_client x11_server < <(x11)
read -r scaled_client scaled_server < <(wayland --compositor-scaling)
read -r client_client client_server < <(wayland)
echo "| program, 1920 x 1080, 30 frames a second | client | server | client / X11 client |"
echo "|---|---|---|---|"
row() { awk -v n="$1" -v c="$2" -v s="$3" -v x="$x11_client" \
          'BEGIN { printf "| %s | %.1f%% | %.1f%% | %.2f |\n", n, c, s, (x > 0 ? c / x : 0) }'; }
row "sinecloud -root, Xvfb" "$x11_client" "$x11_server"
row "sinecloud-wayland --compositor-scaling, sway" "$scaled_client" "$scaled_server"
row "sinecloud-wayland (pixels repeated here), sway" "$client_client" "$client_server"
