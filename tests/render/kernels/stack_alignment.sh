#!/usr/bin/env bash
# 32-bit Windows calls code with a stack aligned to 4 bytes only: an AVX2
# function that moves vectors to or from the stack with an aligned move
# (the only VEX instructions that fault on misalignment) must first align
# its stack itself.
#   stack_alignment.sh OBJDUMP OBJECT...
set -u
objdump=$1
shift
[ $# -gt 0 ] || { echo "no objects given"; exit 1; }
failures=0
for object in "$@"; do
  report=$("$objdump" -d --no-show-raw-insn "$object" | awk '
      /^[0-9a-f]+ <.*>:$/ { check(); name = $2; realigned = 0; aligned = 0; next }
      /and +\$0xffffffe0,%esp/ { realigned = 1 }
      /vmov(dqa|dqa32|dqa64|aps|apd|ntdq|ntps|ntpd) .*\((%esp|%ebp)/ { aligned++ }
      function check() { if (aligned > 0 && !realigned) printf "  %s: %d aligned stack moves, stack not aligned\n", name, aligned }
      END { check() }')
  if [ -n "$report" ]; then
    echo "FAIL: $(basename "$object"):"
    echo "$report"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "$# AVX2 objects keep aligned stack moves to stacks they align"
