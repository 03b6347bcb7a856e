#!/usr/bin/env bash
# The Debian packages as a user installs them: cpack builds both; each
# holds its programs, pages and documents; sinecloud needs the X libraries
# but none of FFmpeg's, which only sinecloud-render brings, and suggests
# XScreenSaver; lintian finds nothing to warn of; the pages render without
# a warning; and the settings file asks only for what the program accepts.
# Installing them into a fresh root is tests/package_install.sh's, which
# scripts/package.sh --check runs.
#   package.sh BUILD_DIR ARCH SINECLOUD SINECLOUD_XML
# (ARCH the packages' Debian architecture; SINECLOUD the hack, or in an
# emulated build the wrapper that runs it)
set -u
build=$1 arch=$2 hack=$3 xml=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { echo "FAIL: cpack: $(tail -n 5 "$work/cpack.log")"; exit 1; }
for package in sinecloud sinecloud-render; do
  deb=$(ls "$work"/out/${package}_*_"$arch".deb 2> /dev/null | head -n 1)
  [ -n "$deb" ] || { echo "FAIL: no ${package}_<version>_$arch.deb: $(ls "$work/out")"; exit 1; }
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$(basename "$deb") says Architecture: $(dpkg-deb -f "$deb" Architecture)"
  echo "built $(basename "$deb")"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/$package.files"
  dpkg-deb -f "$deb" Depends > "$work/$package.depends"
  dpkg-deb -f "$deb" Suggests > "$work/$package.suggests"
  dpkg-deb -f "$deb" Description > "$work/$package.description"
  ln -s "$deb" "$work/$package.deb"
done

# package | file it holds
while IFS='|' read -r package file; do
  grep -qx "$file" "$work/$package.files" || fail "$package lacks $file"
done <<'TABLE'
sinecloud|/usr/libexec/xscreensaver/sinecloud
sinecloud|/usr/share/xscreensaver/config/sinecloud.xml
sinecloud|/usr/bin/sinecloud-xscreensaver-add
sinecloud|/usr/share/man/man6/sinecloud.6.gz
sinecloud|/usr/share/man/man1/sinecloud-xscreensaver-add.1.gz
sinecloud|/usr/share/applications/screensavers/sinecloud.desktop
sinecloud|/usr/share/doc/sinecloud/copyright
sinecloud|/usr/share/doc/sinecloud/changelog.gz
sinecloud-render|/usr/bin/sinecloud-render
sinecloud-render|/usr/libexec/sinecloud/sinecloud-video.so
sinecloud-render|/usr/share/man/man1/sinecloud-render.1.gz
sinecloud-render|/usr/share/doc/sinecloud-render/copyright
sinecloud-render|/usr/share/doc/sinecloud-render/changelog.gz
TABLE
# The Wayland program, where it was built, comes in sinecloud with its page
# and the PAM service of its lock.
pages="man6/sinecloud.6.gz man1/sinecloud-xscreensaver-add.1.gz man1/sinecloud-render.1.gz"
if [ -x "$build/wayland/sinecloud-wayland" ]; then
  for file in /usr/bin/sinecloud-wayland /usr/share/man/man6/sinecloud-wayland.6.gz /etc/pam.d/sinecloud-wayland; do
    grep -qx "$file" "$work/sinecloud.files" || fail "sinecloud lacks $file"
  done
  pages="$pages man6/sinecloud-wayland.6.gz"
fi
# No file in both, and the render tool's only in its own package.
comm -12 <(grep -v '/$' "$work/sinecloud.files" | sort) <(grep -v '/$' "$work/sinecloud-render.files" | sort) > "$work/both"
[ -s "$work/both" ] && fail "files in both packages: $(cat "$work/both")"
grep -q 'sinecloud-render' "$work/sinecloud.files" && fail "sinecloud holds the render tool's files"

# package | field | pattern (grep -E) | whether the field must match it
while IFS='|' read -r package field pattern must; do
  if grep -qE "$pattern" "$work/$package.$field"; then
    [ "$must" = yes ] || fail "$package $field matches $pattern: $(cat "$work/$package.$field")"
  else
    [ "$must" = no ] || fail "$package $field lacks $pattern: $(cat "$work/$package.$field")"
  fi
done <<'TABLE'
sinecloud|depends|\<libx11-6|yes
sinecloud|depends|\<libxext6|yes
sinecloud|depends|libav|no
sinecloud|depends|libswscale|no
sinecloud|depends|xscreensaver|no
sinecloud|suggests|\<xscreensaver\>|yes
sinecloud-render|depends|\<libavcodec|yes
sinecloud-render|depends|\<libavformat|yes
sinecloud-render|depends|\<libpng16|yes
sinecloud-render|depends|libx11|no
sinecloud-render|depends|sinecloud|no
sinecloud|description|sinecloud-xscreensaver-add|yes
sinecloud-render|description|video|yes
sinecloud-render|description|poster|yes
TABLE

lintian "$work/sinecloud.deb" "$work/sinecloud-render.deb" > "$work/lintian" 2>&1
grep -E '^(E|W):' "$work/lintian" && fail "lintian reports errors or warnings"
grep -E '^(I|P):' "$work/lintian" | sed 's/^/lintian: /'

mkdir "$work/root"
dpkg-deb -x "$work/sinecloud.deb" "$work/root"
dpkg-deb -x "$work/sinecloud-render.deb" "$work/root"
for page in $pages; do
  MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/$page" > "$work/page" 2> "$work/warnings" ||
    fail "man cannot render $page"
  [ -s "$work/warnings" ] && fail "$page: $(cat "$work/warnings")"
  grep -q 'SEE ALSO' "$work/page" || fail "$page has no SEE ALSO"
done
zcat "$work/root/usr/share/man/man6/sinecloud.6.gz" | grep -q 'XSCREENSAVER_WINDOW' || fail "sinecloud.6 names no XSCREENSAVER_WINDOW"

# Every argument the settings file passes is one the program accepts: each
# is given to it before -help, which parses everything first.
grep -o -E '(arg|arg-set|arg-unset)="[^"]*"' "$xml" | sed 's/^[a-z-]*="\(.*\)"$/\1/' > "$work/args"
[ -s "$work/args" ] || fail "no arguments found in $xml"
while read -r arg; do
  for value in 0 33333 100000; do
    # shellcheck disable=SC2086
    "$hack" ${arg//%/$value} -help > /dev/null 2> "$work/err" || fail "the settings pass '${arg//%/$value}': $(cat "$work/err")"
  done
done < "$work/args"
# Every option of -help that a user would set appears in it. The modes are
# XScreenSaver's to choose, and -counter is for reproducing a run.
"$hack" -help | grep -o -E '^  -[a-z-]+' | tr -d ' ' > "$work/options"
[ -s "$work/options" ] || fail "-help lists no options"
while read -r option; do
  case $option in -window|-root|-window-id|-counter|-help) continue ;; esac
  grep -q -- "\"$option[ \"]" "$xml" || fail "the settings file does not offer $option"
done < "$work/options"

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "package: all checks passed"
