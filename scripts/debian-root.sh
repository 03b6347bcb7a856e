#!/usr/bin/env bash
# Fresh minimal Debian roots, as a new machine of a release has them: made
# once per release with debootstrap from the Debian mirror this machine's
# apt uses, kept as a tarball outside any checkout
# (${SINECLOUD_ROOT_CACHE:-~/.cache/sinecloud}), and unpacked afresh for
# every use, with the release's -updates and -security suites, this
# machine's DNS and its extra CA certificates. Needs root.
#
# Sourced, it gives the functions below; run, it makes one root:
#   debian-root.sh SUITE DIR [ARCH]   a fresh root of SUITE in DIR (not mounted)
#
#   debian_root_new SUITE DIR [ARCH]
#                                unpack a fresh root into DIR: of this
#                                machine's architecture, or of ARCH (arm64),
#                                whose programs run through qemu's binfmt
#                                entry with the F flag, which the caller
#                                registers (tests/package_install.sh does)
#   debian_root_mount DIR        /proc, /sys, /dev, /dev/pts and a tmpfs
#                                /dev/shm and /run inside it, as a machine
#                                has; the cache on /root/.cache/sinecloud
#   debian_root_unmount DIR      undo that; safe to call again
#   debian_root_run DIR CMD...   CMD as root inside, with a clean environment
# Mounts belong in a mount namespace of their own (unshare --mount), so
# that none outlives the process, whatever ends it.

debian_root_cache=${SINECLOUD_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sinecloud}

# "MIRROR SECURITY_MIRROR": the URIs this machine's apt takes Debian's
# releases and its security updates from, or Debian's own.
debian_root_mirrors() {
  apt-cache policy 2> /dev/null | awk '
    $1 ~ /^-?[0-9]+$/ && $2 ~ /^https?:/ { uri = $2 }
    $1 == "release" && $2 ~ /o=Debian,/ {
      if ($2 ~ /l=Debian-Security,/) { if (!security) security = uri }
      else if ($2 ~ /l=Debian,/ && !main) main = uri
    }
    END {
      print (main ? main : "http://deb.debian.org/debian"), (security ? security : "http://deb.debian.org/debian-security")
    }'
}

# The tarball's name: bookworm-minbase.tar.gz for this machine's
# architecture, bookworm-arm64-minbase.tar.gz for another.
debian_root_tarball() {
  local suite=$1 arch=${2:-}
  [ "$arch" = "$(dpkg --print-architecture)" ] && arch=""
  echo "$debian_root_cache/$suite${arch:+-$arch}-minbase.tar.gz"
}

# Prints the tarball of SUITE's minimal root (of ARCH, if given), made with
# debootstrap the first time (one maker at a time; others wait for it).
# Another architecture's second stage runs in the root, through qemu.
debian_root_base() {
  local suite=$1 arch=${2:-} base mirror _ scratch
  [ "$arch" = "$(dpkg --print-architecture)" ] && arch=""
  base=$(debian_root_tarball "$suite" "$arch")
  mkdir -p "$debian_root_cache" || return 1
  (
    flock 9
    [ -s "$base" ] && exit 0
    command -v debootstrap > /dev/null || { echo "debian-root: debootstrap is missing" >&2; exit 1; }
    read -r mirror _ < <(debian_root_mirrors)
    scratch=$(mktemp -d /var/tmp/sinecloud-debootstrap.XXXXXX)
    echo "debian-root: making a minimal $suite${arch:+ $arch} root with debootstrap from $mirror (once; kept in $base)" >&2
    if [ -z "$arch" ]; then
      debootstrap --variant=minbase "$suite" "$scratch/root" "$mirror" > "$scratch/log" 2>&1
    else
      # The second stage mounts /proc and /sys in the root: in a mount
      # namespace of its own, so that none is left if it is killed.
      debootstrap --variant=minbase --arch "$arch" --foreign "$suite" "$scratch/root" "$mirror" > "$scratch/log" 2>&1 &&
        unshare --mount --propagation private chroot "$scratch/root" /debootstrap/debootstrap --second-stage \
          >> "$scratch/log" 2>&1
    fi
    if [ $? -ne 0 ]; then
      echo "debian-root: debootstrap $suite${arch:+ $arch} failed: $(tail -n 5 "$scratch/log")" >&2
      rm -rf "$scratch"
      exit 1
    fi
    tar -C "$scratch/root" -czf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$scratch"
    [ -s "$base" ]
  ) 9> "$debian_root_cache/lock" || return 1
  echo "$base"
}

debian_root_new() {
  local suite=$1 root=$2 arch=${3:-} base mirror security
  base=$(debian_root_base "$suite" "$arch") || return 1
  mkdir -p "$root" && tar -C "$root" -xzf "$base" || { echo "debian-root: cannot unpack $base into $root" >&2; return 1; }
  read -r mirror security < <(debian_root_mirrors)
  printf '%s\n' "deb $mirror $suite main" "deb $mirror $suite-updates main" "deb $security $suite-security main" \
    > "$root/etc/apt/sources.list"
  rm -f "$root/etc/resolv.conf"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null
  # The machine's own certificate authorities, which ca-certificates (when
  # a package brings it) adds to the system's list as it does here.
  if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
}

debian_root_mount() {
  local root=$1
  mount -t proc proc "$root/proc" &&
    mount -t sysfs sysfs "$root/sys" &&
    mount --rbind /dev "$root/dev" &&
    mount --make-rslave "$root/dev" &&
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm" &&
    mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run" &&
    mkdir -p "$debian_root_cache" "$root/root/.cache/sinecloud" &&
    mount --bind "$debian_root_cache" "$root/root/.cache/sinecloud"
}

# Every mount under DIR, deepest first; then none may be left, so that
# removing DIR can never reach into the machine's own /dev or /proc.
debian_root_unmount() {
  local root target
  root=$(realpath "$1")
  findmnt -rn -o TARGET | awk -v root="$root" 'index($0, root "/") == 1' | sort -r |
    while read -r target; do umount "$target" 2> /dev/null || umount -l "$target"; done
  ! findmnt -rn -o TARGET | awk -v root="$root" 'index($0, root "/") == 1 { found = 1 } END { exit !found }'
}

debian_root_run() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM=dumb "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: scripts/debian-root.sh SUITE DIR [ARCH]" >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] || { echo "debian-root: needs root" >&2; exit 1; }
  debian_root_new "$@"
  echo "debian-root: a fresh $1${3:+ $3} root in $2"
fi
