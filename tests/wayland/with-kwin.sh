#!/usr/bin/env bash
# Runs a command beside a private KWin on its virtual backend (drawing
# with Mesa's software OpenGL) and a private session bus, with what
# compositor.sh says every wrapper gives. The outputs come on standard
# input, one a line: NAME WIDTHxHEIGHT SCALE LEFT [off], at the top, LEFT
# in logical pixels; KWin's virtual outputs all have one size. KWin names
# its outputs Virtual-0, -1...: the lines' names stand for them in order.
# KWin makes no output while it runs: one to be added later is there from
# the start, turned off ("off"), and adding it turns it on. KWin has no
# wlr-screencopy and no virtual keyboard or pointer: screenshots come
# through its D-Bus screenshot interface (KWIN_SCREENSHOT, the tests'
# kwin_screenshot), input through its fake input protocol, and outputs
# change through its output management (KWIN_CONTROL, kwin_control).
# Exits 77 where KWin or those tools are missing, or KWin is not the 5.27
# the cases know.
#   with-kwin.sh COMMAND... < OUTPUTS
#   with-kwin.sh --output add|enable|disable NAME
#   with-kwin.sh --input keyboard|pointer STEP...
#   with-kwin.sh --screenshot [-o NAME] FILE
set -u
# shellcheck source=compositor.sh
. "$(dirname "$0")/compositor.sh"

# KWin's name of an output the lines called NAME.
kwin_name() {
  local index
  index=$(echo "$KWIN_OUTPUT_NAMES" | tr ' ' '\n' | grep -n -x -F "$1" | cut -d: -f1)
  [ -n "$index" ] && echo "Virtual-$((index - 1))"
}

case ${1:-} in
  --input) shift 2; exec "$KWIN_CONTROL" input "$@" ;;
  --output)
    name=$(kwin_name "$3") || { echo "no output $3"; exit 1; }
    # Adding an output turns on the one that waited for it.
    [ "$2" = add ] && set -- "$1" enable "$3"
    exec "$KWIN_CONTROL" outputs "$name" "$2" ;;
  --screenshot)
    shift
    file=${!#}
    if [ "$1" = -o ]; then
      name=$(kwin_name "$2") || { echo "no output $2" >&2; exit 1; }
      set -- -o "$name"
    else
      set --
    fi
    "$KWIN_SCREENSHOT" "$@" "$file.ppm" && convert "ppm:$file.ppm" "png:$file"
    status=$?
    rm -f "$file.ppm"
    exit $status ;;
esac

kwin=$(command -v kwin_wayland) || { echo "with-kwin: KWin is not installed: skipped"; exit 77; }
if [ ! -x "${KWIN_SCREENSHOT:-}" ] || [ ! -x "${KWIN_CONTROL:-}" ]; then
  echo "with-kwin: the build has no kwin_screenshot or kwin_control (they need plasma-wayland-protocols and libdbus): skipped"
  exit 77
fi
# The cases are known to hold on KWin 5.27 (Debian 12); Debian 13's KWin 6
# is not yet tried, so there they report themselves skipped.
version=$(dpkg-query -W -f='${Version}' kwin-wayland 2> /dev/null)
case $version in
  4:5.27.*) ;;
  *) echo "with-kwin: the cases know KWin 5.27, not ${version:-this KWin}: skipped"; exit 77 ;;
esac
make_runtime
names=() configuration=() sizes=()
while read -r name size scale left state; do
  [ -z "$name" ] && continue
  configuration+=("Virtual-${#names[@]}" scale "$scale" position "$left" 0 "$([ "$state" = off ] && echo disable || echo enable)")
  names+=("$name") sizes+=("$size")
done
if [ "$(printf '%s\n' "${sizes[@]}" | sort -u | wc -l)" != 1 ]; then
  echo "with-kwin: KWin's virtual outputs all have one size, not ${sizes[*]}"
  exit 1
fi
export KWIN_OUTPUT_NAMES="${names[*]}"

dbus-daemon --session --nofork --address="unix:path=$runtime/bus" > "$runtime/dbus.log" 2>&1 &
servers+=($!)
await_start dbus-daemon "$!" "$runtime/dbus.log" test -S "$runtime/bus"
# kwin_wayland carries a file capability (CAP_SYS_NICE), which a container
# without it in its bounding set refuses to exec: a copy has none. The copy
# keeps its name, as KWin's platform plugin loads only into a kwin_wayland.
mkdir "$runtime/bin"
cp "$kwin" "$runtime/bin/kwin_wayland"
env -i HOME="$runtime" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" \
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  "$runtime/bin/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts --no-kactivities --socket wayland-kwin \
  --output-count "${#names[@]}" --width "${sizes[0]%x*}" --height "${sizes[0]#*x}" > "$runtime/kwin.log" 2>&1 &
kwin=$!
servers+=("$kwin")
export WAYLAND_DISPLAY=$runtime/wayland-kwin DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
# Up once its screenshot interface answers, which comes with its
# compositing.
await_start kwin "$kwin" "$runtime/kwin.log" "$KWIN_SCREENSHOT" "$runtime/first.ppm" 2> /dev/null
"$KWIN_CONTROL" outputs "${configuration[@]}" > "$runtime/outputs.log" 2>&1 ||
  { echo "with-kwin: KWin did not take the outputs: $(cat "$runtime/outputs.log") $(tail -n 5 "$runtime/kwin.log")"; exit 1; }
run_beside "$kwin" "$runtime/kwin.log" "$0 --screenshot" "$@"
