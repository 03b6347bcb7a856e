#!/usr/bin/env bash
# The AVX2 objects may define no shared (weak or unique) code: the linker
# keeps one copy of such a function for the whole program, and the copy
# compiled for AVX2 could then run on a processor without it. Nor may they
# initialise anything at start, which runs on every processor. Unoptimised,
# every inline function an object calls is defined in it, so a Debug build
# that passes shows that no optimisation level can define one.
#   avx2_objects.sh OBJDUMP OBJECT...
set -u
objdump=$1
shift
[ $# -gt 0 ] || { echo "no objects given"; exit 1; }
failures=0
for object in "$@"; do
  # objdump -t flags: "w" weak, "u" unique global; the section follows "F".
  shared=$("$objdump" -t -C "$object" | awk '$2 ~ /^[wu]$/ && $4 ~ /^\.text/ { $1 = $2 = $3 = $4 = $5 = ""; print }')
  if [ -n "$shared" ]; then
    echo "FAIL: $(basename "$object") defines shared code compiled for AVX2:"
    echo "$shared" | sed 's/^ */  /'
    failures=$((failures + 1))
  fi
  # The compiler names a file's dynamic initialisation _GLOBAL__sub_I_...
  # (a sanitizer's own constructors are not the code's).
  if "$objdump" -t "$object" | grep -q '_GLOBAL__sub_I_'; then
    echo "FAIL: $(basename "$object") initialises something at start, in AVX2 code"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "$# AVX2 objects define no shared code"
