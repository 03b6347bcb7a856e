#!/usr/bin/env bash
# Runs a command beside a private headless sway, whose configuration lines
# come on standard input, with what compositor.sh says every wrapper gives;
# also its IPC socket in SWAYSOCK, its process id in SWAY_PID, its log in
# SWAY_LOG and the user it runs as in SWAY_USER (empty when that is the
# caller). Sway refuses to run as root: as root it runs as an unprivileged
# user (made if need be), in a runtime folder of that user; the command
# (which may be root) finds its socket in WAYLAND_DISPLAY (a full path).
# Exits 77 only where sway is not installed or no such user can be made.
#   with-sway.sh COMMAND... < CONFIG
#   with-sway.sh --output add|enable|disable NAME
#   with-sway.sh --input keyboard|pointer STEP...
set -u
# shellcheck source=compositor.sh
. "$(dirname "$0")/compositor.sh"
# shellcheck source=../users.sh
. "$(dirname "$0")/../users.sh"
[ "${1:-}" = --input ] && { shift; wlr_input "$@"; }
if [ "${1:-}" = --output ]; then
  # swaymsg gives up on an answer after 3 s, which a loaded machine can
  # take: a command that may be repeated is tried again.
  ipc() {
    local said
    for _ in 1 2 3 4 5; do
      said=$(swaymsg "$@" 2>&1) && { echo "$said"; return 0; }
      echo "$said" | grep -q 'Unable to receive IPC response' || break
    done
    echo "swaymsg $*: $said" >&2
    return 1
  }
  case $2 in
    add)
      # Made once: a creation whose answer came too late is not repeated.
      for _ in 1 2 3 4 5; do
        swaymsg create_output > /dev/null 2>&1
        for _ in $(seq 50); do
          ipc -t get_outputs | grep -q "\"$3\"" && exit 0
          sleep 0.1
        done
      done
      echo "sway made no output $3" >&2
      exit 1 ;;
    *) ipc output "$3" "$2" > /dev/null ;;
  esac
  exit
fi
command -v sway > /dev/null || { echo "with-sway: sway is not installed: skipped"; exit 77; }
make_runtime
as_user=() user=
if [ "$(id -u)" -eq 0 ]; then
  user=sinecloud-wl
  unprivileged_user "$user" || { echo "with-sway: cannot create an unprivileged user: skipped"; exit 77; }
  chown "$user:" "$runtime"
  as_user=(setpriv "--reuid=$(id -u "$user")" "--regid=$(id -g "$user")" --init-groups)
  home=$(getent passwd "$user" | cut -d: -f6)
else
  home=$HOME
fi
cat > "$runtime/config"
chmod 644 "$runtime/config"
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 sway -c "$runtime/config" \
  > "$runtime/sway.log" 2>&1 &
sway=$!
servers+=("$sway")
socket= display=
sway_sockets() {
  socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
  display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
  [ -n "$socket" ] && [ -n "$display" ]
}
await_start sway "$sway" "$runtime/sway.log" sway_sockets
export WAYLAND_DISPLAY=$display SWAYSOCK=$socket SWAY_PID=$sway SWAY_LOG=$runtime/sway.log SWAY_USER=$user
run_beside "$sway" "$runtime/sway.log" grim "$@"
