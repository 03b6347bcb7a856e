#!/usr/bin/env bash
# Both packages as a user on a fresh Debian machine installs them: with apt,
# from the files, into a fresh minimal root of this machine's release and of
# the packages' architecture. sinecloud alone brings none of FFmpeg's
# libraries; each program then runs there (so Depends is complete); and a
# purge leaves no file of theirs and no trace in dpkg. The fresh root is
# scripts/debian-root.sh's: made once with debootstrap from the mirror this
# machine's apt uses and kept outside the build tree, with the release's
# -updates and -security suites. Packages of another architecture (arm64)
# go into a root of theirs, whose programs run through qemu. Needs root
# (chroot).
#   package_install.sh SINECLOUD_DEB SINECLOUD_RENDER_DEB
#   package_install.sh --build BUILD_DIR      (makes them with cpack first)
set -u
work=$(mktemp -d /var/tmp/sinecloud-install.XXXXXX)
binfmt="" binfmt_entry=""
cleanup() {
  local status=$?
  # Our binfmt entry goes on every exit; one still there after is a fault,
  # as every program of its architecture on the machine would run through it.
  if [ -n "$binfmt_entry" ]; then
    echo -1 > "$binfmt/$binfmt_entry" 2> /dev/null
    if [ -e "$binfmt/$binfmt_entry" ]; then
      echo "FAIL: the binfmt entry $binfmt_entry is still registered"
      status=1
    fi
  fi
  if [ -n "$binfmt" ] && ! umount "$binfmt"; then
    echo "FAIL: cannot unmount $binfmt"
    exit 1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(id -u)" -eq 0 ] || { echo "a chroot needs root: skipped"; exit 77; }
# shellcheck source=../scripts/debian-root.sh
. "$(dirname "$0")/../scripts/debian-root.sh"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

if [ "${1:-}" = --build ]; then
  cpack --config "$2/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
    { echo "FAIL: cpack: $(tail -n 5 "$work/cpack.log")"; exit 1; }
  set -- "$(ls "$work"/out/sinecloud_*.deb)" "$(ls "$work"/out/sinecloud-render_*.deb)"
fi
hack_deb=$1 render_deb=$2
for deb in "$hack_deb" "$render_deb"; do [ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }; done
arch=$(dpkg-deb -f "$hack_deb" Architecture)
[ "$arch" = "$(dpkg --print-architecture)" ] && foreign=false || foreign=true
if [ ! -s "$(debian_root_tarball "$suite" "$arch")" ] && ! command -v debootstrap > /dev/null; then
  echo "debootstrap is missing (scripts/setup.sh all installs it): skipped"; exit 77
fi

# The root of another architecture runs its programs through qemu: a
# binfmt entry of this check's own, with the F flag, so that the kernel
# opens the (static) emulator here and the root needs no copy of it. The
# entry is removed on every exit. Entries there before are left as they
# are; ours, the newest, matches first while the check runs. Even one that
# would serve is not used: it may be another check's, gone before this one
# ends.
binfmt_register() {
  local magic mask qemu candidate entry
  case $arch in
    arm64)
      magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
      mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
      candidate='qemu-aarch64' ;;
    *) echo "no emulator known for $arch: skipped"; exit 77 ;;
  esac
  # Debian 12 has the static emulator as qemu-aarch64-static; a static
  # qemu-aarch64 serves as well.
  qemu=""
  for candidate in "$candidate-static" "$candidate"; do
    candidate=$(command -v "$candidate") || continue
    LC_ALL=C readelf -l "$candidate" 2> /dev/null | grep -q 'Requesting program interpreter' || { qemu=$candidate; break; }
  done
  [ -n "$qemu" ] || { echo "no static qemu for $arch (scripts/setup.sh arm64 installs qemu-user-static): skipped"; exit 77; }
  # binfmt_misc mounted in our own folder: the machine's mount, if any,
  # stays as it is.
  mkdir "$work/binfmt"
  mount -t binfmt_misc binfmt_misc "$work/binfmt" 2> "$work/mount.log" ||
    { echo "cannot mount binfmt_misc: $(cat "$work/mount.log"): skipped"; exit 77; }
  binfmt=$work/binfmt
  [ "$(cat "$binfmt/status")" = enabled ] || { echo "binfmt_misc is disabled on this machine: skipped"; exit 77; }
  entry=sinecloud-$arch-$$
  printf '%s' ":$entry:M::$magic:$mask:$qemu:F" > "$binfmt/register" 2> "$work/register.log" ||
    { echo "cannot register qemu with binfmt_misc: $(cat "$work/register.log"): skipped"; exit 77; }
  binfmt_entry=$entry
  echo "$arch programs run through $qemu (binfmt entry $entry, removed on exit)"
}
$foreign && binfmt_register
debian_root_base "$suite" "$arch" > /dev/null || { echo "FAIL: no minimal $suite $arch root"; exit 1; }

# A fresh copy of the minimal root, with the packages in /debs.
root=$work/root
fresh_root() {
  rm -rf "$root"
  debian_root_new "$suite" "$root" "$arch" || { echo "FAIL: no fresh $suite $arch root"; exit 1; }
  mkdir "$root/debs"
  cp "$hack_deb" "$root/debs/sinecloud.deb"
  cp "$render_deb" "$root/debs/sinecloud-render.deb"
  apt_in_root update || { echo "FAIL: apt-get update in the root: $(tail -n 5 "$work/apt.log")"; exit 1; }
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
apt_in_root() { in_root apt-get -q -y -o Dpkg::Use-Pty=0 "$@" >> "$work/apt.log" 2>&1; }
packages() { in_root dpkg-query -W -f '${Package}\n' | sort; }
# Every file and folder but the package manager's own state and scratch.
files() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./run -o -path ./tmp -o -path ./debs \
     -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \) -prune -o -print) | sort
}

fresh_root
packages > "$work/packages.0"

# The hack alone: the X libraries, nothing of FFmpeg's.
apt_in_root install --no-install-recommends /debs/sinecloud.deb || fail "apt cannot install sinecloud: $(tail -n 5 "$work/apt.log")"
packages > "$work/packages.1"
comm -13 "$work/packages.0" "$work/packages.1" > "$work/brought"
grep -qx sinecloud "$work/brought" || fail "sinecloud is not installed"
grep -E '^(libav|libswscale|libva|libvdpau|mesa|libgl)' "$work/brought" && fail "sinecloud brings FFmpeg's or the GPU's libraries"
echo "sinecloud brings $(($(wc -l < "$work/brought") - 1)) packages: $(grep -vx sinecloud "$work/brought" | tr '\n' ' ')"
in_root /usr/libexec/xscreensaver/sinecloud -help > "$work/run.log" 2>&1 || fail "the installed hack does not run: $(cat "$work/run.log")"
if grep -qx /usr/bin/sinecloud-wayland <(dpkg-deb -c "$hack_deb" | awk '{print $6}' | sed 's|^\./|/|'); then
  in_root sinecloud-wayland --help > "$work/run.log" 2>&1 || fail "the installed sinecloud-wayland does not run: $(cat "$work/run.log")"
fi
in_root sinecloud-xscreensaver-add --help > "$work/run.log" 2>&1 || fail "sinecloud-xscreensaver-add does not run: $(cat "$work/run.log")"

apt_in_root install --no-install-recommends /debs/sinecloud-render.deb ||
  fail "apt cannot install sinecloud-render: $(tail -n 5 "$work/apt.log")"
packages > "$work/packages.2"
echo "sinecloud-render brings $(($(comm -13 "$work/packages.1" "$work/packages.2" | wc -l) - 1)) packages more"
# A frame as PNG and a short video, each checked for its format's signature.
in_root sinecloud-render --frames 3 --counter 1:1 --final --png /tmp/check.png > "$work/run.log" 2>&1 ||
  fail "the installed render tool does not run: $(cat "$work/run.log")"
[ "$(head -c 8 "$root/tmp/check.png" 2> /dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the installed render tool wrote no PNG: $(cat "$work/run.log")"
in_root sinecloud-render --frames 3 --counter 1:1 --video /tmp/check.webm > "$work/run.log" 2>&1 ||
  fail "the installed render tool writes no video: $(cat "$work/run.log")"
[ "$(head -c 4 "$root/tmp/check.webm" 2> /dev/null | od -An -tx1 | tr -d ' \n')" = 1a45dfa3 ] ||
  fail "the installed render tool wrote no WebM: $(cat "$work/run.log")"
files > "$work/files.installed"

# Purged, each leaves no file of its own and no trace in dpkg; the
# libraries they brought go with autoremove.
apt_in_root purge sinecloud sinecloud-render || fail "apt cannot purge them: $(tail -n 5 "$work/apt.log")"
files > "$work/files.purged"
comm -13 "$work/files.installed" "$work/files.purged" > "$work/appeared"
[ -s "$work/appeared" ] && fail "the purge made files: $(head "$work/appeared")"
(cd "$root" && find . -xdev \( -path ./proc -o -path ./debs \) -prune -o -print | grep -i sinecloud) > "$work/left"
[ -s "$work/left" ] && fail "left after the purge: $(head "$work/left")"
in_root dpkg-query -W -f '${Package} ${db:Status-Abbrev}\n' sinecloud sinecloud-render > "$work/state" 2> /dev/null &&
  fail "dpkg still knows them: $(cat "$work/state")"
apt_in_root autoremove --purge || fail "apt cannot remove what they brought: $(tail -n 5 "$work/apt.log")"
packages > "$work/packages.3"
# Every package of the fresh root stays. One they brought may stay too, as
# apt keeps it: installed as a dependency, and recommended or suggested by
# a package of the fresh root (Debian 13's libidn2-0), or what such a one
# depends on (its libunistring5).
comm -23 "$work/packages.0" "$work/packages.3" > "$work/gone"
[ -s "$work/gone" ] && fail "the purge took packages of the fresh root: $(cat "$work/gone")"
comm -13 "$work/packages.0" "$work/packages.3" > "$work/kept"
if [ -s "$work/kept" ]; then
  # The names in the given fields of the given packages.
  named_in() {
    local fields=$1
    shift
    in_root dpkg-query -W -f "$fields\n" "$@" | tr ',|' '\n\n' | sed 's/^ *//; s/[ :(].*//' | grep . | sort -u
  }
  in_root apt-mark showauto | sort > "$work/auto"
  # shellcheck disable=SC2046
  named_in '${Recommends}, ${Suggests}' $(cat "$work/packages.0") | comm -12 - "$work/kept" > "$work/asked"
  while [ -s "$work/asked" ]; do
    # shellcheck disable=SC2046
    named_in '${Depends}, ${Pre-Depends}' $(cat "$work/asked") | comm -12 - "$work/kept" | sort -u - "$work/asked" > "$work/more"
    cmp -s "$work/more" "$work/asked" && break
    mv "$work/more" "$work/asked"
  done
  while read -r package; do
    if grep -qx "$package" "$work/auto" && grep -qx "$package" "$work/asked"; then
      echo "kept by autoremove, as the fresh root's packages recommend or suggest it (or what needs it): $package"
    else
      fail "after autoremove $package stays, which nothing of the fresh root asks for"
    fi
  done < "$work/kept"
fi

# MATE's screen saver lists the desktop entry: in a second fresh root with
# sinecloud and mate-screensaver, told to show that entry, it runs the hack,
# on the X display this runs with (reached through its abstract socket).
if $foreign; then
  # The desktop entry is the same file on every architecture.
  echo "$arch packages: MATE's screen saver not tried (the native check tries it)"
elif [ -z "${DISPLAY:-}" ]; then
  echo "no X display: MATE's screen saver not tried"
else
  fresh_root
  apt_in_root install --no-install-recommends /debs/sinecloud.deb mate-screensaver dbus procps ||
    fail "apt cannot install sinecloud with mate-screensaver: $(tail -n 5 "$work/apt.log")"
  in_root useradd --create-home mate
  mkdir -p "$root/home/mate/.config/glib-2.0/settings"
  printf '%s\n' '[org/mate/screensaver]' "mode='single'" "themes=['screensavers-sinecloud']" \
    'lock-enabled=false' 'idle-activation-enabled=false' > "$root/home/mate/.config/glib-2.0/settings/keyfile"
  in_root chown -R mate /home/mate
  chroot "$root" runuser -u mate -- env -i HOME=/home/mate PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_CURRENT_DESKTOP=MATE \
    GSETTINGS_BACKEND=keyfile dbus-run-session -- sh -c '
      mate-screensaver --no-daemon --debug > /tmp/mate.log 2>&1 &
      for i in $(seq 50); do mate-screensaver-command --query > /dev/null 2>&1 && break; sleep 0.2; done
      mate-screensaver-command --activate
      sleep 4
      mate-screensaver-command --exit' > "$work/mate.out" 2>&1 &
  session=$!
  # The chroot has no /proc; its processes are seen from here.
  pid=""
  for _ in $(seq 100); do
    for candidate in $(pgrep -x sinecloud); do
      [ "$(readlink "/proc/$candidate/exe")" = "$root/usr/libexec/xscreensaver/sinecloud" ] && pid=$candidate
    done
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] && args=$(tr '\0' ' ' < "/proc/$pid/cmdline")
  wait "$session"
  if [ -n "$pid" ]; then
    echo "mate-screensaver, told to show screensavers-sinecloud, runs $args"
  else
    fail "mate-screensaver did not run the desktop entry: $(grep 'command' "$root/tmp/mate.log" | tail -n 3) $(cat "$work/mate.out")"
  fi
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "package install: both installed with apt into a fresh $suite $arch root, ran, and purged without a trace"
