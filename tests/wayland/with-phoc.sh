#!/usr/bin/env bash
# Runs a command beside a private headless phoc (wlroots, drawing with
# pixman), whose phoc.ini comes on standard input, with what compositor.sh
# says every wrapper gives; one headless output is made for each
# [output:...] section. phoc can neither make nor take away an output
# while it runs (its output management refuses to turn one off), so the
# outputs' command says so and exits 77, and the output a caller would add
# is there from the start. phoc makes its seat with the first input device: where
# VIRTUAL_POINTER names the project's virtual pointer, one comes and goes
# before the command, so that clients that want a seat (wtype) find one.
# Debian 13's phoc (0.46) places an output where its section says only
# when both x and y are above 0, and otherwise to the right of the others
# in the order the backend makes them: the positions are set again through
# the output management once phoc has the outputs. Exits 77 where phoc is
# not installed.
#   with-phoc.sh COMMAND... < PHOC_INI
#   with-phoc.sh --output add|enable|disable NAME
#   with-phoc.sh --input keyboard|pointer STEP...
set -u
# shellcheck source=compositor.sh
. "$(dirname "$0")/compositor.sh"
[ "${1:-}" = --input ] && { shift; wlr_input "$@"; }
if [ "${1:-}" = --output ]; then
  [ "$2" = add ] && wlr-randr 2> /dev/null | grep -q "^$3 " && exit 0
  echo "phoc cannot $2 an output while it runs: skipped"
  exit 77
fi
command -v phoc > /dev/null || { echo "with-phoc: phoc is not installed: skipped"; exit 77; }
make_runtime
cat > "$runtime/phoc.ini"
outputs=$(grep -c '^\[output:' "$runtime/phoc.ini")
# GSETTINGS_BACKEND=memory: no dconf, which wants a session bus.
env -i HOME="$runtime" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="$outputs" GSETTINGS_BACKEND=memory \
  phoc -C "$runtime/phoc.ini" > "$runtime/phoc.log" 2>&1 &
phoc=$!
servers+=("$phoc")
display=
phoc_socket() {
  grep -q 'Running compositor on wayland display' "$runtime/phoc.log" &&
    display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1) && [ -n "$display" ]
}
await_start phoc "$phoc" "$runtime/phoc.log" phoc_socket
export WAYLAND_DISPLAY=$display
positions=$(awk -F' *= *' '/^\[output:/ { name = substr($0, 9, length($0) - 9) }
  $1 == "x" { x[name] = $2 } $1 == "y" { y[name] = $2 }
  END { for (name in x) printf "--output %s --pos %d,%d ", name, x[name], y[name] }' "$runtime/phoc.ini")
# (The outputs come a little after the socket.)
# shellcheck disable=SC2086
[ -z "$positions" ] || await_start phoc "$phoc" "$runtime/phoc.log" wlr-randr $positions 2> /dev/null
if [ -n "${VIRTUAL_POINTER:-}" ] && ! "$VIRTUAL_POINTER" sleep 0 > "$runtime/seat.log" 2>&1; then
  echo "with-phoc: no seat: $(cat "$runtime/seat.log") $(tail -n 5 "$runtime/phoc.log")"
  exit 1
fi
run_beside "$phoc" "$runtime/phoc.log" grim "$@"
