#!/usr/bin/env bash
# sinecloud for X11 as people run it, on the private Xvfb display that
# with-xvfb.sh started: in its own window, in a given window, on
# $XSCREENSAVER_WINDOW, started by the real XScreenSaver daemon, and with
# bad input.
#   hack_e2e.sh CASE SINECLOUD MAKE_WINDOW
set -u
case=$1 hack=$2 make_window=$3
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }

# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"

# The screenshots check a picture lit somewhere, so every run draws the
# same attractors: the counter sequence of the golden run A.
counter=0x12345678:1000003

hack_pid() { cat "$work/pid"; }

# Starts sinecloud in the background; its exit code goes to $work/exit.
start_hack() {
  rm -f "$work/exit"
  rm -f "$work/pid"
  (
    "$hack" "$@" > "$work/hack.log" 2>&1 &
    echo $! > "$work/pid"
    wait $!
    echo $? > "$work/exit"
  ) &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.02; done
  pids+=("$(cat "$work/pid")")
}

expect_exit_zero() {
  local what=$1 tenths=$2
  for _ in $(seq "$tenths"); do [ -f "$work/exit" ] && break; sleep 0.1; done
  [ -f "$work/exit" ] || fail "$what: still running after $((tenths / 10)).$((tenths % 10)) s"
  [ "$(cat "$work/exit")" = 0 ] || fail "$what: exit code $(cat "$work/exit"): $(cat "$work/hack.log")"
  echo "$what: ended with exit code 0"
}

expect_running() {
  sleep "$2"
  [ -f "$work/exit" ] && fail "$1: the program ended (exit code $(cat "$work/exit"))"
  echo "$1: still running"
}

# The window shows the whole picture, enlarged, and lit.
expect_filled() {
  local window=$1 what=$2
  import -window "$window" "$work/shot.png" 2> /dev/null || fail "$what: no screenshot"
  expect_picture "$work/shot.png" "$what" lit
}

make_test_window() {
  "$make_window" "$1" "$2" > "$work/made" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/made" ] && break; sleep 0.05; done
  cat "$work/made"
}

case $case in
  own-window)
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    read -r width height < <(size_of "$window")
    [ "$width x $height" = "640 x 480" ] || fail "the window is $width x $height, not 640 x 480"
    expect_captions "$window" 10
    sleep 1
    expect_filled "$window" "at start"
    xdotool windowsize "$window" 300 500
    sleep 1.5
    read -r width height < <(size_of "$window")
    [ "$width x $height" = "300 x 500" ] || fail "resize to 300 x 500 gave $width x $height"
    expect_filled "$window" "after a resize"
    xdotool windowfocus --sync "$window" 2> /dev/null
    xdotool key q
    expect_exit_zero "q" 30
    ;;
  window-id)
    target=$(make_test_window 500 300)
    [ -n "$target" ] || fail "the helper made no window"
    start_hack -window-id "$target" -counter "$counter"
    sleep 3
    expect_filled "$target" "-window-id $target"
    xdotool windowfocus --sync "$target" 2> /dev/null
    xdotool key q Escape space
    expect_running "after key presses" 1
    kill -TERM "$(hack_pid)"
    expect_exit_zero "SIGTERM" 10
    ;;
  root)
    target=$(make_test_window 400 300)
    [ -n "$target" ] || fail "the helper made no window"
    XSCREENSAVER_WINDOW=$target start_hack -root -counter "$counter"
    sleep 3
    expect_filled "$target" "\$XSCREENSAVER_WINDOW=$target"
    # Only the named window is drawn on: the root around it stays black.
    lit=$(import -window root "$work/root.png" && convert "$work/root.png" -crop 200x100+500+450 +repage \
          -colorspace gray -threshold 6% -format '%[fx:mean]' info:)
    [ "$lit" = 0 ] || fail "the root window outside the named window was drawn on"
    kill -TERM "$(hack_pid)"
    expect_exit_zero "SIGTERM" 10
    ;;
  bad-input)
    # environment | arguments | exit code | message
    while IFS='|' read -r environment args code message; do
      [ -z "$code" ] && continue
      # shellcheck disable=SC2086
      env $environment "$hack" $args > "$work/out" 2> "$work/err"
      got=$?
      [ "$got" = "$code" ] || fail "'$environment $args': exit $got, expected $code"
      [ "$(wc -l < "$work/err")" = 1 ] || fail "'$environment $args': expected one line, got: $(cat "$work/err")"
      grep -qF -- "$message" "$work/err" || fail "'$environment $args': message '$(cat "$work/err")' lacks '$message'"
      echo "ok: $environment $args -> $code: $(cat "$work/err")"
    done <<'TABLE'
-u DISPLAY||1|DISPLAY is not set
DISPLAY=:9999||1|cannot open display ':9999'
|-window-id 0x1fffff0|1|window 0x1fffff0 does not exist
|-window-id 12345|1|does not exist
XSCREENSAVER_WINDOW=junk|-root|1|XSCREENSAVER_WINDOW: 'junk'
XSCREENSAVER_WINDOW=0x1fffff0|-root|1|does not exist
|-delay abc|2|-delay: 'abc'
|-delay|2|-delay: missing value
|-window-id xyz|2|-window-id: 'xyz'
|-bogus|2|-bogus: unknown option
SINECLOUD_KERNELS=bogus||2|SINECLOUD_KERNELS=bogus: not sse2, avx2 or auto
SINECLOUD_KERNELS=SSE2|-root|2|SINECLOUD_KERNELS=SSE2
TABLE
    ;;
  daemon)
    command -v xscreensaver > /dev/null || fail "xscreensaver is not installed"
    # The daemon refuses to run as root: it runs as an unprivileged user.
    if [ "$(id -u)" -eq 0 ]; then
      user=sinecloud-xss
      id "$user" > /dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user" ||
        { echo "cannot create an unprivileged user: skipped"; exit 77; }
      home=$(getent passwd "$user" | cut -d: -f6)
      as_user() { runuser -u "$user" -- env HOME="$home" DISPLAY="$DISPLAY" "$@"; }
    else
      user=$(id -un)
      home=$work/home
      mkdir -p "$home"
      as_user() { env HOME="$home" DISPLAY="$DISPLAY" "$@"; }
    fi
    # A copy the user can run wherever the build tree lives.
    cp "$hack" "$work/sinecloud"
    chmod 755 "$work/sinecloud"
    cat > "$work/xscreensaver" <<SETTINGS
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	$work/sinecloud -root -counter $counter \\n
SETTINGS
    install -m 644 -o "$user" "$work/xscreensaver" "$home/.xscreensaver" 2> /dev/null ||
      cp "$work/xscreensaver" "$home/.xscreensaver"
    as_user xscreensaver -no-splash -verbose > "$work/daemon.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do as_user xscreensaver-command -version > /dev/null 2>&1 && break; sleep 0.1; done
    as_user xscreensaver-command -activate > /dev/null 2>&1 || fail "xscreensaver-command -activate failed: $(cat "$work/daemon.log")"
    pid=""
    for _ in $(seq 150); do
      pid=$(pgrep -u "$user" -n -f "^$work/sinecloud ") && break
      sleep 0.1
    done
    [ -n "$pid" ] || fail "the daemon did not start sinecloud: $(tail -n 30 "$work/daemon.log")"
    named=$(tr '\0' '\n' < "/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    [ -n "$named" ] || fail "sinecloud runs without \$XSCREENSAVER_WINDOW"
    echo "the daemon started sinecloud (pid $pid) on its window $named"
    sleep 3
    expect_filled root "the blanked screen"
    as_user xscreensaver-command -deactivate > /dev/null 2>&1
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2> /dev/null; then
      as_user xscreensaver-command -exit > /dev/null 2>&1
      sleep 2
      kill -0 "$pid" 2> /dev/null && fail "sinecloud still runs after -deactivate and -exit"
      echo "xscreensaver-command -exit ended sinecloud"
    else
      echo "xscreensaver-command -deactivate ended sinecloud"
    fi
    as_user xscreensaver-command -exit > /dev/null 2>&1
    ;;
  window-gone|root-window-gone)
    # The window's owner goes, and its window with it: the normal end of a
    # preview, which ends the program quietly with 0.
    "$make_window" 500 300 > "$work/made" &
    owner=$!
    pids+=($owner)
    for _ in $(seq 100); do [ -s "$work/made" ] && break; sleep 0.05; done
    target=$(cat "$work/made")
    [ -n "$target" ] || fail "the helper made no window"
    if [ "$case" = window-gone ]; then
      start_hack -window-id "$target" -delay 0
    else
      XSCREENSAVER_WINDOW=$target start_hack -root -delay 0
    fi
    expect_running "drawing on $target" 1
    kill "$owner"
    expect_exit_zero "its window destroyed" 30
    [ -s "$work/hack.log" ] && fail "it printed: $(cat "$work/hack.log")"
    echo "it printed nothing"
    ;;
  killed)
    # XScreenSaver kills hacks, at any moment: no kill may leave the server
    # holding an image it shares with the program, not even during a resize.
    # The image is a memfd, which the server maps while it is attached.
    server_images() { grep -c 'memfd:sinecloud' "/proc/$XVFB_PID/maps"; }
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    grep -q 'memfd:sinecloud' "/proc/$(hack_pid)/maps" || fail "the program does not share its image with the server"
    [ "$(server_images)" -gt 0 ] || fail "the server maps no image of the program's"
    echo "the image is shared through a memfd, which the server maps"
    killed=()
    for round in $(seq 30); do
      [ "$round" -gt 1 ] && { start_hack; window=$(wait_for_name '^#' 60) || fail "round $round: no window"; }
      ( for size in 300x200 640x480 211x377 800x600 97x51 500x500; do
          xdotool windowsize "$window" "${size%x*}" "${size#*x}" 2> /dev/null; sleep 0.01
        done ) &
      resizer=$!
      sleep "0.$((RANDOM % 30))"
      killed+=("$(hack_pid)")
      kill -KILL "$(hack_pid)"
      wait "$resizer" 2> /dev/null
      for _ in $(seq 50); do [ -f "$work/exit" ] && break; sleep 0.02; done
    done
    # The server lets an image go when it sees its client's connection end.
    for _ in $(seq 50); do [ "$(server_images)" -eq 0 ] && break; sleep 0.1; done
    [ "$(server_images)" -eq 0 ] || fail "the server still maps $(server_images) images of killed runs"
    echo "${#killed[@]} kills during resizes left the server no image"
    ;;
  server-stopped)
    # SIGTERM while the server does not answer still ends the program soon.
    target=$(make_test_window 400 300)
    start_hack -window-id "$target" -delay 0
    expect_running "drawing" 1
    kill -STOP "$XVFB_PID"
    sleep 0.3
    kill -TERM "$(hack_pid)"
    for _ in $(seq 15); do [ -f "$work/exit" ] && break; sleep 0.1; done
    kill -CONT "$XVFB_PID"
    [ -f "$work/exit" ] || fail "still running 1.5 s after SIGTERM with the server stopped"
    expect_exit_zero "SIGTERM with the server stopped" 1
    ;;
  no-render)
    # A server without RENDER: the program stretches the picture itself.
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    sleep 1
    expect_filled "$window" "without RENDER"
    kill -TERM "$(hack_pid)"
    expect_exit_zero "SIGTERM" 10
    [ -s "$work/hack.log" ] && fail "it printed: $(cat "$work/hack.log")"
    echo "it printed nothing"
    ;;
  no-shm)
    # A server without MIT-SHM: the plain image, and not a word on stderr.
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    sleep 1
    expect_filled "$window" "without MIT-SHM"
    grep -q 'memfd:sinecloud' "/proc/$(hack_pid)/maps" && fail "it shares an image with a server without MIT-SHM"
    kill -TERM "$(hack_pid)"
    expect_exit_zero "SIGTERM" 10
    [ -s "$work/hack.log" ] && fail "it printed: $(cat "$work/hack.log")"
    echo "it printed nothing"
    ;;
  keys)
    # s saves the frame and prints a command line that draws the same
    # attractor; n moves on to the next one.
    mkdir "$work/saves"
    cd "$work/saves" || fail "no folder"
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    # An attractor that has recorded for ten frames, not a passing candidate.
    age=0
    for _ in $(seq 200); do
      name=$(xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p')
      echo "$name" | grep -Eq "$caption_long" && age=${name##* }
      [ "$age" -ge 10 ] && break
      sleep 0.1
    done
    [ "$age" -ge 10 ] || fail "no attractor recorded for ten frames"
    xdotool windowfocus --sync "$window" 2> /dev/null
    xdotool key --window "$window" s
    for _ in $(seq 50); do grep -q '^sinecloud-render ' "$work/hack.log" && break; sleep 0.1; done
    saved=$(sed -n 's/^saved //p' "$work/hack.log")
    command=$(grep '^sinecloud-render ' "$work/hack.log")
    [ -n "$saved" ] && [ -n "$command" ] || fail "s printed: $(cat "$work/hack.log")"
    echo "s: saved $saved; $command"
    [ -s "$saved" ] && [ "$(head -c 8 "$saved" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$saved is no PNG"
    seed=$(echo "$saved" | sed -n 's/^sinecloud-\([0-9A-F]\{8\}\)-[0-9]*\.png$/\1/p')
    [ -n "$seed" ] || fail "the name $saved carries no seed"
    # The printed command line, run, draws the attractor of that seed.
    read -r -a words <<< "$command"
    render=$(dirname "$hack")/../tool/sinecloud-render
    "$render" "${words[@]:1}" --hashes > "$work/render.tsv" || fail "the printed command failed"
    tail -n 1 "$work/render.tsv" | grep -q "\[$seed\]" || fail "the command draws $(tail -n 1 "$work/render.tsv")"
    echo "the printed command draws [$seed] again"
    xdotool key --window "$window" n
    for _ in $(seq 50); do
      now=$(xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p')
      echo "$now" | grep -q "\[$seed\]" || break
      sleep 0.1
    done
    echo "$now" | grep -q "\[$seed\]" && fail "n did not move on from [$seed]"
    echo "n: from [$seed] to $now"
    # A frame that cannot be saved (its folder gone) is one line on stderr.
    cd "$work" && rm -rf "$work/saves"
    xdotool key --window "$window" s
    for _ in $(seq 50); do grep -q 'cannot save' "$work/hack.log" && break; sleep 0.1; done
    grep 'cannot save' "$work/hack.log" | grep -q 'No such file or directory' || fail "an unsavable frame: $(cat "$work/hack.log")"
    [ "$(grep -c 'cannot save' "$work/hack.log")" -eq 1 ] || fail "more than one line for one failure"
    expect_running "after a failed save" 0.5
    kill -TERM "$(hack_pid)"
    expect_exit_zero "SIGTERM" 10
    ;;
  *) fail "unknown case" ;;
esac
