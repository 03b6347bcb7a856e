#!/usr/bin/env bash
# The page's scalar core module has no SIMD instruction (an engine without
# SIMD refuses the whole module), and the SIMD one has the SIMD128 kernels.
#   simd_modules.sh NODE SCALAR_JS SIMD_JS
set -u
node=$1 scalar=$2 simd=$3
command -v wasm-dis > /dev/null || { echo "wasm-dis (binaryen) is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The number of SIMD instructions in the module inside a loader.
simd_instructions() {
  "$node" -e '
    const text = require("fs").readFileSync(process.argv[1], "utf8");
    const found = /base64,([A-Za-z0-9+\/=]+)/.exec(text);
    if (!found) { console.error("no embedded module in " + process.argv[1]); process.exit(1); }
    require("fs").writeFileSync(process.argv[2], Buffer.from(found[1], "base64"));' "$1" "$work/module.wasm" || exit 1
  wasm-dis "$work/module.wasm" > "$work/module.wat" || { echo "wasm-dis failed on $1"; exit 1; }
  grep -cE '\b(v128|[if](8x16|16x8|32x4|64x2))\.' "$work/module.wat"
}

count=$(simd_instructions "$scalar")
[ "$count" -eq 0 ] || { echo "FAIL: $(basename "$scalar") has $count SIMD instructions"; exit 1; }
count=$(simd_instructions "$simd")
[ "$count" -gt 0 ] || { echo "FAIL: $(basename "$simd") has no SIMD instruction"; exit 1; }
echo "$(basename "$scalar") has no SIMD instruction, $(basename "$simd") has $count"
