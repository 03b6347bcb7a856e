#!/usr/bin/env bash
# sinecloud.scr as Windows runs it, under Wine on the private Xvfb display
# that with-xvfb.sh started: full screen with each way of ending it, the
# preview inside a host window, the settings dialog and the password mode.
#   saver_e2e.sh CASE SAVER PREVIEW_HOST     (WINE_RUN names the Wine wrapper)
set -u
case=$1 saver=$2 host=$3
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -k 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }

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

# Prints the id of the first window whose name matches the pattern.
wait_for_window() {
  local pattern=$1 limit=$2 id
  for _ in $(seq $((limit * 10))); do
    id=$(xdotool search --name "$pattern" 2> /dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

short='^#[0-9]+ \[[0-9A-F]{8}\]$'
long='^#[0-9]+ \[[0-9A-F]{8}\] \(-?[0-9]+\.[0-9]{3} ~ -?[0-9]+\.[0-9]{3}\) [0-9]+$'

# The full-screen saver: window of the screen's size, a caption that takes
# both forms and changes every frame, and a picture over the whole screen.
check_full_screen() {
  local window
  window=$(wait_for_window '^(#|SCREENSAVER)' 30) || fail "no saver window appeared"
  read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  [ "$width x $height" = "$screen_w x $screen_h" ] || fail "window is $width x $height, screen $screen_w x $screen_h"
  echo "window $window covers the screen ($width x $height)"

  xprop -spy -id "$window" WM_NAME > "$work/names" 2> /dev/null &
  pids+=($!)
  for _ in $(seq 200); do
    names=$(sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p' "$work/names")
    if echo "$names" | grep -Eq "$short" && echo "$names" | grep -Eq "$long" &&
       [ "$(echo "$names" | sort -u | wc -l)" -ge 20 ]; then
      break
    fi
    sleep 0.1
  done
  echo "$names" | grep -Eq "$short" || fail "no caption of the form '#N [XXXXXXXX]': $(echo "$names" | head -3)"
  echo "$names" | grep -Eq "$long" || fail "no caption with bounds and age: $(echo "$names" | tail -3)"
  [ "$(echo "$names" | sort -u | wc -l)" -ge 20 ] || fail "the caption hardly changes"
  echo "captions: $(echo "$names" | grep -E "$short" | head -n 1) ... $(echo "$names" | grep -E "$long" | tail -n 1)"

  sleep 2
  import -window root "$work/screen.png" || fail "no screenshot"
  # Every quadrant of the screen shows part of the picture.
  for crop in "50%x50%+0+0" "50%x50%+$((screen_w / 2))+0" "50%x50%+0+$((screen_h / 2))" \
              "50%x50%+$((screen_w / 2))+$((screen_h / 2))"; do
    lit=$(convert "$work/screen.png" -crop "$crop" +repage -colorspace gray -threshold 6% \
          -format '%[fx:mean]' info:)
    awk -v lit="$lit" 'BEGIN { exit !(lit > 0.001) }' || fail "quadrant $crop is black (lit share $lit)"
  done
  echo "the picture fills the screen"
  echo "$window" > "$work/window"
}

case $case in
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
    dialog=$(wait_for_window '^sinecloud$' 30) || fail "the settings dialog did not appear"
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
