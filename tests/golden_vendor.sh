#!/usr/bin/env bash
# The Windows golden run's choice of expected file by processor vendor, on
# every machine: each vendor_id gets its own file, any other is skipped; and
# the skip of the AVX2 kernels where the processor lacks AVX2 or FMA.
#   golden_vendor.sh GOLDEN_SH GOLDEN_DIR
set -u
golden=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# vendor_id | output the stand-in tool prints | expected exit code
while IFS='|' read -r vendor output code; do
  printf 'processor\t: 0\nvendor_id\t: %s\nflags\t\t: fpu sse2\n' "$vendor" > "$work/cpuinfo"
  SINECLOUD_CPUINFO=$work/cpuinfo "$golden" "$dir/win32/VENDOR/frames-a.tsv" win32 -- cat "$output" > "$work/log"
  got=$?
  [ "$got" -eq "$code" ] || fail "vendor '$vendor' with $(basename "$(dirname "$output")") output: exit $got, expected $code: $(cat "$work/log")"
  echo "vendor '$vendor': exit $got: $(head -n 1 "$work/log")"
done <<TABLE
GenuineIntel|$dir/win32/intel/frames-a.tsv|0
GenuineIntel|$dir/win32/amd/frames-a.tsv|1
AuthenticAMD|$dir/win32/amd/frames-a.tsv|0
AuthenticAMD|$dir/win32/intel/frames-a.tsv|1
HygonGenuine|$dir/win32/amd/frames-a.tsv|77
|$dir/win32/intel/frames-a.tsv|77
TABLE
cmp -s "$dir/win32/intel/frames-a.tsv" "$dir/win32/amd/frames-a.tsv" && fail "the two vendors' files are the same"

# A run with --kernels avx2 is skipped where the processor lacks AVX2 or
# FMA, whatever its vendor.
while IFS='|' read -r flags code; do
  printf 'processor\t: 0\nvendor_id\t: GenuineIntel\nflags\t\t: %s\n' "$flags" > "$work/cpuinfo"
  SINECLOUD_CPUINFO=$work/cpuinfo "$golden" "$dir/frames-a.tsv" nofma -- \
    sh -c 'cat "$0"' "$dir/frames-a.tsv" --kernels avx2 > "$work/log"
  got=$?
  [ "$got" -eq "$code" ] || fail "flags '$flags' with --kernels avx2: exit $got, expected $code: $(cat "$work/log")"
done <<'TABLE'
fpu sse2 fma avx2|0
fpu sse2 avx2|77
fpu sse2 fma|77
TABLE

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "vendor choice: all cases passed"
