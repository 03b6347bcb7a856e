#!/usr/bin/env bash
# sinecloud-wayland as people run it, on a private headless compositor
# (COMPOSITOR: sway, the default, phoc, kwin or labwc) that its
# with-COMPOSITOR.sh started (two outputs side by side, the second at
# scale 2), on weston (which has no layer-shell), and with bad input.
#   [COMPOSITOR=phoc|kwin|labwc] wayland_e2e.sh CASE SINECLOUD_WAYLAND VIRTUAL_POINTER WAYLAND_GLOBALS
set -u
case=$1 program=$2 virtual_pointer=$3 globals=$4

# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"
# shellcheck source=sway.sh
. "$(dirname "$0")/sway.sh"

# The cases on a compositor run again beside it.
if [ -z "${COMPOSITOR_PID:-}" ] && [ "$case" != no-layer-shell ] && [ "$case" != bad-input ]; then
  VIRTUAL_POINTER=$virtual_pointer exec "$(dirname "$0")/with-$compositor.sh" "$0" "$@" < <(compositor_lines)
fi
begin_case

# The screenshots check a picture lit somewhere, so every run draws the
# same attractors: the counter sequence of the golden run A.
counter=0x12345678:1000003

# The input cases: what the program is given, what it is sent, and
# whether it ends (with 0) or keeps running. The steps wait for the
# program to take the new device first; the first movement is where the
# pointer is first seen.
# A second keyboard is seen only if the program let go of the first when
# the seat lost it.
#   case | options | input | outcome
inputs='
saver-key||keyboard sleep 300 key x|ends
saver-second-keyboard||second keyboard|ends
saver-click||pointer sleep 300 move 1 1 sleep 100 click|ends
saver-small-move||pointer sleep 300 move 1 1 sleep 100 move 2 1 sleep 100 move 2 2 sleep 100 move -1 0|runs
saver-large-move||pointer sleep 300 move 1 1 sleep 100 move 30 0|ends
background-key|--background|keyboard sleep 300 key x|runs
background-click|--background|pointer sleep 300 move 1 1 sleep 100 click|runs
background-large-move|--background|pointer sleep 300 move 1 1 sleep 100 move 300 200|runs
'

line=$(echo "$inputs" | grep "^$case|")
if [ -n "$line" ]; then
  IFS='|' read -r _ options input outcome <<< "$line"
  setup_outputs
  if [ "${input%% *}" = keyboard ]; then
    # A keyboard that is there before the program, as a desk's is: the
    # program takes it as it starts, and the key below comes through it
    # however late the program reads. (A keyboard that appears with the
    # key is only taken once the program reads the seat's news; a key that
    # comes first goes to no keyboard of the program's and is lost for
    # good, which is no fault of the program. The second-keyboard case
    # checks that a later keyboard is taken.)
    $COMPOSITOR_INPUT keyboard sleep 1000000 > /dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      "$globals" > "$work/globals" 2>&1 && grep -qx 'wl_seat keyboard' "$work/globals" && break
      sleep 0.05
    done
    grep -qx 'wl_seat keyboard' "$work/globals" || fail "the seat has no keyboard: $(tail -n 3 "$work/globals")"
  fi
  # shellcheck disable=SC2086
  start_program $options --counter "$counter"
  expect_both_outputs
  expect_moving HEADLESS-1
  grep -q 'memfd:sinecloud-wayland' "/proc/$(program_pid)/maps" || fail "its buffers are not in a memfd"
  if [ "$input" = "second keyboard" ]; then
    play_input keyboard sleep 300
    expect_running "a keyboard came and went" 0.3
    # The program takes the new keyboard once it reads the seat's news; a
    # key sent before that is lost (see above): 2 s for a starved one.
    play_input keyboard sleep 2000 key x
  elif [ "${input%% *}" = keyboard ]; then
    # Sent while the program is stopped, as one busy drawing reads
    # nothing: the key waits for it, and ends it once it runs on.
    kill -STOP "$(program_pid)"
    # shellcheck disable=SC2086
    $COMPOSITOR_INPUT $input > "$work/input.err" 2>&1
    sent=$?
    kill -CONT "$(program_pid)"
    [ "$sent" = 0 ] || fail "the keyboard input failed: $(cat "$work/input.err")"
  else
    # shellcheck disable=SC2086
    play_input $input
  fi
  if [ "$outcome" = ends ]; then
    # How soon it ends is the long-delay case's measure; here only that it
    # does, with room for an unoptimised build's frames on a busy machine.
    expect_exit "$input" 0 100
  else
    expect_running "after $input" 1
    expect_moving HEADLESS-2
    expect_sigterm
  fi
  [ -s "$work/program.log" ] && fail "it printed: $(cat "$work/program.log")"
  exit 0
fi

case $case in
  saver-long-delay)
    # Between frames it still reads its input: with 5 s between frames a
    # key ends it at once, whenever in the pause the key comes. The key is
    # sent once the first frame is on the output, seconds before the
    # second. The input sleeps 300 ms before it sends the key, and returns
    # after: the key came between those two times, so the end is at most
    # (ended - started - 0.3) s after the key, and at least (ended -
    # returned) s.
    setup_outputs
    start_program --delay 5000000 --counter "$counter"
    for _ in $(seq 100); do
      screenshot -o HEADLESS-1 "$work/first.png" &&
        [ "$(convert "$work/first.png" -format '%[fx:int(255 * maxima)]' info:)" -ge 16 ] && break
      sleep 0.05
    done
    expect_running "its first frame shown" 0
    started=$EPOCHREALTIME
    play_input keyboard sleep 300 key x
    returned=$EPOCHREALTIME
    expect_exit "a key 5 s before the next frame" 0 20
    read -r most least < <(awk -v s="$started" -v r="$returned" -v e="$(cat "$work/ended")" \
      'BEGIN { printf "%.3f %.3f\n", e - s - 0.3, e - r }')
    echo "it ended at most $most s and at least $least s after the key"
    # Waiting for the next frame would end it seconds after the input
    # returned. The upper bound also holds the input's own start, which a
    # loaded machine can make longer than any wait of the program's.
    awk -v least="$least" 'BEGIN { exit !(least < 0.4) }' || fail "it ended at least $least s after the key (at most $most s)"
    if [ -s "$work/program.log" ]; then fail "it printed: $(cat "$work/program.log")"; fi
    ;;
  namespaces)
    # The saver and the wallpaper ask for layers of their own names, which
    # compositor rules can tell apart: the requests as libwayland logs them.
    for mode in saver wallpaper; do
      options=() name=sinecloud layer=3
      [ $mode = wallpaper ] && options=(--background) name=sinecloud-wallpaper layer=0
      WAYLAND_DEBUG=client start_program "${options[@]}"
      for _ in $(seq 100); do grep -q 'get_layer_surface' "$work/program.log" && break; sleep 0.05; done
      expect_sigterm
      request=$(grep -m 1 -o 'get_layer_surface(.*)' "$work/program.log")
      echo "$mode: $request"
      # (Newer libwayland may name the layer after its number.)
      echo "$request" | grep -q -E ", $layer[^,]*, \"$name\"\)$" || fail "the $mode asked for: ${request:-no layer surface}"
    done
    ;;
  compositor-scaling)
    # The buffers as the requests show them: by default the outputs' own
    # pixels (the HiDPI one's too) and no viewport; with
    # --compositor-scaling the 320 x 240 picture, which a viewport enlarges
    # to each output's logical size, and the whole picture on the outputs.
    setup_outputs
    buffers() {
      grep -o 'create_buffer(new id wl_buffer[@#][0-9]*, [0-9]*, [0-9]*, [0-9]*' "$work/program.log" |
        awk -F', ' '{ print $3 "x" $4 }' | sort -u | tr '\n' ' '
    }
    WAYLAND_DEBUG=client start_program --background --counter "$counter"
    expect_output HEADLESS-2
    expect_sigterm
    expected=$(printf '%s\n' "${sizes[HEADLESS-1]}" "${sizes[HEADLESS-2]}" | sort -u | tr '\n' ' ')
    [ "$(buffers)" = "$expected" ] || fail "the default buffers are $(buffers), not $expected"
    grep -q 'get_viewport' "$work/program.log" && fail "a viewport by default"
    echo "by default: buffers $(buffers)"
    WAYLAND_DEBUG=client start_program --compositor-scaling --background --counter "$counter"
    if $viewports_filtered; then expect_both_outputs filtered; else expect_both_outputs; fi
    expect_sigterm
    [ "$(buffers)" = "320x240 " ] || fail "the buffers are $(buffers) with --compositor-scaling, not 320x240"
    for name in HEADLESS-1 HEADLESS-2; do
      grep -q "set_destination(${logical[$name]})" "$work/program.log" || fail "no viewport to ${logical[$name]}"
    done
    echo "with --compositor-scaling: buffers $(buffers), viewports to ${logical[HEADLESS-1]} and ${logical[HEADLESS-2]}"
    ;;
  outputs)
    # An output made while it runs gets the picture; one taken away loses
    # its surface while the others go on, and it is back when the output is.
    setup_outputs
    start_program --counter "$counter"
    expect_both_outputs
    change_output add HEADLESS-3
    expect_output HEADLESS-3
    expect_same_picture HEADLESS-1 HEADLESS-2 HEADLESS-3
    change_output disable HEADLESS-3
    expect_running "HEADLESS-3 disabled" 0.5
    expect_moving HEADLESS-1
    expect_moving HEADLESS-2
    change_output enable HEADLESS-3
    rm -f "$work/HEADLESS-3.png"
    expect_output HEADLESS-3
    expect_sigterm
    ;;
  compositor-stopped)
    # SIGTERM while the compositor does not answer still ends it in time.
    setup_outputs
    start_program --background --delay 0
    expect_running "drawing" 1
    kill -STOP "$COMPOSITOR_PID"
    sleep 0.3
    kill -TERM "$(program_pid)"
    for _ in $(seq 10); do [ -f "$work/exit" ] && break; sleep 0.1; done
    kill -CONT "$COMPOSITOR_PID"
    expect_exit "SIGTERM with the compositor stopped" 0 1
    ;;
  compositor-lost)
    # The compositor goes away: one line, and exit code 1.
    start_program --background
    expect_running "drawing" 1
    kill -TERM "$COMPOSITOR_PID"
    expect_exit "the compositor ended" 1 30
    [ "$(wc -l < "$work/program.log")" = 1 ] || fail "expected one line, got: $(cat "$work/program.log")"
    grep -q 'lost the connection to the Wayland compositor' "$work/program.log" || fail "it said: $(cat "$work/program.log")"
    echo "it said: $(cat "$work/program.log")"
    ;;
  no-layer-shell)
    # weston has no layer-shell: one line naming the protocol, exit code 1.
    command -v weston > /dev/null || { echo "weston is not installed: skipped"; exit 77; }
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR=$work/runtime
    weston --backend=headless-backend.so --socket=sinecloud-test --no-config > "$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$work/runtime/sinecloud-test" ] && break; sleep 0.1; done
    [ -S "$work/runtime/sinecloud-test" ] || fail "weston did not start: $(tail -n 5 "$work/weston.log")"
    WAYLAND_DISPLAY=sinecloud-test start_program
    expect_exit "on weston" 1 30
    [ "$(wc -l < "$work/program.log")" = 1 ] || fail "expected one line, got: $(cat "$work/program.log")"
    grep -q 'zwlr_layer_shell_v1' "$work/program.log" || fail "it does not name the protocol: $(cat "$work/program.log")"
    echo "it said: $(cat "$work/program.log")"
    ;;
  bad-input)
    # environment | arguments | exit code | message
    while IFS='|' read -r environment args code message; do
      [ -z "$code" ] && continue
      # shellcheck disable=SC2086
      env $environment "$program" $args > "$work/out" 2> "$work/err"
      got=$?
      [ "$got" = "$code" ] || fail "'$environment $args': exit $got, expected $code"
      [ "$(wc -l < "$work/err")" = 1 ] || fail "'$environment $args': expected one line, got: $(cat "$work/err")"
      grep -qF -- "$message" "$work/err" || fail "'$environment $args': message '$(cat "$work/err")' lacks '$message'"
      echo "ok: $environment $args -> $code: $(cat "$work/err")"
    done <<TABLE
WAYLAND_DISPLAY=$work/nowhere||1|cannot connect to the Wayland compositor '$work/nowhere'
-u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR||1|(XDG_RUNTIME_DIR is invalid or not set in the environment.)
|--delay abc|2|--delay: 'abc'
|--delay 0x10|2|--delay: '0x10'
|--delay 999999999|2|--delay: '999999999' is not a whole number of microseconds from 0 to 100000000
|--delay|2|--delay: missing value
|--counter 1:x|2|--counter: '1:x'
|--bogus|2|--bogus: unknown option
|-background -x|2|-x: unknown option
SINECLOUD_KERNELS=bogus||2|SINECLOUD_KERNELS=bogus: not auto, portable, sse2, avx2, simd128 or neon
|$(printf -- '--bo\001gus')|2|--bo\x01gus: unknown option
TABLE
    # A control character in an argument is shown escaped, never written raw.
    "$program" "$(printf -- '--bo\001gus')" 2> "$work/err"
    if LC_ALL=C grep -q "$(printf '\001')" "$work/err"; then fail "the message holds the raw byte: $(od -c "$work/err")"; fi
    # Every option --help lists has its entry in the manual page.
    page=$(dirname "$0")/../../packaging/sinecloud-wayland.6
    "$program" --help > "$work/help" 2>&1 || fail "--help failed"
    grep -o -E '^  --[a-z-]+' "$work/help" | tr -d ' ' > "$work/options"
    [ "$(wc -l < "$work/options")" -ge 5 ] || fail "--help lists too few options: $(cat "$work/help")"
    while read -r option; do
      grep -q -E "^\.BI? $(echo "$option" | sed 's/-/\\\\-/g')( |$)" "$page" || fail "the manual page has no entry for $option"
    done < "$work/options"
    echo "the manual page has an entry for each of $(tr '\n' ' ' < "$work/options")"
    ;;
  *) fail "unknown case" ;;
esac
