#!/usr/bin/env bash
# The page as a static folder to put on any web server, zipped:
# DIST/sinecloud-web-VERSION.zip holding sinecloud-web-VERSION/ with
# sinecloud.html (also as index.html), its script and the two loaders of
# the core (with WebAssembly SIMD and without), each with its wasm inside,
# which lets the page open from a file too.
#   web/make-zip.sh DIST VERSION WEB_BUILD_DIR
set -euo pipefail
dist=$1 version=$2 build=$3
site=$build/web/site
for file in sinecloud.html sinecloud-page.js sinecloud-save.js sinecloud.js sinecloud-simd128.js; do
  [ -f "$site/$file" ] || { echo "make-zip: $site/$file is missing: build the web preset first" >&2; exit 1; }
done
name=sinecloud-web-$version
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/$name"
cp "$site/sinecloud.html" "$site/sinecloud-page.js" "$site/sinecloud-save.js" "$site/sinecloud.js" "$site/sinecloud-simd128.js" "$scratch/$name/"
cp "$site/sinecloud.html" "$scratch/$name/index.html"
rm -f "$dist/$name.zip"
(cd "$scratch" && cmake -E tar cf "$dist/$name.zip" --format=zip "$name")
echo "$dist/$name.zip"
