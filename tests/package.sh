#!/usr/bin/env bash
# The Debian package as a user installs it: it builds with cpack, holds the
# programs, the settings file, both manual pages, the desktop entry and its
# own documents; lintian finds no error in it; both pages render without a
# warning; and the settings file asks only for what the program accepts.
#   package.sh BUILD_DIR SINECLOUD SINECLOUD_XML
set -u
build=$1 hack=$2 xml=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { echo "FAIL: cpack: $(tail -n 5 "$work/cpack.log")"; exit 1; }
deb=$(ls "$work"/out/sinecloud_*_amd64.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no sinecloud_<version>_amd64.deb: $(ls "$work/out")"; exit 1; }
echo "built $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/files"
for file in /usr/libexec/xscreensaver/sinecloud /usr/share/xscreensaver/config/sinecloud.xml /usr/bin/sinecloud-render \
            /usr/share/man/man6/sinecloud.6.gz /usr/share/man/man1/sinecloud-render.1.gz \
            /usr/share/applications/screensavers/sinecloud.desktop /usr/share/doc/sinecloud/copyright; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
# The Wayland program, where it was built, comes with its page.
pages="man6/sinecloud.6.gz man1/sinecloud-render.1.gz"
if [ -x "$build/wayland/sinecloud-wayland" ]; then
  for file in /usr/bin/sinecloud-wayland /usr/share/man/man6/sinecloud-wayland.6.gz; do
    grep -qx "$file" "$work/files" || fail "the package lacks $file"
  done
  pages="$pages man6/sinecloud-wayland.6.gz"
fi
dpkg-deb -f "$deb" Depends | grep -q libx11 || fail "no dependencies computed from the binaries"
dpkg-deb -f "$deb" Suggests | grep -qw xscreensaver || fail "xscreensaver is not suggested"
dpkg-deb -f "$deb" Depends | grep -qw xscreensaver && fail "xscreensaver is a dependency, not a suggestion"

lintian "$deb" > "$work/lintian" 2>&1
grep '^E:' "$work/lintian" && fail "lintian reports errors"
grep -E '^(W|I):' "$work/lintian" | sed 's/^/lintian: /'

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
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
