#!/usr/bin/env bash
# Runs a command beside a private headless sway, whose configuration lines
# come on standard input. Sway refuses to run as root: as root it runs as
# an unprivileged user (made if need be), in a runtime folder of that user;
# the command (which may be root) finds its socket in WAYLAND_DISPLAY (a
# full path), its IPC socket in SWAYSOCK, its process id in SWAY_PID and
# its log in SWAY_LOG and the user it runs as in SWAY_USER (empty when
# that is the caller); its process id and log also in COMPOSITOR_PID and
# COMPOSITOR_LOG, as every compositor's wrapper gives them, and in
# COMPOSITOR_OUTPUTS a command that makes an output or turns one off or on.
# Exits 77 only where sway is not installed or no such user can be made.
#   with-sway.sh COMMAND... < CONFIG
#   with-sway.sh --output add|enable|disable NAME
set -u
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
runtime=$(mktemp -d)
cleanup() {
  [ -n "${sway:-}" ] && kill "$sway" 2> /dev/null && wait "$sway" 2> /dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
as_user=() user=
if [ "$(id -u)" -eq 0 ]; then
  user=sinecloud-wl
  # Tests run side by side: a useradd may find another holding the lock.
  for _ in $(seq 50); do
    id "$user" > /dev/null 2>&1 && break
    useradd --create-home --shell /bin/sh "$user" 2> /dev/null || sleep 0.2
  done
  id "$user" > /dev/null 2>&1 || { echo "with-sway: cannot create an unprivileged user: skipped"; exit 77; }
  chown "$user:" "$runtime"
  as_user=(setpriv "--reuid=$(id -u "$user")" "--regid=$(id -g "$user")" --init-groups)
  home=$(getent passwd "$user" | cut -d: -f6)
else
  home=$HOME
fi
chmod 700 "$runtime"
cat > "$runtime/config"
chmod 644 "$runtime/config"
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 sway -c "$runtime/config" \
  > "$runtime/sway.log" 2>&1 &
sway=$!
socket= display=
for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
  display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
  [ -n "$socket" ] && [ -n "$display" ] && break
  kill -0 "$sway" 2> /dev/null || break
  sleep 0.1
done
if [ -z "$socket" ] || [ -z "$display" ]; then
  echo "with-sway: sway did not start: $(tail -n 5 "$runtime/sway.log")"
  exit 1
fi
export WAYLAND_DISPLAY=$display SWAYSOCK=$socket SWAY_PID=$sway SWAY_LOG=$runtime/sway.log SWAY_USER=$user
export COMPOSITOR_PID=$sway COMPOSITOR_LOG=$runtime/sway.log COMPOSITOR_OUTPUTS="$0 --output"
# The clients' own runtime folder, for what they may put there.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
"$@"
status=$?
rm -rf "$XDG_RUNTIME_DIR"
exit $status
