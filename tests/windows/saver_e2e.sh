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
      fullscreen-key)
        xdotool windowfocus --sync "$window" 2> /dev/null
        # The pacing must not hold input back: once the key is in, at most
        # 100 ms pass until the last frame. (The window itself lingers: Wine
        # waits two seconds for a window manager to withdraw it.)
        stdbuf -oL xprop -spy -id "$window" WM_NAME 2> /dev/null |
          while read -r _; do echo "${EPOCHREALTIME/./}"; done > "$work/frames" &
        pids+=($!)
        sleep 1
        key=${EPOCHREALTIME/./}
        xdotool key --window "$window" space
        sleep 1
        last=$(tail -n 1 "$work/frames")
        [ "$(wc -l < "$work/frames")" -gt 10 ] || fail "no frames seen before the key"
        after=$(( (last - key) / 1000 ))
        echo "the last frame came $after ms after the key"
        [ "$after" -le 100 ] || fail "frames went on $after ms after the key, not at most 100 ms" ;;
      fullscreen-button) xdotool click 1 ;;
      fullscreen-motion) xdotool mousemove_relative 40 30 ;;
    esac
    expect_exit_zero "$case" 10
    ;;
  fullscreen-jitter)
    # A desk's jitter leaves the saver running: 2 pixels, and 8 (Wine
    # itself passes on no movement of under about 6 pixels from where the
    # pointer rests); a real movement, 30 pixels from where the pointer
    # started, still ends it.
    xdotool mousemove 400 300
    start_saver /s
    check_full_screen
    sleep 0.5
    for position in "402 300" "401 302" "408 300" "392 308" "400 292"; do
      # shellcheck disable=SC2086
      xdotool mousemove $position
      sleep 0.7
      [ -f "$work/exit" ] && fail "a movement to $position, from 400 300, ended the saver"
    done
    echo "movements of 2 and 8 pixels: still running"
    xdotool mousemove 430 300
    expect_exit_zero "$case, 30 pixels" 10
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
  fullscreen-rate)
    # 30 frames a second within 10%: one WM_NAME change a frame, counted
    # over 10 s once the saver runs.
    start_saver /s
    window=$(wait_for_name '^(#|SCREENSAVER)' 300) || fail "no saver window appeared"
    sleep 1
    frames=$(timeout 10 xprop -spy -id "$window" WM_NAME 2> /dev/null | wc -l)
    frames=$((frames - 1))  # the first line is the name as it stood
    echo "full screen: $frames frames in 10 s"
    [ "$frames" -ge 270 ] && [ "$frames" -le 330 ] || fail "$frames frames in 10 s, not 300 within 10%"
    ;;
  preview-rate)
    "$WINE_RUN" "$host" "$(winepath -w "$saver" 2> /dev/null || echo "$saver")" 10 rate > "$work/host.log" 2>&1
    tr -d '\r' < "$work/host.log" > "$work/host.txt"
    grep -E '^(preview rate|saver)' "$work/host.txt"
    read -r rate span < <(sed -n 's/^preview rate \([0-9.]*\) frames a second over \([0-9.]*\) s$/\1 \2/p' "$work/host.txt")
    [ -n "$rate" ] || fail "no rate measured: $(cat "$work/host.txt")"
    awk -v span="$span" 'BEGIN { exit !(span >= 10) }' || fail "the rate was measured over only $span s"
    awk -v rate="$rate" 'BEGIN { exit !(rate >= 27 && rate <= 33) }' || fail "the preview runs at $rate frames a second"
    grep -q '^saver ended, exit code 0$' "$work/host.txt" || fail "the saver did not end with 0 when its host window went"
    ;;
  two-monitors)
    # Two monitors of different sizes: Xephyr with Xinerama, on the Xvfb
    # display, which Wine sees as two monitors.
    fifo=$work/xephyr.fifo
    mkfifo "$fifo"
    Xephyr -displayfd 3 +xinerama -extension RANDR -screen 640x480 -screen 800x600 -nolisten tcp -noreset \
      3> "$fifo" > "$work/xephyr.log" 2>&1 &
    pids+=($!)
    read -r -t 20 number < "$fifo" || fail "Xephyr did not start: $(cat "$work/xephyr.log")"
    export DISPLAY=:$number
    xdpyinfo -ext XINERAMA 2> /dev/null | grep -q 'head #1: 800x600 @ 640,0' || fail "Xephyr shows no second monitor"
    saver=$fixed
    start_saver /s
    window=$(wait_for_name '^#' 300) || fail "no saver window appeared"
    sleep 3
    import -window root "$work/screens.png" || fail "no screenshot"
    # Each monitor's part, brought to 320 x 240, is the same whole picture
    # (up to the frame the copies of one screenshot may straddle); one
    # picture stretched across both would differ from monitor to monitor.
    convert "$work/screens.png" -crop 640x480+0+0 +repage -scale 320x240! "$work/first.png"
    convert "$work/screens.png" -crop 800x600+640+0 +repage -scale 320x240! "$work/second.png"
    expect_picture "$work/first.png" "the first monitor" lit
    difference=$(compare -metric RMSE "$work/first.png" "$work/second.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    echo "the two monitors' pictures differ by an RMSE of $difference"
    awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }' || fail "the monitors show different pictures (RMSE $difference)"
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
