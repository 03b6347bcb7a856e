#!/usr/bin/env bash
# The page end to end in headless Chromium (page_test.js), served from the
# folder the release zip holds (web/make-zip.sh), then the whole-picture
# check of its window screenshots: each is the 320 x 240 picture enlarged
# by repeating pixels over the whole window, and lit.
# With `webgl`, the page draws through WebGL (page_test.js webgl).
#   page_e2e.sh WEB_BUILD_DIR RENDER_JS PUPPETEER_NODE_MODULES [webgl]
set -u
build=$1 render=$2 modules=$3 mode=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../e2e.sh
. "$here/../e2e.sh"
# Its own fail, as it has no cases.
fail() { echo "FAIL: $*"; exit 1; }

command -v "${CHROMIUM:-chromium}" > /dev/null || { echo "no chromium: skipped"; exit 77; }
[ -d "$modules/puppeteer-core" ] || { echo "no puppeteer-core in $modules (scripts/setup.sh all): skipped"; exit 77; }

"$here/../../web/make-zip.sh" "$work/dist" test "$build" > /dev/null || fail "web/make-zip.sh"
mkdir "$work/site"
(cd "$work/site" && cmake -E tar xf "$work/dist/sinecloud-web-test.zip") || fail "the zip does not unpack"
site=$work/site/sinecloud-web-test
for file in index.html sinecloud.html sinecloud-page.js sinecloud-save.js sinecloud.js sinecloud-simd128.js; do
  [ -f "$site/$file" ] || fail "the zip has no $file"
done

NODE_PATH=$modules node "$here/page_test.js" "$site" "$render" "$work" ${mode:+"$mode"}
case $? in
  0) ;;
  77) exit 77 ;;
  *) fail "the page in Chromium" ;;
esac
shots=("$work"/window-*.png)
[ -f "${shots[0]}" ] || fail "no screenshot"
for shot in "${shots[@]}"; do
  expect_picture "$shot" "the page's window $(basename "$shot" .png)" lit
done
