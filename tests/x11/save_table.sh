#!/usr/bin/env bash
# The table of saved frames: save_table draws golden run A's attractors in
# the X11 program's window and saves frames 1, 2, 6, 12, 101 and 251 of
# each (reset + 0, 1, 5, 11, 100 and 250 frames), through the program's
# save path; every saved file, replayed by sinecloud-render --replay, must
# give the saved PNG's pixels exactly, with nothing on stderr.
#   save_table.sh CASE SAVE_TABLE RENDER [INIT_FRAME]
# CASE: even or uneven, the clock save_table runs.
set -u
case=$1 save_table=$2 render=$3 init=${4:-}
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"
begin_case
cd "$work" || fail "no folder"
"$save_table" "$case" ${init:+"$init"} > saves.log 2> table.err || fail "save_table failed: $(cat table.err)"
mapfile -t saved < <(sed -n 's/^reset at iteration [0-9]*: saved //p' saves.log)
[ "${#saved[@]}" -ge 20 ] || fail "only ${#saved[@]} frames saved: $(cat saves.log table.err)"
# The attractor that lives its life, at every frame of the table; and
# candidates reset in the middle of a frame (after a rejection there).
for frames in 1 2 6 12 101 251; do
  [ -f "sinecloud-360A05C5-$frames.png" ] || fail "no frame $frames of 360A05C5 saved: $(cat saves.log)"
done
grep -q '^reset at iteration [1-9]' saves.log || fail "no saved candidate was reset after its frame's first iteration"
for file in "${saved[@]}"; do
  "$render" --replay "$file" --png "replay-$file" 2> replay.err || fail "--replay $file: $(cat replay.err)"
  [ -s replay.err ] && fail "--replay $file said: $(cat replay.err)"
  differing=$(compare -metric AE "$file" "replay-$file" null: 2>&1)
  [ "$differing" = 0 ] || fail "the replay of $file differs in $differing pixels ($(grep -F "$file" saves.log))"
done
echo "${#saved[@]} saved frames replay exactly: $(grep -c 'iteration [1-9]' saves.log) of them reset mid-frame"
