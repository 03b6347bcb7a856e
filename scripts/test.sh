#!/usr/bin/env bash
# Install what is missing, build, and run every test: the native build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, an
# unoptimised build (which shows that no AVX2 code can stand in for shared
# code at any optimisation level; the front ends' end-to-end cases run in
# the first two), the 32-bit Windows build under Wine, and
# the WebAssembly build under node and in headless Chromium. Every preset
# runs, whatever an earlier one did; the end lists each one's result, and
# the exit code is 1 when any failed.
#   test.sh [PRESET...]     the presets to run (default: all of them)
set -uo pipefail
cd "$(dirname "$0")/.."
all=(native sanitize debug windows web)
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=("${all[@]}")
for preset in "${presets[@]}"; do
  [[ " ${all[*]} " == *" $preset "* ]] || { echo "test.sh: no preset $preset (the presets: ${all[*]})" >&2; exit 2; }
done
scripts/setup.sh tests "${presets[@]}" || exit 1
jobs=$(nproc)
summary=()
failed=0
for preset in "${presets[@]}"; do
  begun=$SECONDS
  echo "== $preset build"
  if ! { cmake --preset "$preset" > /dev/null && cmake --build --preset "$preset" -j "$jobs"; }; then
    summary+=("$preset: FAILED to build ($((SECONDS - begun)) s)")
    failed=1
    continue
  fi
  echo "== $preset tests"
  log=build/$preset/ctest-summary.log
  ctest --preset "$preset" -j "$jobs" | tee "$log"
  if [ "${PIPESTATUS[0]}" -eq 0 ]; then
    summary+=("$preset: passed, $(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1) ($((SECONDS - begun)) s)")
  else
    summary+=("$preset: FAILED, $(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1) ($((SECONDS - begun)) s)")
    failed=1
  fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
