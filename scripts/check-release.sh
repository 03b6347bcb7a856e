#!/usr/bin/env bash
# Tries this checkout on a fresh machine of a Debian release, as a new user
# would: a fresh minimal root of RELEASE (scripts/debian-root.sh) with a
# real /proc, /sys, /dev and /dev/pts and a tmpfs /dev/shm, a clone of the
# checkout's HEAD in /root/project, and there, as root, the README's two
# commands: scripts/demo.sh (set-up and build), then scripts/test.sh with
# PRESETS (every preset when none is named). Then scripts/package.sh
# --check --debian builds the Debian packages there and installs them into a second fresh
# root of the release, runs each program and purges them. Needs root.
#   check-release.sh RELEASE [PRESETS...]      e.g. trixie native web
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/check-release.sh RELEASE [PRESETS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check-release: needs root (debootstrap, chroot, mounts): skipped"; exit 77; }
# Every mount is made in a mount namespace of this run's own, so none
# outlives it whatever ends it; the trap below also takes them down in order.
if [ -z "${SINECLOUD_CHECK_NAMESPACE:-}" ]; then
  SINECLOUD_CHECK_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
release=$1
shift
checkout=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=debian-root.sh
. "$checkout/scripts/debian-root.sh"

logs=${SINECLOUD_CHECK_LOGS:-/var/tmp/sinecloud-check-$release-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$logs"
work=$(mktemp -d /var/tmp/sinecloud-release.XXXXXX)
root=$work/root
echo "check-release: $release, logs in $logs"

archives=$debian_root_cache/$release-archives

# Copies the packages in folder FROM to folder TO that TO lacks: as hard
# links where both are on one file system.
copy_debs() {
  find "$1" -maxdepth 1 -name '*.deb' -exec cp -n -l -t "$2/" {} + 2> /dev/null ||
    find "$1" -maxdepth 1 -name '*.deb' -exec cp -n -t "$2/" {} +
}

# The packages apt fetched in earlier runs, as a mirror near the machine
# would keep them, go into the root's own folder, so that two runs at the
# same time never meet on apt's lock; what a run fetched is kept for the
# next, one run at a time.
link_archives() { mkdir -p "$archives" && copy_debs "$archives" "$root/var/cache/apt/archives"; }
keep_archives() {
  [ -d "$root/var/cache/apt/archives" ] && [ -d "$archives" ] || return 0
  ( flock 8 && copy_debs "$root/var/cache/apt/archives" "$archives" ) 8> "$archives.lock"
}

cleanup() {
  local pid
  # A second signal must not cut the unmounting short.
  trap '' INT TERM
  # Whatever still runs inside (a daemon a package started) holds mounts.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2> /dev/null)" = "$root" ] && kill -KILL "$pid" 2> /dev/null
  done
  keep_archives
  if debian_root_unmount "$root"; then
    rm -rf --one-file-system "$work"
  else
    echo "check-release: mounts left under $root: not removed" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
# Runs one step with its output in $logs/NAME.log; ends the run on failure.
step() {
  local name=$1 begun=$SECONDS status
  shift
  "$@" > "$logs/$name.log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "check-release: $name FAILED (exit $status) after $((SECONDS - begun)) s; last lines of $logs/$name.log:"
    tail -n 30 "$logs/$name.log" | sed 's/^/  /'
    exit 1
  fi
  echo "check-release: $name passed in $((SECONDS - begun)) s"
}

in_project() { debian_root_run "$root" sh -c "cd /root/project && $*"; }

make_root() {
  debian_root_new "$release" "$root" && debian_root_mount "$root" &&
    # A chroot starts no services: a package's daemon would outlive the run.
    printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d" &&
    # The root is thrown away after the run: dpkg need not sync every file.
    echo force-unsafe-io > "$root/etc/dpkg/dpkg.cfg.d/sinecloud-unsafe-io" &&
    link_archives &&
    git clone -q --no-hardlinks "$checkout" "$root/root/project" &&
    echo "the clone's HEAD: $(git -C "$root/root/project" log -1 --format='%h %s')"
}

step root make_root
step demo in_project scripts/demo.sh
step test in_project scripts/test.sh "$@"
step package in_project scripts/package.sh --check --debian
echo "check-release: $release passed in $((SECONDS - started)) s; logs in $logs"
