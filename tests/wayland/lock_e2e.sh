#!/usr/bin/env bash
# sinecloud-wayland --lock as a user runs it, on the private headless sway
# that with-sway.sh started (two outputs, the second at scale 2) over a
# desktop of one solid colour: the locker runs as the compositor's user,
# whose password the case sets, and every attempt is typed in one wtype
# call (keys split across calls can be lost while the new virtual
# keyboard's keymap arrives). The cases that lock need a compositor with
# ext-session-lock-v1 (sway 1.8 and later) and root (for chpasswd); the
# no-protocol case needs one without it (sway 1.7). Each skips elsewhere.
# The pam-error case writes /etc/pam.d/sinecloud-wayland for its run and
# removes it; where that file is installed it skips.
#   lock_e2e.sh CASE SINECLOUD_WAYLAND WAYLAND_GLOBALS
set -u
case=$1 program=$2 globals=$3
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"
# shellcheck source=sway.sh
. "$(dirname "$0")/sway.sh"
if [ -z "${SWAY_PID:-}" ]; then
  exec "$(dirname "$0")/with-sway.sh" "$0" "$@" < <(compositor_lines)
fi
begin_case

# The cases: the locker's options and the steps that follow its start, in
# order. A case with pam:broken starts the locker with a PAM service of a
# module that does not exist, which pam:fixed then makes the usual one. A
# locker killed leaves the outputs locked (in red, on sway), and sway lets
# a new one take over such a lock; one started beside a live one is
# refused.
#   case | options | steps
cases='
right||picture right unlocked
wrong-then-right||wrong ring:wrong locked right unlocked
edited||typo-backspace unlocked
cleared||garbage-escape unlocked
ctrl-u||garbage-ctrl-u unlocked
outputs||picture new-output output-off output-on right unlocked
killed||picture kill abandoned restart picture right unlocked
refused||picture second-lock locked right unlocked
grace-key|--grace 60|picture key unlocked
grace-over|--grace 2|after-grace key ring:typing locked garbage-escape unlocked
marker||marker ring:wrong core right unlocked clean-logs
indicator||key ring:typing escape ring:hidden caps-on bar:on caps-off bar:off right unlocked
pam-error|pam:broken|right ring:wrong pam-line locked pam:fixed right unlocked
'
line=$(echo "$cases" | grep "^$case|")
[ -n "$line" ] || [ "$case" = no-protocol ] || fail "unknown case"
IFS='|' read -r _ options steps <<< "$line"

# Whether the compositor has the lock decides which cases run.
"$globals" > "$work/globals" 2>&1 || fail "cannot list the compositor's globals: $(cat "$work/globals")"
if grep -qx ext_session_lock_manager_v1 "$work/globals"; then
  [ "$case" = no-protocol ] && { echo "this sway has ext-session-lock-v1; the case needs one without it: skipped"; exit 77; }
else
  [ "$case" != no-protocol ] && { echo "this sway has no ext-session-lock-v1 (sway 1.8 and later have it): skipped"; exit 77; }
fi

# The desktop: one colour on every output, which a locked output never
# shows and an unlocked one shows everywhere.
desktop='#3a6ea5'
sway_ipc output '*' bg "$desktop" solid_color
create_output HEADLESS-2

# The fraction of the output NAME's pixels in the desktop's colour.
desktop_share() {
  screenshot -o "$1" "$work/share.png" || fail "$1: no screenshot: $(screenshot_said)"
  convert "$work/share.png" -fill white -opaque "$desktop" -fill black +opaque white -format '%[fx:mean]' info:
}

expect_desktop() {
  local name share=0
  for name in HEADLESS-1 HEADLESS-2; do
    for _ in $(seq 50); do
      share=$(desktop_share "$name")
      awk -v s="$share" 'BEGIN { exit !(s > 0.999) }' && break
      sleep 0.2
    done
    awk -v s="$share" 'BEGIN { exit !(s > 0.999) }' || fail "$name: the desktop does not show (share $share)"
  done
  echo "the desktop shows on both outputs"
}

expect_no_desktop() {
  local name share
  for name in HEADLESS-1 HEADLESS-2; do
    share=$(desktop_share "$name")
    awk -v s="$share" 'BEGIN { exit !(s < 0.01) }' || fail "$name shows the desktop (share $share): $(tail -n 5 "$work/program.log")"
  done
}

expect_desktop

# The user runs a copy of the program: a checkout under /root is closed to
# other users.
bin=$(mktemp -d)
trap 'rm -rf "$bin"; end_case' EXIT
chmod 755 "$bin"
cp "$program" "$bin/sinecloud-wayland" && chmod 755 "$bin/sinecloud-wayland" || fail "cannot copy the program"
program=$bin/sinecloud-wayland

if [ "$case" = no-protocol ]; then
  [ -n "${SWAY_USER:-}" ] && as_user=(setpriv "--reuid=$(id -u "$SWAY_USER")" "--regid=$(id -g "$SWAY_USER")" --init-groups)
  start_program --lock
  expect_exit "without the protocol" 1 100
  [ "$(wc -l < "$work/program.log")" = 1 ] || fail "expected one line, got: $(cat "$work/program.log")"
  grep -q 'ext_session_lock_manager_v1' "$work/program.log" || fail "it does not name the protocol: $(cat "$work/program.log")"
  echo "it said: $(cat "$work/program.log")"
  expect_desktop
  exit 0
fi
[ -n "${SWAY_USER:-}" ] || { echo "the case gives the compositor's user a password: it needs root: skipped"; exit 77; }

# The password the case gives the user, with a character of two bytes so
# that Backspace must take back a whole character. A wrong attempt is this
# with something before it.
password='Pässwort-42'
printf '%s:%s\n' "$SWAY_USER" "$password" | chpasswd || fail "chpasswd failed"
# The user's password is locked again at the end.
trap 'usermod -p "!" "$SWAY_USER"; rm -rf "$bin"; end_case' EXIT
home=$(getent passwd "$SWAY_USER" | cut -d: -f6)
as_user=(setpriv "--reuid=$(id -u "$SWAY_USER")" "--regid=$(id -g "$SWAY_USER")" --init-groups env -i PATH=/usr/bin:/bin
         HOME="$home" LANG=C.UTF-8 WAYLAND_DISPLAY="$WAYLAND_DISPLAY")

service=/etc/pam.d/sinecloud-wayland
if [ "$options" = pam:broken ]; then
  options=
  [ -e "$service" ] && { echo "$service is installed, and not the case's to change: skipped"; exit 77; }
  echo 'auth required pam_sinecloud_no_such_module.so' > "$service"
  trap 'rm -f "$service"; usermod -p "!" "$SWAY_USER"; rm -rf "$bin"; end_case' EXIT
fi

# Types TEXT... as wtype's arguments, in one call.
type_keys() { wtype -s 300 "$@" || fail "wtype $* failed"; }

# The indicator's ring on the output NAME, in one of its colours or none:
# sampled at the ring's middle right, left, above and below, where the
# program draws it at the output's own pixels. The typing mark may cover
# one of the four.
declare -A ring_colours=([typing]=2f6fb0 [checking]=d0a020 [wrong]=c03030)
ring_matches() {
  local name=$1 mode=$2 width height outer inner middle cx cy hits=0 point pixel
  screenshot -o "$name" "$work/ring.png" || return 1
  read -r width height < <(identify -format '%w %h' "$work/ring.png")
  outer=$(( (width < height ? width : height) / 8 )); [ "$outer" -lt 8 ] && outer=8
  inner=$(( outer - (outer / 4 > 3 ? outer / 4 : 3) ))
  middle=$(( (outer + inner) / 2 )) cx=$((width / 2)) cy=$((height / 2))
  for point in "$((cx + middle)),$cy" "$((cx - middle)),$cy" "$cx,$((cy - middle))" "$cx,$((cy + middle))"; do
    pixel=$(convert "$work/ring.png" -format "%[hex:p{$point}]" info: | cut -c1-6 | tr 'A-F' 'a-f')
    if [ "$mode" = hidden ]; then
      case " ${ring_colours[*]} " in *" $pixel "*) ;; *) hits=$((hits + 1)) ;; esac
    elif [ "$pixel" = "${ring_colours[$mode]}" ]; then
      hits=$((hits + 1))
    fi
  done
  [ "$mode" = hidden ] && [ "$hits" = 4 ] && return 0
  [ "$mode" != hidden ] && [ "$hits" -ge 3 ]
}
expect_ring() {
  local mode=$1 name
  for name in HEADLESS-1 HEADLESS-2; do
    for _ in $(seq 75); do ring_matches "$name" "$mode" && break; sleep 0.2; done
    ring_matches "$name" "$mode" || fail "$name: the indicator is not $mode: $(tail -n 5 "$work/program.log")"
  done
  echo "the indicator shows $mode on both outputs"
}

# The Caps Lock bar under the ring, on HEADLESS-1 (1024 x 768: ring 96
# pixels out and 24 wide).
expect_bar() {
  local want=$1 pixel
  for _ in $(seq 75); do
    screenshot -o HEADLESS-1 "$work/bar.png" &&
      pixel=$(convert "$work/bar.png" -format '%[hex:p{512,516}]' info: | cut -c1-6 | tr 'A-F' 'a-f')
    { [ "$want" = on ] && [ "${pixel:-}" = e07010 ]; } || { [ "$want" = off ] && [ "${pixel:-}" != e07010 ]; } && break
    sleep 0.2
  done
  { [ "$want" = on ] && [ "$pixel" = e07010 ]; } || { [ "$want" = off ] && [ "$pixel" != e07010 ]; } ||
    fail "the Caps Lock bar is not $want (pixel $pixel)"
  echo "the Caps Lock bar is $want"
}

# Still running and still locked.
expect_locked() {
  expect_running "locked" 0.5
  expect_no_desktop
  echo "still locked, no desktop"
}

# A dead locker's outputs stay locked: neither the desktop nor a picture.
expect_abandoned() {
  local name colours
  expect_no_desktop
  for name in HEADLESS-1 HEADLESS-2; do
    screenshot -o "$name" "$work/$name.png" || fail "$name: no screenshot: $(screenshot_said)"
    colours=$(identify -format '%k' "$work/$name.png")
    [ "$colours" -lt 16 ] || fail "$name shows a picture ($colours colours) after the locker died"
  done
  echo "both outputs locked and blank"
}

# Everything that could hold the marker password: what the locker
# printed, and its memory after the attempt.
expect_clean() {
  local where
  for where in "$@"; do
    grep -a -q -F "$marker" "$where" && fail "the password is in $(basename "$where")"
  done
  echo "the password is in none of: $(basename -a "$@" | tr '\n' ' ')"
}

marker="Mk-$RANDOM$RANDOM-sine"
# shellcheck disable=SC2086
start_program --lock --counter 0x12345678:1000003 $options
for step in $steps; do
  case $step in
    picture)
      expect_output HEADLESS-1 1024x768
      expect_output HEADLESS-2 800x600
      expect_same_picture HEADLESS-1 HEADLESS-2
      expect_no_desktop
      ;;
    right) type_keys "$password" -k Return ;;
    wrong) type_keys "x$password" -k Return ;;
    typo-backspace) type_keys "${password}ä" -k BackSpace -k Return ;;
    garbage-escape) type_keys "garbage" -k Escape "$password" -k Return ;;
    garbage-ctrl-u) type_keys "garbage" -M ctrl u -m ctrl "$password" -k Return ;;
    marker) type_keys "$marker" -k Return ;;
    key) type_keys x ;;
    escape) type_keys -k Escape ;;
    # wtype's own keymap has no Caps Lock key: it locks the modifier
    # itself, for as long as it runs.
    caps-on)
      wtype -M capslock -s 12000 -m capslock &
      caps=$!
      pids+=("$caps")
      ;;
    caps-off) wait "$caps" || fail "wtype failed" ;;
    ring:*) expect_ring "${step#ring:}" ;;
    bar:*) expect_bar "${step#bar:}" ;;
    locked) expect_locked ;;
    abandoned) expect_abandoned ;;
    unlocked)
      expect_exit "unlock" 0 200
      expect_desktop
      ;;
    after-grace) sleep 3 ;;
    new-output)
      create_output HEADLESS-3
      expect_output HEADLESS-3 640x480
      expect_same_picture HEADLESS-1 HEADLESS-2 HEADLESS-3
      ;;
    output-off)
      sway_ipc output HEADLESS-3 disable
      expect_locked
      rm -f "$work/HEADLESS-1.png"
      expect_output HEADLESS-1 1024x768
      ;;
    output-on)
      sway_ipc output HEADLESS-3 enable
      rm -f "$work/HEADLESS-3.png"
      expect_output HEADLESS-3 640x480
      ;;
    kill)
      kill -9 "$(program_pid)"
      expect_exit "kill -9" 137 50
      ;;
    restart) start_program --lock --counter 0x12345678:1000003 ;;
    second-lock)
      timeout 60 "${as_user[@]}" "$program" --lock > "$work/second.log" 2>&1
      code=$?
      [ "$code" = 1 ] || fail "a second locker: exit code $code, not 1: $(cat "$work/second.log")"
      [ "$(wc -l < "$work/second.log")" = 1 ] || fail "expected one line, got: $(cat "$work/second.log")"
      grep -q 'refused the lock' "$work/second.log" || fail "it said: $(cat "$work/second.log")"
      echo "a second locker said: $(cat "$work/second.log")"
      ;;
    core)
      command -v gcore > /dev/null || { echo "gcore (gdb) is not installed: skipped"; exit 77; }
      gcore -o "$work/core" "$(program_pid)" > "$work/gcore.log" 2>&1 || fail "gcore failed: $(tail -n 3 "$work/gcore.log")"
      expect_clean "$work/program.log" "$work/core.$(program_pid)"
      rm -f "$work/core.$(program_pid)"
      ;;
    clean-logs) expect_clean "$work/program.log" ;;
    pam-line)
      grep -q 'sinecloud-wayland: PAM service sinecloud-wayland: ' "$work/program.log" ||
        fail "no line about PAM's failure: $(cat "$work/program.log")"
      echo "it said: $(cat "$work/program.log")"
      ;;
    pam:fixed) cp /etc/pam.d/common-auth "$service" ;;
    *) fail "unknown step $step" ;;
  esac
done
exit 0
