#!/usr/bin/env bash
# The core's layers, read from the tree and from the built objects:
# - the front ends (x11/, wayland/, tool/, common/, web/) include no header
#   of the core but sinecloud/, and name none of its globals (the Windows
#   saver keeps its shell's form and is not checked);
# - the shipped core includes nothing of the oracle or the test hooks;
# - no core folder calls back into a folder that calls it: the folders'
#   references between objects (an instruction set's folder counts as its
#   parent's) have no loop.
#   layers.sh SOURCE_DIR BUILD_DIR NM OBJECT...
set -u
source_dir=$1 build_dir=$2 nm=$3
shift 3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$source_dir" || exit 1
front_ends=(x11 wayland tool common web)
core_headers=$(find attractor render -name '*.h' -printf '%f\n' | sort -u)
[ -n "$core_headers" ] || { echo "FAIL: no core headers under $source_dir"; exit 1; }
# The globals the core declares: extern variables, by name.
sed -n 's/^extern [^;(]*[ *&]\([A-Za-z_][A-Za-z0-9_]*\)\(\[[^]]*\]\)*;.*/\1/p' \
  $(find attractor render -name '*.h') | sort -u > "$work/globals"
[ -s "$work/globals" ] || { echo "FAIL: found no core globals to look for"; exit 1; }

for file in $(find "${front_ends[@]}" -name '*.cpp' -o -name '*.h' | sort); do
  # The names the code uses: without comments and string literals.
  sed -e 's|//.*||' -e 's/"\([^"\\]\|\\.\)*"/""/g' "$file" > "$work/code"
  while read -r header; do
    case $header in
      sinecloud/*) ;;
      *) grep -qx "$(basename "$header")" <<< "$core_headers" &&
           [ ! -e "$(dirname "$file")/$header" ] && fail "$file includes the core's $header" ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  if grep -n -w -F -f "$work/globals" "$work/code" > "$work/named"; then
    fail "$file names the core's globals:"
    sed 's/^/  /' "$work/named"
  fi
done

# The oracle's and the test hooks' headers, which only they and the tests use.
oracle_headers=$(find render/reference attractor/testing -name '*.h' -printf '%f\n' | sort -u)
for file in $(find attractor render -path render/reference -prune -o -path attractor/testing -prune -o \
                -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sort); do
  while read -r header; do
    grep -qx "$(basename "$header")" <<< "$oracle_headers" && fail "$file (shipped) includes the oracle's $header"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
grep -n 'reference\|testing' render/kernels/CMakeLists.txt attractor/CMakeLists.txt | grep -v '^[^:]*:[0-9]*:\s*#' |
  grep -v 'BUILD_TESTING\|sinecloud_testing' | sed 's/^/FAIL: the core builds with the oracle: /' | tee "$work/paths"
[ -s "$work/paths" ] && failures=$((failures + 1))

# The folder of each object's source: CMake puts it under the target's
# binary folder, in CMakeFiles/TARGET.dir/, by its path from the target's
# source folder.
folder_of() {
  local path=${1#"$build_dir"/}
  path=$(sed 's|CMakeFiles/[^/]*\.dir/||' <<< "$path")
  path=$(dirname "$path")
  sed -E 's#/(avx2|sse2|portable|neon|simd128)$##' <<< "$path"
}
[ "$#" -gt 0 ] || { echo "FAIL: no objects given"; exit 1; }
for object in "$@"; do
  folder=$(folder_of "$object")
  "$nm" -C --defined-only "$object" | awk -v f="$folder" '$2 ~ /^[TDBR]$/ { $1 = $2 = ""; sub(/^ +/, ""); print f "\t" $0 }'
done | sort -t "$(printf '\t')" -k2 -u > "$work/defined"
for object in "$@"; do
  folder=$(folder_of "$object")
  "$nm" -C -u "$object" | awk -v f="$folder" '{ $1 = ""; sub(/^ +/, ""); print f "\t" $0 }'
done | sort -u > "$work/used"
# One line per reference between folders: FROM TO SYMBOL.
awk -F '\t' 'NR == FNR { home[$2] = $1; next } ($2 in home) && home[$2] != $1 { print $1 "\t" home[$2] "\t" $2 }' \
  "$work/defined" "$work/used" | sort > "$work/calls"
echo "references between the core's folders (from, to, one of the names):"
awk -F '\t' '!seen[$1 FS $2]++ { print "  " $1 " -> " $2 "  (" $3 ")" }' "$work/calls"
if ! cut -f 1,2 "$work/calls" | tr '\t' ' ' | tsort > /dev/null 2> "$work/loop"; then
  fail "the folders call each other in a loop:"
  sed 's/^/  /' "$work/loop"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the front ends use the door only, the core leaves the oracle out, and its folders have no loop"
