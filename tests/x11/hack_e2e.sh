#!/usr/bin/env bash
# sinecloud for X11 as people run it, on the private Xvfb display that
# with-xvfb.sh started: in its own window, in a given window, on
# $XSCREENSAVER_WINDOW, started by the real XScreenSaver daemon (also as
# the entry sinecloud-xscreensaver-add puts in a user's list), and with bad
# input.
#   hack_e2e.sh CASE SINECLOUD MAKE_WINDOW
set -u
case=$1 hack=$2 make_window=$3
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"
# shellcheck source=../users.sh
. "$(dirname "$0")/../users.sh"
begin_case
chmod 755 "$work"

# The screenshots check a picture lit somewhere, so every run draws the
# same attractors: the counter sequence of the golden run A.
counter=0x12345678:1000003

hack_pid() { cat "$work/pid"; }

# Runs sinecloud with its output in $work/hack.log, or with the standard
# stream that $hack_output names closed ("no-stdout", "no-stderr") or a
# pipe nobody reads ("gone-pipe"); its exit code goes to $work/exit.
run_hack() {
  case ${hack_output:-log} in
    log) exec > "$work/hack.log" 2>&1 ;;
    no-stdout) exec >&- 2> "$work/hack.log" ;;
    no-stderr) exec > "$work/hack.log" 2>&- ;;
    gone-pipe) exec 2> "$work/hack.log" ;;
  esac
  "$hack" "$@" &
  echo $! > "$work/pid"
  wait $!
  # Renamed into place, so that a reader never finds it empty.
  echo $? > "$work/exit.part" && mv "$work/exit.part" "$work/exit"
}

# Starts sinecloud in the background, as run_hack runs it.
start_hack() {
  rm -f "$work/exit"
  rm -f "$work/pid"
  if [ "${hack_output:-log}" = gone-pipe ]; then
    (run_hack "$@") | true &
  else
    (run_hack "$@") &
  fi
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

# The window's name keeps changing: frames are still drawn.
expect_frames() {
  local window=$1 what=$2 first now
  first=$(xprop -id "$window" WM_NAME 2> /dev/null)
  for _ in $(seq 30); do
    sleep 0.1
    now=$(xprop -id "$window" WM_NAME 2> /dev/null)
    [ "$now" != "$first" ] && { echo "$what: frames go on"; return 0; }
  done
  fail "$what: the picture froze at $first"
}

# Waits until the window shows an attractor that has recorded at least
# FRAMES frames, and prints its caption.
wait_for_age() {
  local window=$1 frames=$2 name age=0
  for _ in $(seq 200); do
    name=$(xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p')
    echo "$name" | grep -Eq "$caption_long" && age=${name##* }
    [ "$age" -ge "$frames" ] && { echo "$name"; return 0; }
    sleep 0.05
  done
  return 1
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

# The real XScreenSaver daemon, which refuses to run as root, runs as an
# unprivileged user, with a home of this run's own (cases run at once) and
# a copy of sinecloud it can run (in $work/bin, on its PATH) wherever the
# build tree lives.
daemon_user() {
  command -v xscreensaver > /dev/null || fail "xscreensaver is not installed"
  home=$work/home
  mkdir -p "$home"
  if [ "$(id -u)" -eq 0 ]; then
    user=sinecloud-xss
    unprivileged_user "$user" || { echo "cannot create an unprivileged user: skipped"; exit 77; }
    chown "$user" "$home" || fail "cannot give $home to $user"
    as_user() { runuser -u "$user" -- env HOME="$home" DISPLAY="$DISPLAY" PATH="$work/bin:$PATH" "$@"; }
    as_user test -w "$home" || fail "$user cannot write $home: $(ls -ld "$work" "$home"; id "$user")"
  else
    user=$(id -un)
    as_user() { env HOME="$home" DISPLAY="$DISPLAY" PATH="$work/bin:$PATH" "$@"; }
  fi
  mkdir -p "$work/bin"
  cp "$hack" "$work/sinecloud"
  cp "$hack" "$work/bin/sinecloud"
  chmod 755 "$work/sinecloud" "$work/bin" "$work/bin/sinecloud"
}

start_daemon() {
  as_user xscreensaver -no-splash -verbose > "$work/daemon.log" 2>&1 &
  daemon=$!
  pids+=($daemon)
  for _ in $(seq 100); do as_user xscreensaver-command -version > /dev/null 2>&1 && break; sleep 0.1; done
}

# sinecloud-xscreensaver-add, copied where the user can run it whoever owns
# the checkout.
add_command() {
  cp "$(dirname "$0")/../../packaging/sinecloud-xscreensaver-add" "$work/bin/"
  chmod 755 "$work/bin/sinecloud-xscreensaver-add"
  echo "$work/bin/sinecloud-xscreensaver-add"
}

stop_daemon() {
  as_user xscreensaver-command -exit > /dev/null 2>&1
  for _ in $(seq 50); do kill -0 "$daemon" 2> /dev/null || break; sleep 0.1; done
  kill "$daemon" 2> /dev/null
  wait "$daemon" 2> /dev/null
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
    # A \n in the first two columns is a newline inside one word.
    while IFS='|' read -r environment args code message; do
      [ -z "$code" ] && continue
      IFS=' ' read -r -a assignments <<< "$environment"
      IFS=' ' read -r -a words <<< "$args"
      for i in "${!assignments[@]}"; do printf -v "assignments[$i]" '%b' "${assignments[$i]}"; done
      for i in "${!words[@]}"; do printf -v "words[$i]" '%b' "${words[$i]}"; done
      env "${assignments[@]}" "$hack" "${words[@]}" > "$work/out" 2> "$work/err"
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
|-delay 999999999|2|-delay: '999999999' is not a whole number of microseconds from 0 to 100000000
|-delay|2|-delay: missing value
|-window-id xyz|2|-window-id: 'xyz'
|-bogus|2|-bogus: unknown option
|-x\ny|2|-x\x0ay: unknown option
XSCREENSAVER_WINDOW=a\nb|-root|1|XSCREENSAVER_WINDOW: 'a\x0ab'
|-window-id \t1|2|-window-id: '\x091'
SINECLOUD_KERNELS=bogus||2|SINECLOUD_KERNELS=bogus: not auto, portable, sse2, avx2, simd128 or neon
SINECLOUD_KERNELS=SSE2|-root|2|SINECLOUD_KERNELS=SSE2
TABLE
    ;;
  daemon)
    daemon_user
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
    start_daemon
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
  add-to-list)
    # sinecloud-xscreensaver-add, as the user runs it, on no file, on
    # settings without a list, on a list of the user's own and on one that
    # has sinecloud (disabled) already: it adds one entry, keeps every other
    # line and a backup, changes nothing the second time, and the daemon
    # then runs sinecloud as that entry.
    daemon_user
    add=$(add_command)
    file=$home/.xscreensaver
    # The system's list as a user's file holds it, open for one more entry.
    defaults_list() {
      sed -n '/^\*programs:/,/[^\\]$/p' /etc/X11/app-defaults/XScreenSaver | sed '1s/^\*//; $s/[[:space:]]*$/\\/'
    }
    defaults=$(defaults_list | grep -c '\\n')
    [ "$defaults" -gt 10 ] || fail "no programs list in /etc/X11/app-defaults/XScreenSaver"
    settings='timeout:	1:00:00
lock:		False
splash:		False
fade:		False
unfade:		False'
    # start | the entry sinecloud is | whether the command adds it
    while IFS='|' read -r start expected adds; do
      [ -z "$start" ] && continue
      rm -f "$file" "$file.before-sinecloud" "$work/original"
      case $start in
        settings) printf '%s\n' "$settings" > "$work/original" ;;
        own-list) printf '%s\n' "$settings" '# the list I chose' 'programs:	\' \
                    '  "My maze"	maze --root \n\' '-  GL:		gears --root \n\' '		qix --root \n' \
                    'pointerHysteresis: 10' > "$work/original" ;;
        disabled) printf '%s\n' "$settings" 'programs:	\' '		qix --root \n\' '-		sinecloud --root \n' \
                    > "$work/original" ;;
        # A visual, then a name, then the command; a visual with a hyphen.
        visual-named) printf '%s\n' "$settings" 'programs:	\' '		qix --root \n\' \
                        '  GL:	"Sine cloud"	sinecloud --root \n' > "$work/original" ;;
        visual-hyphen) printf '%s\n' "$settings" 'programs:	\' '		qix --root \n\' '  maze --root \n\' \
                         '- default-n:	sinecloud --root \n' > "$work/original" ;;
        # The resource form the system's file has, which the daemon ignores
        # in this file (it runs the system's list), and two lists, of which
        # it takes the last.
        star-list) printf '%s\n' "$settings" '*programs:	\' '		qix --root \n\' '  GL:	"Maze" maze --root \n' \
                     > "$work/original" ;;
        two-lists) printf '%s\n' 'programs: qix --root \n' "$settings" 'programs:	\' '		maze --root \n\' \
                     '		deco --root \n\' '		qix --root' > "$work/original" ;;
      esac
      [ "$expected" = defaults+1 ] && expected=$((defaults + 1))
      [ -f "$work/original" ] && { chmod 644 "$work/original"; cp "$work/original" "$file"; chown "$user" "$file" 2> /dev/null; }
      # A daemon already running, as a user's is; it tells a changed file by
      # its time in whole seconds.
      [ "$adds" = yes ] && { start_daemon; sleep 1.1; }
      as_user "$add" > "$work/add.out" 2>&1 || fail "$start: the command failed: $(cat "$work/add.out")"
      number=$(sed -n 's/.*xscreensaver-command -select \([0-9]*\)$/\1/p' "$work/add.out")
      [ "$number" = "$expected" ] || fail "$start: sinecloud is entry '$number', not $expected: $(cat "$work/add.out")"
      [ "$(grep -c 'sinecloud --root' "$file")" = 1 ] || fail "$start: not one sinecloud entry: $(grep sinecloud "$file")"
      if [ ! -f "$work/original" ]; then
        [ -e "$file.before-sinecloud" ] && fail "$start: a backup of no file"
        grep -v 'sinecloud --root' "$file" | cmp -s - <(defaults_list) || fail "$start: not the defaults' list"
      elif [ "$adds" = yes ]; then
        cmp -s "$work/original" "$file.before-sinecloud" || fail "$start: the backup differs from the file before"
        # Every line stays but the list's last, which gains a continuation.
        lost=$(grep -vxF -f "$file" "$work/original")
        if [ -n "$lost" ]; then
          [ "$(echo "$lost" | wc -l)" = 1 ] && grep -qxF -e "$lost\\" -e "$lost\\n\\" "$file" ||
            fail "$start: lines lost: $lost"
        fi
        # Lines gained: that one, or where there was no list the defaults'.
        grep -vxF -f "$work/original" "$file" | grep -v 'sinecloud --root' > "$work/gained"
        if grep -qi '^programs:' "$work/original"; then
          [ "$(wc -l < "$work/gained")" -le 1 ] || fail "$start: lines changed: $(diff "$work/original" "$file")"
        else
          defaults_list | cmp -s - "$work/gained" || fail "$start: not the defaults' list: $(diff "$work/original" "$file" | head)"
        fi
      else
        cmp -s "$work/original" "$file" || fail "$start: a list with sinecloud changed: $(diff "$work/original" "$file")"
        [ -e "$file.before-sinecloud" ] && fail "$start: a backup though nothing changed"
      fi
      cp "$file" "$work/after"
      as_user "$add" > "$work/add.out" 2>&1 || fail "$start: the second run failed: $(cat "$work/add.out")"
      cmp -s "$file" "$work/after" || fail "$start: the second run changed the file: $(diff "$work/after" "$file")"
      grep -q "already entry $expected " "$work/add.out" || fail "$start: the second run said: $(cat "$work/add.out")"
      echo "$start: sinecloud is entry $number; every other line kept; the second run changed nothing"
      [ "$adds" = yes ] || continue
      # The daemon, running before, asked for that entry, runs this
      # sinecloud on its window.
      as_user xscreensaver-command -select "$number" > /dev/null 2>&1 ||
        fail "$start: xscreensaver-command -select $number failed: $(cat "$work/daemon.log")"
      pid=""
      for _ in $(seq 150); do
        for candidate in $(pgrep -u "$user" -x sinecloud); do
          [ "$(readlink "/proc/$candidate/exe")" = "$work/bin/sinecloud" ] && pid=$candidate
        done
        [ -n "$pid" ] && break
        sleep 0.1
      done
      [ -n "$pid" ] || fail "$start: the daemon did not run sinecloud as entry $number: $(tail -n 20 "$work/daemon.log")"
      tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -- '--root' || fail "$start: sinecloud runs without --root"
      tr '\0' '\n' < "/proc/$pid/environ" | grep -q '^XSCREENSAVER_WINDOW=' || fail "$start: no \$XSCREENSAVER_WINDOW"
      echo "$start: xscreensaver-command -select $number runs sinecloud --root (pid $pid)"
      as_user xscreensaver-command -deactivate > /dev/null 2>&1
      for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2> /dev/null && fail "$start: sinecloud still runs 10 s after -deactivate"
      stop_daemon
    done <<'TABLE'
missing|defaults+1|yes
settings|defaults+1|yes
own-list|4|yes
disabled|2|no
visual-named|2|no
visual-hyphen|3|no
star-list|defaults+1|yes
two-lists|4|yes
TABLE
    as_user "$add" --bogus > "$work/add.out" 2> "$work/add.err"
    [ $? = 2 ] && [ "$(wc -l < "$work/add.err")" = 1 ] || fail "--bogus: $(cat "$work/add.err")"
    ;;
  add-hostile)
    # sinecloud-xscreensaver-add on files it must edit with care or refuse:
    # a link's target edited in place of the link, modes kept, and what it
    # cannot edit soundly refused with one line, nothing changed, nothing
    # left behind; then two runs at once, and runs ended by signals.
    daemon_user
    add=$(add_command)
    file=$home/.xscreensaver
    list() {
      printf '%s\n' 'timeout:	1:00:00' 'programs:	\' '  "My maze"	maze --root \n\' '		qix --root \n' 'lock: False'
    }
    # A list of COUNT entries, each of about 50 bytes.
    long_list() {
      awk -v count="$1" 'BEGIN { print "programs: \\"; for (i = 0; i < count; i++) printf "  GL: \"Hack %d\" hack%d --root --option %d \\n\\\n", i, i, i; print "  qix --root \\n" }'
    }
    fresh_home() {
      rm -rf "$home"
      mkdir -p "$home"
      chmod 755 "$home"
    }
    owned() { [ "$(id -u)" -eq 0 ] && chown -R -h "$user" "$home"; return 0; }
    # Every name, type, mode, link and byte in the home folder.
    snapshot() { (cd "$home" && find . -printf '%p %y %m %l\n' | sort && find . -type f -print0 | sort -z | xargs -0r cat) | md5sum; }
    # What a run may leave: never a temporary file.
    no_temporaries() {
      local left
      left=$(cd "$home" && find . -name '.xscreensaver.??????' -o -name '.xscreensaver.before-sinecloud.??????' -o \
               -path './dotfiles/settings.??????')
      [ -z "$left" ] || fail "$1: temporary files left: $left"
    }
    # start | exit code | what the one line of a refusal says | arguments
    while IFS='|' read -r start code says arguments; do
      [ -z "$start" ] && continue
      fresh_home
      case $start in
        link | link-private)
          mkdir "$home/dotfiles"
          list > "$home/dotfiles/settings"
          ln -s dotfiles/settings "$file"
          [ "$start" = link ] && chmod 640 "$home/dotfiles/settings" || chmod 600 "$home/dotfiles/settings" ;;
        private) list > "$file"; chmod 600 "$file" ;;
        read-only) list > "$file"; chmod 444 "$file" ;;
        crlf) list | sed 's/$/\r/' > "$file" ;;
        near-limit) long_list 18000 > "$file" ;;
        too-large) long_list 24000 > "$file" ;;
        one-long-line) awk 'BEGIN { printf "programs: "; for (i = 0; i < 200000; i++) printf "qix \\n"; print "" }' > "$file" ;;
        extra-argument) list > "$file" ;;
        backup-folder) list > "$file"; mkdir "$file.before-sinecloud" ;;
        dangling) ln -s dotfiles/settings "$file" ;;
      esac
      owned
      before=$(snapshot)
      [ -e "$file" ] && cp "$file" "$work/original"
      # shellcheck disable=SC2086  # the arguments are words
      as_user "$add" $arguments > "$work/add.out" 2> "$work/add.err" < /dev/null
      status=$?
      [ "$status" = "$code" ] || fail "$start: exit code $status, not $code: $(cat "$work/add.out" "$work/add.err")"
      no_temporaries "$start"
      if [ "$code" != 0 ]; then
        [ "$(wc -l < "$work/add.err")" = 1 ] && grep -qF -- "$says" "$work/add.err" ||
          fail "$start: not one line saying '$says': $(cat "$work/add.err")"
        [ -s "$work/add.out" ] && fail "$start: it printed: $(cat "$work/add.out")"
        [ "$(snapshot)" = "$before" ] || fail "$start: the home folder changed: $(ls -la "$home")"
        echo "$start: refused, nothing changed: $(cat "$work/add.err")"
        continue
      fi
      grep -q 'sinecloud is entry' "$work/add.out" || fail "$start: it said: $(cat "$work/add.out")"
      real=$file
      if [ "$start" = link ] || [ "$start" = link-private ]; then
        [ -L "$file" ] && [ "$(readlink "$file")" = dotfiles/settings ] ||
          fail "$start: $file is no longer the link: $(ls -la "$file")"
        real=$home/dotfiles/settings
      fi
      [ "$(grep -c 'sinecloud --root' "$real")" = 1 ] || fail "$start: not one sinecloud entry in $real"
      cmp -s "$work/original" "$file.before-sinecloud" || fail "$start: the backup is not the file before"
      # No mode widened, of the file or of its backup.
      modes=$(stat -c %a "$real" "$file.before-sinecloud" | tr '\n' ' ')
      case $start in
        link) [ "$modes" = "640 640 " ] || fail "$start: modes $modes, not 640" ;;
        link-private | private) [ "$modes" = "600 600 " ] || fail "$start: modes $modes, not 600" ;;
      esac
      echo "$start: $(head -n 1 "$work/add.out"); modes $modes"
    done <<'ROWS'
link|0||
link-private|0||
private|0||
near-limit|0||
read-only|1|read-only|
crlf|1|CR LF|
too-large|1|larger than 1 MB|
one-long-line|1|larger than 1 MB|
extra-argument|2|now: unexpected argument|--help now
backup-folder|1|is a folder|
dangling|1|which does not exist|
ROWS

    # Two runs at once: one adds the entry, the other finds it; the backup
    # is the file before either.
    for pair in $(seq 20); do
      fresh_home
      list > "$file"
      owned
      as_user "$add" > "$work/first.out" 2>&1 &
      first=$!
      as_user "$add" > "$work/second.out" 2>&1
      second=$?
      wait "$first" && [ "$second" = 0 ] || fail "two at once ($pair): $(cat "$work/first.out" "$work/second.out")"
      [ "$(grep -c 'sinecloud --root' "$file")" = 1 ] || fail "two at once ($pair): $(grep sinecloud "$file")"
      list | cmp -s - "$file.before-sinecloud" || fail "two at once ($pair): the backup is not the file before"
      cat "$work/first.out" "$work/second.out" | grep -q 'already entry' || fail "two at once ($pair): neither found the other's entry"
    done
    echo "two at once, 20 times: one entry, the backup the file before"

    # A signal at any moment of a run (under /bin/sh, whatever shell that
    # is): no temporary file stays, and the file is either the old one or
    # the whole new one.
    ended=0
    for run in $(seq 30); do
      fresh_home
      long_list 18000 > "$file"
      owned
      as_user "$add" > /dev/null 2>&1 &
      adding=$!
      sleep "$(printf '0.%03d' $((RANDOM % 400)))"
      if [ $((run % 2)) = 0 ]; then signal=TERM; else signal=HUP; fi
      # The shell the user runs, never runuser around it: runuser passes a
      # signal on and kills the shell 2 s later, which a busy machine's slow
      # sync outlasts, before the shell has removed its temporary file. Not
      # yet started: again, until it is or the run has ended.
      until pkill "-$signal" -u "$user" -f "^/bin/sh $add\$" 2> /dev/null; do
        kill -0 "$adding" 2> /dev/null || break
        sleep 0.01
      done
      wait "$adding"
      status=$?
      [ "$status" -gt 128 ] && ended=$((ended + 1))
      no_temporaries "SIG$signal ($run)"
      if grep -q 'sinecloud --root' "$file"; then
        [ "$(tail -n 1 "$file")" = '				sinecloud --root			    \n' ] || fail "SIG$signal ($run): a file cut short"
      else
        long_list 18000 | cmp -s - "$file" || fail "SIG$signal ($run): the file changed without the entry"
      fi
    done
    [ "$ended" -gt 0 ] || fail "no signal arrived during a run"
    echo "30 runs, $ended ended by SIGTERM or SIGHUP: no temporary file left, each file whole"
    ;;
  add-full-disk)
    # sinecloud-xscreensaver-add on a full disk, at each of its writes: one
    # line naming the file it could not write and why, exit code 1 (2 is
    # for a bad option), and the file and its earlier backup kept byte for
    # byte.
    [ "$(id -u)" -eq 0 ] || { echo "mounting a small file system needs root: skipped"; exit 77; }
    disk=$work/disk
    mkdir -p "$disk" "$work/bin"
    mount -t tmpfs -o size=256k,mode=755 tmpfs "$disk" 2> /dev/null || { echo "cannot mount a tmpfs: skipped"; exit 77; }
    trap 'umount "$disk"; end_case' EXIT
    add=$(add_command)
    file=$disk/.xscreensaver
    settings() {
      printf '%s\n' 'programs:	\' '		maze --root \n\' '		qix --root \n'
      for i in $(seq "$2"); do printf '# %s line %03d of the notes kept here\n' "$1" "$i"; done
    }
    # bytes free when it runs | the file it cannot write
    while IFS='|' read -r free names; do
      [ -z "$free" ] && continue
      rm -f "$disk"/.xscreensaver* "$disk/filler"
      # An earlier backup smaller than the file: one written in place would
      # be cut short.
      settings now 400 > "$file"
      settings before 150 > "$file.before-sinecloud"
      cp "$file" "$work/original"
      cp "$file.before-sinecloud" "$work/old-backup"
      cat /dev/zero > "$disk/filler" 2> /dev/null
      truncate -s "-$free" "$disk/filler"
      HOME=$disk "$add" > "$work/add.out" 2> "$work/add.err" < /dev/null
      status=$?
      [ "$status" = 1 ] || fail "$free bytes free: exit code $status: $(cat "$work/add.out" "$work/add.err")"
      [ "$(wc -l < "$work/add.err")" = 1 ] && grep -qF "cannot write $names: No space left on device" "$work/add.err" ||
        fail "$free bytes free: not one line naming $names and the full disk: $(cat "$work/add.err")"
      cmp -s "$work/original" "$file" || fail "$free bytes free: the file changed"
      cmp -s "$work/old-backup" "$file.before-sinecloud" || fail "$free bytes free: the earlier backup changed"
      left=$(cd "$disk" && ls -A | grep -v -x -e filler -e .xscreensaver -e .xscreensaver.before-sinecloud)
      [ -z "$left" ] || fail "$free bytes free: left behind: $left"
      echo "$free bytes free: $(cat "$work/add.err"); the file and the earlier backup kept"
    done <<ROWS
0|$file
8192|$file
20480|the backup $file.before-sinecloud
28672|the backup $file.before-sinecloud
ROWS
    ;;
  save-fifo)
    # A FIFO at the save's name is refused with one line, rather than held
    # open until someone reads it; q then ends the program at once.
    mkdir "$work/saves"
    cd "$work/saves" || fail "no folder"
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    xdotool windowfocus --sync "$window" 2> /dev/null
    # The name holds the attractor's seed and age: FIFOs for the next 60 s
    # of it. Should another attractor come first, its frame is saved, and
    # the test tries again.
    for attempt in 1 2 3; do
      caption=$(wait_for_age "$window" 40) || fail "no attractor recorded for 40 frames"
      seed=$(echo "$caption" | sed -n 's/^#[0-9]* \[\([0-9A-F]\{8\}\)\].*/\1/p')
      age=${caption##* }
      # One process for them all: a busy machine forks slowly.
      # shellcheck disable=SC2046
      mkfifo $(seq -f "sinecloud-$seed-%.0f.png" "$age" $((age + 1800))) || fail "mkfifo failed"
      # What this attempt's s printed.
      seen=$(wc -l < "$work/hack.log")
      printed() { tail -n +$((seen + 1)) "$work/hack.log"; }
      xdotool key --window "$window" s
      for _ in $(seq 50); do printed | grep -q -e 'cannot save' -e '^saved ' && break; sleep 0.1; done
      printed | grep -q 'cannot save' && break
      printed | grep -q '^saved ' || fail "s printed nothing within 5 s: $(printed)"
      echo "attempt $attempt: another attractor came first: $(printed | grep '^saved ')"
      rm -f ./sinecloud-*.png
    done
    [ "$(printed | grep -c 'cannot save')" = 1 ] && printed | grep -q "sinecloud-$seed-[0-9]*\.png: not a regular file" ||
      fail "a FIFO at the save's name: $(printed)"
    echo "s: $(printed | grep 'cannot save')"
    xdotool key --window "$window" q
    expect_exit_zero "q after the refused save" 30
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
    # s saves the frame with its recipe and prints the command line that
    # draws it again; n moves on to the next attractor.
    mkdir "$work/saves"
    cd "$work/saves" || fail "no folder"
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    # An attractor that has recorded for 40 frames, drawn over the trails of
    # the candidates before it, on the window's own uneven clock.
    wait_for_age "$window" 40 > /dev/null || fail "no attractor recorded for 40 frames"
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
    [ "$command" = "sinecloud-render --replay $saved --png ${saved%.png}-render.png" ] || fail "s printed $command"
    # The printed command line, run, draws the saved picture word for word.
    read -r -a words <<< "$command"
    render=$(dirname "$hack")/../tool/sinecloud-render
    "$render" "${words[@]:1}" --hashes > "$work/render.tsv" 2> "$work/render.err" ||
      fail "the printed command failed: $(cat "$work/render.err")"
    [ -s "$work/render.err" ] && fail "the printed command said: $(cat "$work/render.err")"
    tail -n 1 "$work/render.tsv" | grep -q "\[$seed\]" || fail "the command draws $(tail -n 1 "$work/render.tsv")"
    replayed=${saved%.png}-render.png
    [ -s "$replayed" ] || fail "the command wrote no $replayed"
    differing=$(compare -metric AE "$saved" "$replayed" null: 2>&1)
    [ "$differing" = 0 ] || fail "the replay differs from the saved frame in $differing pixels"
    echo "the printed command draws $saved again, word for word"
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
  closed-streams)
    # A closed standard stream is the null device, and a pipe nobody reads
    # fails as a write: a save's lines, or its failure's, never reach the X
    # connection nor end the program.
    for mode in no-stdout no-stderr gone-pipe; do
      mkdir "$work/$mode"
      cd "$work/$mode" || fail "no folder"
      hack_output=$mode start_hack -counter "$counter"
      window=$(wait_for_name '^#' 60) || fail "$mode: no window appeared"
      xdotool windowfocus --sync "$window" 2> /dev/null
      xdotool key --window "$window" s
      for _ in $(seq 50); do ls sinecloud-*.png > /dev/null 2>&1 && break; sleep 0.1; done
      ls sinecloud-*.png > /dev/null 2>&1 || fail "$mode: s saved nothing"
      expect_frames "$window" "$mode, after a save"
      # A save that fails, its folder gone.
      cd "$work" && rm -rf "${work:?}/$mode"
      xdotool key --window "$window" s
      expect_frames "$window" "$mode, after a failed save"
      xdotool key --window "$window" q 2> /dev/null
      expect_exit_zero "$mode: q" 30
      # xdotool's release of q went to the window that is gone: release it
      # here, or the server repeats it into the next window.
      xdotool keyup q
      pids=("${pids[@]:0:${#pids[@]}-2}")
      wait 2> /dev/null
    done
    ;;
  held-s)
    # s held down on a large window: the picture goes on while the saves
    # are written, each frame is saved at most once, and the presses that
    # come during a save are combined.
    mkdir "$work/saves"
    cd "$work/saves" || fail "no folder"
    start_hack -counter "$counter"
    window=$(wait_for_name '^#' 60) || fail "no window appeared"
    xdotool windowsize "$window" 2560 1920
    wait_for_age "$window" 10 > /dev/null || fail "no attractor recorded for ten frames"
    read -r width height < <(size_of "$window")
    [ "$width x $height" = "2560 x 1920" ] || fail "the window is $width x $height"
    stdbuf -oL xprop -spy -id "$window" WM_NAME 2> /dev/null |
      while read -r _; do echo "${EPOCHREALTIME/./}"; done > "$work/frames" &
    pids+=($!)
    xdotool windowfocus --sync "$window" 2> /dev/null
    sleep 0.5
    start=${EPOCHREALTIME/./}
    # shellcheck disable=SC2046
    xdotool key --window "$window" --delay 0 $(printf 's %.0s' $(seq 100))
    sleep 3
    xdotool key --window "$window" q 2> /dev/null
    expect_exit_zero "q after 100 presses of s" 100
    saves=$(grep -c '^saved ' "$work/hack.log")
    repeated=$(sed -n 's/^saved //p' "$work/hack.log" | sort | uniq -d)
    [ -z "$repeated" ] || fail "a frame was saved more than once: $repeated"
    [ "$saves" -ge 1 ] || fail "no frame was saved: $(cat "$work/hack.log")"
    [ "$(ls sinecloud-*.png | wc -l)" -eq "$saves" ] || fail "$saves lines for $(ls sinecloud-*.png | wc -l) files"
    for file in sinecloud-*.png; do
      [ "$(identify -format '%w %h' "$file")" = "2560 1920" ] || fail "$file is not the frame enlarged 8 times"
    done
    # The longest pause between frames while the presses came and were saved.
    gap=$(awk -v start="$start" '$1 >= start { if (last != "" && $1 - last > gap) gap = $1 - last; last = $1 }
                                 END { print int(gap / 1000) }' "$work/frames")
    echo "100 presses: $saves frames saved, each once; the longest pause between frames was $gap ms"
    [ "$gap" -lt 5000 ] || fail "the picture stood still for $gap ms"
    ;;
  *) fail "unknown case" ;;
esac
