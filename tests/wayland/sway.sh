# Shared by the Wayland end-to-end scripts (sourced after e2e.sh, not
# run): the outputs the cases make, the program started and its end
# awaited, and the checks of its outputs' screenshots. A program started
# with the as_user array set runs through that command. COMPOSITOR names
# the compositor (sway, the default, phoc, kwin or labwc), whose
# with-COMPOSITOR.sh runs the case and gives what compositor.sh lists.
as_user=()
compositor=${COMPOSITOR:-sway}

# The outputs the cases use, side by side at the top: name, size in
# pixels, scale and logical left edge. KWin's virtual outputs all have one
# size: the second there is HiDPI at the first's size.
case $compositor in
  kwin) layout=(HEADLESS-1:1024x768:1:0 HEADLESS-2:1024x768:2:1024 HEADLESS-3:1024x768:1:1536) ;;
  *) layout=(HEADLESS-1:1024x768:1:0 HEADLESS-2:800x600:2:1024 HEADLESS-3:640x480:1:1424) ;;
esac
# Each output's size, its logical size as a viewport's destination names
# it, and where its picture lies in a screenshot of the whole layout,
# which is taken at the largest scale, 2.
declare -A sizes=() logical=() places=()
for entry in "${layout[@]}"; do
  IFS=: read -r name size scale left <<< "$entry"
  width=${size%x*} height=${size#*x}
  sizes[$name]=$size
  logical[$name]="$((width / scale)), $((height / scale))"
  places[$name]=$((width * 2 / scale))x$((height * 2 / scale))+$((left * 2))+0
done

# KWin and labwc filter where they enlarge by a viewport: the picture
# --compositor-scaling gives is blurred there.
viewports_filtered=false
case $compositor in kwin | labwc) viewports_filtered=true ;; esac

# The outputs as the compositor's wrapper takes them; where it can make
# outputs as it runs, HEADLESS-2 and -3 come later.
compositor_lines() {
  local entry name size scale left
  [ "$compositor" = sway ] && echo 'xwayland disable'
  for entry in "${layout[@]}"; do
    IFS=: read -r name size scale left <<< "$entry"
    case $compositor in
      sway) echo "output $name mode $size pos $left 0 scale $scale" ;;
      phoc) [ "$name" != HEADLESS-3 ] && printf '%s\n' "[output:$name]" "mode = $size" "scale = $scale" "x = $left" 'y = 0' ;;
      kwin) echo "$name $size $scale $left$([ "$name" = HEADLESS-3 ] && echo ' off')" ;;
      labwc) echo "$name $size $scale $left" ;;
    esac
  done
}

# A failure beside a compositor shows its last lines, which name what it
# lacked.
fail() {
  echo "FAIL ($case on $compositor): $*"
  if [ -s "${COMPOSITOR_LOG:-}" ]; then
    # Its last lines without their times, a line repeated shown once with
    # its count.
    grep -v '^$' "$COMPOSITOR_LOG" | sed -E 's/^[0-9:.]+ //; s/[0-9]{2}:[0-9]{2}:[0-9.]+: //' | uniq -c | tail -n 8 |
      awk -v c="$compositor" '{ n = $1; sub(/^ *[0-9]+ /, ""); print "  " c ": " $0 (n > 1 ? " (" n " times)" : "") }'
  fi
  exit 1
}
# The compositor's screenshot (grim, or what its wrapper gives), with its
# own message kept for the failure.
screenshot() { ${COMPOSITOR_SCREENSHOT:-grim} "$@" 2> "$work/screenshot.err"; }
screenshot_said() { echo "${COMPOSITOR_SCREENSHOT:-grim}: $(tail -n 3 "$work/screenshot.err" 2> /dev/null | tr '\n' ' ')"; }

# Plays keyboard or pointer STEPS... (as compositor.sh lists them) on a new
# device of the seat.
play_input() {
  # shellcheck disable=SC2086
  $COMPOSITOR_INPUT "$@" > "$work/input.err" 2>&1 || fail "the $1 input failed: $(cat "$work/input.err")"
}

program_pid() { cat "$work/pid"; }

# Starts the program in the background; its exit code goes to $work/exit
# and the time it ended ($EPOCHREALTIME, taken without a fork) to
# $work/ended.
start_program() {
  rm -f "$work/exit" "$work/pid" "$work/ended"
  (
    "${as_user[@]}" "$program" "$@" > "$work/program.log" 2>&1 &
    echo $! > "$work/pid"
    wait $!
    code=$?
    echo "$EPOCHREALTIME" > "$work/ended"
    # Renamed into place, so that a reader never finds it empty.
    echo $code > "$work/exit.part" && mv "$work/exit.part" "$work/exit"
  ) &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.02; done
  pids+=("$(program_pid)")
}

expect_exit() {
  local what=$1 code=$2 tenths=$3
  for _ in $(seq "$tenths"); do [ -f "$work/exit" ] && break; sleep 0.1; done
  [ -f "$work/exit" ] || fail "$what: still running after $((tenths / 10)).$((tenths % 10)) s"
  [ "$(cat "$work/exit")" = "$code" ] || fail "$what: exit code $(cat "$work/exit"), not $code: $(cat "$work/program.log")"
  echo "$what: ended with exit code $code"
}

expect_running() {
  sleep "$2"
  [ -f "$work/exit" ] && fail "$1: the program ended (exit code $(cat "$work/exit")): $(cat "$work/program.log")"
  echo "$1: still running"
}

# Ends a running program with SIGTERM, which must give 0 within a second.
expect_sigterm() {
  kill -TERM "$(program_pid)"
  expect_exit "SIGTERM" 0 10
}

# The output NAME, of WIDTH x HEIGHT pixels (by default its size in the
# layout), shows the whole lit picture enlarged; a late start under load is
# waited for. An output without the program's surface shows the
# compositor's plain grey. With "filtered", the compositor has enlarged it
# smoothly: the picture is only lit.
expect_output() {
  local name=$1 size=${2:-${sizes[$1]}} filtered=${3:-} brightest=0 colours=0
  for _ in $(seq 50); do
    if screenshot -o "$name" "$work/$name.png"; then
      read -r brightest colours < <(convert "$work/$name.png" -format '%[fx:int(255 * maxima)] %k' info:)
      [ "$brightest" -ge 16 ] && [ "$colours" -ge 16 ] && break
    fi
    sleep 0.2
  done
  [ -s "$work/$name.png" ] || fail "$name: no screenshot: $(screenshot_said)"
  [ "$(identify -format '%wx%h' "$work/$name.png")" = "$size" ] || fail "$name: the screenshot is not $size"
  [ "$colours" -ge 16 ] || fail "$name: $colours colours: no picture"
  if [ "$filtered" = filtered ]; then
    [ "$brightest" -ge 16 ] || fail "$name: the picture is black (brightest channel $brightest)"
    echo "$name: the $size picture is lit (brightest channel $brightest), enlarged smoothly by $compositor"
  else
    expect_picture "$work/$name.png" "$name" lit
  fi
}

# The picture moves: two screenshots of an output a little apart differ.
expect_moving() {
  local name=$1
  screenshot -o "$name" "$work/before.png" && sleep 0.3 && screenshot -o "$name" "$work/after.png" ||
    fail "$name: no screenshot: $(screenshot_said)"
  compare -metric AE "$work/before.png" "$work/after.png" null: 2> "$work/differ"
  [ "$(cat "$work/differ")" != 0 ] || fail "$name: the picture stands still"
  echo "$name: the picture moves ($(cat "$work/differ") pixels changed in 0.3 s)"
}

# The outputs NAMES... show the same whole picture: each one's part of one
# screenshot of them all (taken at once, so at most a frame apart),
# brought to 320 x 240, is close to the first one's; a part of the
# picture, or one moved, is far from it.
expect_same_picture() {
  local first=$1 name difference
  screenshot "$work/all.png" || fail "no screenshot of the layout: $(screenshot_said)"
  for name in "$@"; do
    convert "$work/all.png" -crop "${places[$name]}" +repage -scale 320x240! "$work/small-$name.png"
    [ "$name" = "$first" ] && continue
    difference=$(compare -metric RMSE "$work/small-$first.png" "$work/small-$name.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    awk -v d="$difference" 'BEGIN { exit !(d < 0.06) }' || fail "$name shows another picture than $first (RMSE $difference)"
    echo "$name shows the picture $first does (RMSE $difference)"
  done
}

# Both outputs show the whole picture; "filtered" as for expect_output.
expect_both_outputs() {
  expect_output HEADLESS-1 "" "${1:-}"
  expect_output HEADLESS-2 "" "${1:-}"
  expect_same_picture HEADLESS-1 HEADLESS-2
}

# swaymsg gives up on an answer after 3 s, which a loaded machine can
# take: a command that may be repeated is tried again.
sway_ipc() {
  local attempt
  for attempt in 1 2 3 4 5; do
    swaymsg "$@" > "$work/swaymsg" 2>&1 && return 0
    grep -q 'Unable to receive IPC response' "$work/swaymsg" || break
  done
  fail "swaymsg $*: $(cat "$work/swaymsg")"
}

# Makes the output NAME, once: a creation whose answer came too late is
# not repeated.
create_output() {
  local name=$1
  for _ in 1 2 3 4 5; do
    swaymsg create_output > /dev/null 2>&1
    for _ in $(seq 50); do sway_ipc -t get_outputs; grep -q "\"$name\"" "$work/swaymsg" && return 0; sleep 0.1; done
  done
  fail "sway made no output $name"
}

# Makes the output NAME (add), or turns it off or on, through the
# compositor's wrapper; what the compositor cannot do skips the case.
change_output() {
  local code
  # shellcheck disable=SC2086
  $COMPOSITOR_OUTPUTS "$1" "$2" > "$work/outputs" 2>&1
  code=$?
  [ "$code" = 77 ] && { cat "$work/outputs"; exit 77; }
  [ "$code" = 0 ] || fail "$1 output $2: $(cat "$work/outputs")"
}

# Two outputs of different sizes, the second HiDPI, beside each other.
setup_outputs() {
  change_output add HEADLESS-2
}
