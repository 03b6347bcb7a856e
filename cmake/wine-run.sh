#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine, in a private prefix beside the
# build (created on first use, one creator at a time). SINECLOUD_WINEARCH=win64
# makes the prefix a 64-bit Windows instead, which runs the program in WoW64.
set -eu
: "${SINECLOUD_WINEPREFIX:?set by the build: where the private prefix lives}"
export WINEPREFIX=$SINECLOUD_WINEPREFIX WINEARCH=${SINECLOUD_WINEARCH:-win32} WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      DISPLAY= wineboot --init > /dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9> "$WINEPREFIX.lock"
fi
exec wine "$@"
