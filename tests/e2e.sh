# Shared by the end-to-end scripts of both front ends (sourced, not run):
# the caption forms, waits for windows, and the checks of a screenshot that
# hold for every picture the program can draw. The caller defines $work,
# the pids array and fail(), or has begin_case define them.

# Makes $work, the case's scratch folder, and $pids, the processes it
# starts; when the script exits the processes end and the folder goes.
# fail ends the case with one line naming $case.
begin_case() {
  work=$(mktemp -d)
  pids=()
  trap end_case EXIT
}
end_case() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
fail() { echo "FAIL ($case): $*"; exit 1; }

caption_short='^#[0-9]+ \[[0-9A-F]{8}\]$'
caption_long='^#[0-9]+ \[[0-9A-F]{8}\] \(-?[0-9]+\.[0-9]{3} ~ -?[0-9]+\.[0-9]{3}\) [0-9]+$'

# Prints the id of the first window whose name matches PATTERN, waiting up
# to TENTHS tenths of a second.
wait_for_name() {
  local pattern=$1 tenths=$2 id
  for _ in $(seq "$tenths"); do
    id=$(xdotool search --name "$pattern" 2> /dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# "WIDTH HEIGHT" of a window id, or of the root window for "root".
size_of() {
  if [ "$1" = root ]; then set -- -root; else set -- -id "$1"; fi
  xwininfo "$@" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'
}

# Both caption forms appear and the caption keeps changing: at least
# DISTINCT different names within 25 s.
expect_captions() {
  local window=$1 distinct=$2 names=""
  xprop -spy -id "$window" WM_NAME > "$work/names" 2> /dev/null &
  pids+=($!)
  for _ in $(seq 250); do
    names=$(sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p' "$work/names")
    echo "$names" | grep -Eq "$caption_short" && echo "$names" | grep -Eq "$caption_long" &&
      [ "$(echo "$names" | sort -u | wc -l)" -ge "$distinct" ] && break
    sleep 0.1
  done
  echo "$names" | grep -Eq "$caption_short" || fail "no caption of the form '#N [XXXXXXXX]': $(echo "$names" | head -n 3)"
  echo "$names" | grep -Eq "$caption_long" || fail "no caption with bounds and age: $(echo "$names" | tail -n 3)"
  [ "$(echo "$names" | sort -u | wc -l)" -ge "$distinct" ] || fail "the caption hardly changes"
  echo "captions: $(echo "$names" | grep -E "$caption_short" | head -n 1) ... $(echo "$names" | grep -E "$caption_long" | tail -n 1)"
}

# The positions (1 to N-1) along one axis of an image where a column (x)
# or a row (y) differs from the one before it.
changes_along() {
  local image=$1 axis=$2 width height roll scale
  read -r width height < <(identify -format '%w %h' "$image")
  if [ "$axis" = x ]; then roll=+1+0 scale=${width}x1!; else roll=+0+1 scale=1x${height}!; fi
  # Difference with the image moved by one pixel, its channels' maximum,
  # then any difference along the other axis; position 0 compares with the
  # wrapped last line and is left out.
  convert "$image" \( +clone -roll "$roll" \) -compose difference -composite -separate \
          -evaluate-sequence max -threshold 0 -filter box -scale "$scale" -threshold 0 -depth 8 gray:- |
    od -An -v -tu1 | tr -s ' ' '\n' | awk 'NF { if (n > 0 && $1 > 0) print n; n++ }'
}

# A picture of SOURCE lines enlarged onto LENGTH lines by repeating them
# changes only between whole copies, each at least floor(LENGTH / SOURCE)
# lines long, whatever the rounding of the enlargement.
check_repeats() {
  local image=$1 axis=$2 length=$3 source=$4 what=$5 shortest
  shortest=$((length / source))
  [ "$shortest" -ge 2 ] || return 0
  changes_along "$image" "$axis" | awk -v shortest="$shortest" -v size="$length" '
      { if ($1 - last < shortest) { bad = $1; exit } last = $1 }
      END { if (bad == "" && size - last < shortest) bad = size; if (bad != "") { print bad; exit 1 } }' \
    > "$work/bad" || fail "$what: the $axis run ending at $(cat "$work/bad") is shorter than $shortest: not the 320 x 240 picture enlarged"
}

# Checks a screenshot of WIDTH x HEIGHT pixels that holds the whole picture:
# it is the 320 x 240 picture enlarged by repeating pixels (for every
# picture), and, with "lit", something in it is lit (for a run whose
# attractors the test chose).
expect_picture() {
  local image=$1 what=$2 lit=${3:-} width height brightest
  read -r width height < <(identify -format '%w %h' "$image")
  check_repeats "$image" x "$width" 320 "$what"
  check_repeats "$image" y "$height" 240 "$what"
  if [ "$lit" = lit ]; then
    brightest=$(convert "$image" -separate -evaluate-sequence max -format '%[fx:int(255 * maxima)]' info:)
    [ "$brightest" -ge 16 ] || fail "$what: the picture is black (brightest channel $brightest)"
    echo "$what: the ${width}x$height picture is the frame enlarged, brightest channel $brightest"
  else
    echo "$what: the ${width}x$height picture is the frame enlarged"
  fi
}
