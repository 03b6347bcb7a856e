#!/usr/bin/env bash
# Pictures the page saves (page_save.js: the bar's link and s, in headless
# Chromium on the page's own clock), replayed by the native render tool on
# glibc's sine without FMA, the page's own: each replay gives the saved
# PNG's pixels exactly, with nothing on stderr.
#   page_save.sh SITE_DIR NATIVE_RENDER PUPPETEER_NODE_MODULES
set -u
site=$1 render=$2 modules=$3
here=$(cd "$(dirname "$0")" && pwd)
case=page-save
# shellcheck source=../e2e.sh
. "$here/../e2e.sh"
begin_case

command -v "${CHROMIUM:-chromium}" > /dev/null || { echo "no chromium: skipped"; exit 77; }
[ -d "$modules/puppeteer-core" ] || { echo "no puppeteer-core in $modules (scripts/setup.sh all): skipped"; exit 77; }
[ -x "$render" ] || { echo "no native render tool at $render (build the native preset first): skipped"; exit 77; }

NODE_PATH=$modules node "$here/page_save.js" "$site" "$work" > "$work/saves.log" 2>&1 ||
  fail "the page's saves: $(cat "$work/saves.log")"
mapfile -t saved < <(sed -n 's/^[a-z]*: //p' "$work/saves.log")
[ "${#saved[@]}" = 2 ] || fail "saved: $(cat "$work/saves.log")"
cd "$work" || fail "no folder"
for file in "${saved[@]}"; do
  [[ $file =~ ^sinecloud-[0-9A-F]{8}-[0-9]+\.png$ ]] || fail "the page named its file $file"
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2,-FMA4 "$render" --replay "$file" --png "replay-$file" 2> replay.err ||
    fail "--replay $file: $(cat replay.err)"
  [ -s replay.err ] && fail "--replay $file said: $(cat replay.err)"
  differing=$(compare -metric AE "$file" "replay-$file" null: 2>&1)
  [ "$differing" = 0 ] || fail "the replay of the page's $file differs in $differing pixels"
  echo "the page's $file replays exactly"
done
