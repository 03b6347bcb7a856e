#!/usr/bin/env bash
# Runs a command beside a private headless labwc (wlroots, drawing with
# pixman), with what compositor.sh says every wrapper gives. The outputs
# come on standard input, one a line: NAME WIDTHxHEIGHT SCALE LEFT, at the
# top, LEFT in logical pixels. labwc starts with the first (wlroots names
# it HEADLESS-1); each other one it makes when it is added, by its
# VirtualOutputAdd action, which only a key binding can call: the wrapper
# binds Super+F2, F3... to the lines in order, and adding an output types
# its key (labwc keeps a bound key from the clients). wlr-randr then sets
# the output as its line says, and turns it off and on. Without a pointer
# device labwc still draws its cursor, which the program would hide once
# a pointer came in: the wrapper gives it a transparent one.
# Exits 77 where labwc is not installed (Debian 12 has none).
#   with-labwc.sh COMMAND... < OUTPUTS
#   with-labwc.sh --output add|enable|disable NAME
#   with-labwc.sh --input keyboard|pointer STEP...
set -u
# shellcheck source=compositor.sh
. "$(dirname "$0")/compositor.sh"
[ "${1:-}" = --input ] && { shift; wlr_input "$@"; }

# Sets the output of LINE (NAME WIDTHxHEIGHT SCALE LEFT) as it says.
set_output() {
  local name size scale left
  read -r name size scale left <<< "$1"
  wlr-randr --output "$name" --custom-mode "$size" --scale "$scale" --pos "$left,0"
}

# Waits until wlr-randr lists the output NAME, in the state STATE (yes or no).
await_output() {
  for _ in $(seq 100); do
    wlr-randr 2> /dev/null | awk -v name="$1" '$1 == name { found = 1; next } /^[^ ]/ { found = 0 }
      found && $1 == "Enabled:" { print $2 }' | grep -q -x "$2" && return 0
    sleep 0.1
  done
  echo "labwc has no output $1 turned $([ "$2" = yes ] && echo on || echo off)" >&2
  return 1
}

if [ "${1:-}" = --output ]; then
  line=$(awk -v name="$3" '$1 == name' "$LABWC_OUTPUTS")
  [ -n "$line" ] || { echo "no output $3 in the layout"; exit 1; }
  case $2 in
    add)
      wtype -M logo -k "F$(grep -n -x -F "$line" "$LABWC_OUTPUTS" | cut -d: -f1)" -m logo &&
        await_output "$3" yes && set_output "$line" ;;
    enable) wlr-randr --output "$3" --on && await_output "$3" yes ;;
    disable) wlr-randr --output "$3" --off && await_output "$3" no ;;
  esac
  exit
fi
command -v labwc > /dev/null || { echo "with-labwc: labwc is not installed: skipped"; exit 77; }
make_runtime
grep -v '^$' > "$runtime/outputs"
export LABWC_OUTPUTS=$runtime/outputs
{
  echo '<?xml version="1.0"?>'
  echo '<labwc_config><keyboard>'
  awk 'NR > 1 { printf "<keybind key=\"W-F%d\"><action name=\"VirtualOutputAdd\" output_name=\"%s\"/></keybind>\n", NR, $1 }' \
    "$runtime/outputs"
  echo '</keyboard></labwc_config>'
} > "$runtime/rc.xml"
# An Xcursor theme of one transparent pixel, for labwc's default cursor:
# the file's header, its table of one image, and the image (size 24, 1 x 1,
# hot spot 0 0, no delay, pixel 0).
# Each number is four bytes, the lowest first.
le32() {
  local shift
  for shift in 0 8 16 24; do printf '%b' "\\$(printf %03o $(($1 >> shift & 255)))"; done
}
mkdir -p "$runtime/.icons/transparent/cursors"
{
  printf Xcur; le32 16; le32 65536; le32 1
  le32 0xfffd0002; le32 24; le32 28
  le32 36; le32 0xfffd0002; le32 24; le32 1; le32 1; le32 1; le32 0; le32 0; le32 0; le32 0
} > "$runtime/.icons/transparent/cursors/default"
ln -s default "$runtime/.icons/transparent/cursors/left_ptr"
env -i HOME="$runtime" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 XCURSOR_THEME=transparent \
  labwc --verbose --config "$runtime/rc.xml" > "$runtime/labwc.log" 2>&1 &
labwc=$!
servers+=("$labwc")
display=
labwc_socket() {
  display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
  [ -n "$display" ]
}
await_start labwc "$labwc" "$runtime/labwc.log" labwc_socket
export WAYLAND_DISPLAY=$display
first=$(head -n 1 "$runtime/outputs")
if ! await_output "${first%% *}" yes 2> "$runtime/outputs.log" || ! set_output "$first" >> "$runtime/outputs.log" 2>&1; then
  echo "with-labwc: labwc did not take the output $first: $(cat "$runtime/outputs.log") $(tail -n 5 "$runtime/labwc.log")"
  exit 1
fi
run_beside "$labwc" "$runtime/labwc.log" grim "$@"
