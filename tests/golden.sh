#!/usr/bin/env bash
# Runs the render tool with one reference command line and requires its
# output to match the reference file line for line (line-end \r stripped).
#   golden.sh EXPECTED fma|nofma|win32 -- COMMAND...
# fma runs only where the processor has FMA and AVX2 (exit 77: skipped);
# nofma forces the platform sine's other variant, so it runs everywhere.
# win32: the x87 sine of the Windows runtime differs between processor
# vendors, so EXPECTED names a VENDOR folder, chosen by the vendor_id line of
# /proc/cpuinfo (SINECLOUD_CPUINFO overrides it, for the choice's own test);
# a processor without expected output is skipped.
set -u
expected=$1 variant=$2
shift 3
cpuinfo=${SINECLOUD_CPUINFO:-/proc/cpuinfo}
case $variant in
  fma)
    if ! grep -qw fma "$cpuinfo" || ! grep -qw avx2 "$cpuinfo"; then
      echo "this processor lacks FMA or AVX2: skipped"; exit 77
    fi ;;
  nofma) export GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 ;;
  win32)
    vendor=$(sed -n 's/^vendor_id[[:space:]]*:[[:space:]]*//p' "$cpuinfo" | head -n 1)
    case $vendor in
      GenuineIntel) folder=intel ;;
      AuthenticAMD) folder=amd ;;
      *) echo "no expected frames for processor vendor '$vendor': skipped"; exit 77 ;;
    esac
    expected=${expected/VENDOR/$folder} ;;
esac
# A kernel set the processor does not run has nothing to show here; the
# AVX2 set needs FMA as well.
case " $* " in
  *" --kernels avx2 "*)
    if ! grep -qw avx2 "$cpuinfo" || ! grep -qw fma "$cpuinfo"; then
      echo "this processor lacks AVX2 or FMA: skipped"; exit 77
    fi ;;
esac
if [ ! -f "$expected" ]; then
  echo "no expected file $expected"; exit 1
fi
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$@" | tr -d '\r' > "$actual"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "render tool exited with $status"; exit 1
fi
if ! cmp -s "$actual" "$expected"; then
  echo "first differing lines (expected, then actual):"
  diff "$expected" "$actual" | head -n 8
  exit 1
fi
echo "$(wc -l < "$expected") frames match $expected"
