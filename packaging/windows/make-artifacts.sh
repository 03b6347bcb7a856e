#!/usr/bin/env bash
# Makes the Windows artifacts from a Windows release build: the installer
# DIST_DIR/sinecloud-setup-VERSION.exe and the zip
# DIST_DIR/sinecloud-VERSION-win32.zip, each with the stripped saver and the
# licence texts.
#   make-artifacts.sh DIST_DIR VERSION WINDOWS_BUILD_DIR
# MAKENSIS, ZIP and STRIP name the tools where they are not the usual ones.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() { echo "make-artifacts: $*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: make-artifacts.sh DIST_DIR VERSION WINDOWS_BUILD_DIR"
dist=$1 version=$2 build=$3

# The licence texts both artifacts carry: name shipped, then the source.
licenses=(
  LICENSE.txt "$root/LICENSE"
  COPYRIGHT.txt "$root/packaging/copyright"
  LGPL-2.1.txt /usr/share/common-licenses/LGPL-2.1
)

cache=$build/CMakeCache.txt
saver=$build/saver/sinecloud.scr
[ -f "$cache" ] || fail "$build is not a CMake build folder"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
[ "$(cached CMAKE_BUILD_TYPE)" = Release ] || fail "$build is not a release build"
[ -f "$saver" ] || fail "$saver is missing: build $build first"
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version $version is not X.Y.Z"
built=$(cached CMAKE_PROJECT_VERSION)
[ "$built" = "$version" ] || fail "$build is version $built, not $version"

makensis=${MAKENSIS:-makensis}
zip=${ZIP:-zip}
strip=${STRIP:-$(cached CMAKE_STRIP)}
strip=${strip:-i686-w64-mingw32-strip}
need() { command -v "$1" > /dev/null || fail "$1 is missing (Debian package $2; scripts/setup.sh installs it)"; }
need "$makensis" nsis
need "$zip" zip
need "$strip" binutils-mingw-w64-i686
for ((i = 1; i < ${#licenses[@]}; i += 2)); do
  [ -s "${licenses[i]}" ] || fail "the licence text ${licenses[i]} is missing"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage/licenses" "$dist"

"$strip" --strip-all -o "$stage/sinecloud.scr" "$saver"
# Text files with Windows line ends, which every Notepad shows.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
for ((i = 0; i < ${#licenses[@]}; i += 2)); do
  crlf "${licenses[i + 1]}" "$stage/licenses/${licenses[i]}"
done
{
  echo '!macro EachLicence DO'
  for ((i = 0; i < ${#licenses[@]}; i += 2)); do echo "  !insertmacro \${DO} \"${licenses[i]}\""; done
  echo '!macroend'
} > "$work/licences.nsh"
sed "s/@VERSION@/$version/g" "$here/README.txt" > "$work/README.txt"
crlf "$work/README.txt" "$stage/README.txt"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi

setup=sinecloud-setup-$version.exe
archive=sinecloud-$version-win32.zip
"$makensis" -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSAVER="$stage/sinecloud.scr" -DICON="$root/saver/sinecloud.ico" \
  -DLICENSES="$stage/licenses" -DLICENCE_LIST="$work/licences.nsh" -DOUTFILE="$work/$setup" "$here/sinecloud.nsi" > "$work/makensis.log" 2>&1 ||
  fail "makensis failed: $(tail -n 3 "$work/makensis.log" | tr '\n' ' ')"
(cd "$stage" && "$zip" -q -X -r "$work/$archive" sinecloud.scr README.txt licenses) ||
  fail "zip failed"
mv "$work/$setup" "$work/$archive" "$dist/"
echo "make-artifacts: wrote $dist/$setup and $dist/$archive"
