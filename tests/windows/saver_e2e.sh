#!/usr/bin/env bash
# sinecloud.scr as Windows runs it, under Wine on the private Xvfb display
# that with-xvfb.sh started: full screen with each way of ending it, the
# preview inside a host window, the settings dialog and the password mode.
#   saver_e2e.sh CASE SAVER PREVIEW_HOST FIXED_SAVER   (WINE_RUN names the Wine wrapper)
# FIXED_SAVER is the test build whose attractors are known.
set -u
case=$1 saver=$2 host=$3 fixed=$4
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -k 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"

# Starts the saver with these arguments in the background; its exit code
# goes to $work/exit.
start_saver() {
  ( "$WINE_RUN" "$saver" "$@" > "$work/saver.log" 2>&1; echo $? > "$work/exit" ) &
  pids+=($!)
}

# Waits up to $2 seconds for the saver to end and checks it ended with 0.
expect_exit_zero() {
  local what=$1 limit=$2
  for _ in $(seq $((limit * 10))); do
    [ -f "$work/exit" ] && break
    sleep 0.1
  done
  [ -f "$work/exit" ] || fail "$what: the saver did not end within $limit s"
  [ "$(cat "$work/exit")" = 0 ] || fail "$what: exit code $(cat "$work/exit")"
  echo "$what: ended with exit code 0"
}

# The full-screen saver: window of the screen's size, a caption that takes
# both forms and changes every frame, and the picture enlarged over the
# whole screen; with "lit", also something lit in it.
check_full_screen() {
  local lit=${1:-} window
  window=$(wait_for_name '^(#|SCREENSAVER)' 300) || fail "no saver window appeared"
  read -r width height < <(size_of "$window")
  read -r screen_w screen_h < <(size_of root)
  [ "$width x $height" = "$screen_w x $screen_h" ] || fail "window is $width x $height, screen $screen_w x $screen_h"
  echo "window $window covers the screen ($width x $height)"

  expect_captions "$window" 20

  sleep 2
  import -window root "$work/screen.png" || fail "no screenshot"
  expect_picture "$work/screen.png" "the screen" "$lit"
  echo "$window" > "$work/window"
}

case $case in
  fullscreen-lit)
    saver=$fixed
    start_saver /s
    check_full_screen lit
    xdotool key --window "$(cat "$work/window")" space
    expect_exit_zero "$case" 10
    ;;
  fullscreen-key|fullscreen-button|fullscreen-motion)
    # The pointer rests where it is; the library ends the saver only when it moves.
    xdotool mousemove 400 300
    start_saver /s
    check_full_screen
    window=$(cat "$work/window")
    sleep 0.5
    case $case in
      fullscreen-key) xdotool windowfocus --sync "$window" 2> /dev/null; xdotool key --window "$window" space ;;
      fullscreen-button) xdotool click 1 ;;
      fullscreen-motion) xdotool mousemove_relative 40 30 ;;
    esac
    expect_exit_zero "$case" 10
    ;;
  preview)
    "$WINE_RUN" "$host" "$(winepath -w "$saver" 2> /dev/null || echo "$saver")" 4 > "$work/host.log" 2>&1 &
    pids+=($!)
    wait "${pids[-1]}"
    status=$?
    tr -d '\r' < "$work/host.log" > "$work/host.txt"
    cat "$work/host.txt" | head -n 5
    grep -Eq '^started .* /p [0-9]+$' "$work/host.txt" || fail "the host did not start the saver"
    grep -Eq "^child WS_CHILD 152x112 caption #[0-9]+ \[" "$work/host.txt" || fail "no 152x112 child window with the caption"
    grep -Eq "^child WS_CHILD 152x112 caption .*\) [0-9]+$" "$work/host.txt" || fail "the preview caption never took the long form"
    grep -q '^saver ended, exit code 0$' "$work/host.txt" || fail "the saver did not end with 0 when its host window went: $(tail -n 1 "$work/host.txt")"
    [ "$status" -eq 0 ] || fail "host exit status $status"
    echo "preview: child window filled the host, and the saver ended with it"
    ;;
  preview-missing)
    start_saver /p 12345
    expect_exit_zero "/p 12345" 10
    ;;
  config|no-argument)
    if [ "$case" = config ]; then start_saver /c; else start_saver; fi
    dialog=$(wait_for_name '^sinecloud$' 300) || fail "the settings dialog did not appear"
    echo "dialog $dialog appeared"
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2> /dev/null
    xdotool key --window "$dialog" Return
    expect_exit_zero "dialog closed with Enter" 10
    ;;
  password)
    start_saver /a
    expect_exit_zero "/a" 20
    ;;
  *) fail "unknown case" ;;
esac
