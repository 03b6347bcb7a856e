#!/usr/bin/env bash
# sinecloud-render --replay on the table's files (make_recipe_files writes
# them): each refused file gives one line naming why, exit code 2, and
# leaves the outputs as they were; the recipe of another sine is replayed,
# with one line that names both sines.
#   recipe_refusals.sh MAKE_RECIPE_FILES RENDER video|no-video
set -u
make_files=$1 render=$2 video=$3
case=refusals
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"
begin_case
cd "$work" || fail "no folder"
"$make_files" "$work" || fail "make_recipe_files failed"
# file | exit code | what its one line says
table=(
  "saved.png|0|"
  "no-recipe.png|2|has no recipe"
  "cut-chunk.png|2|recipe is cut short or damaged"
  "cut-header.png|2|recipe is cut short or malformed"
  "cut-file.png|2|not a PNG file that reads whole"
  "damaged.png|2|not a PNG file that reads whole .*CRC"
  "damaged-deflate.png|2|recipe is cut short or damaged"
  "future.png|2|format 2, from a newer sinecloud; this one reads format 1"
  "oversized.png|2|recipe is oversized"
  "not-a-png.png|2|not a PNG file$"
  "missing.png|2|No such file or directory"
  "other-sine.png|0|drawn with the .* sine, this build has the .* one: the same attractor, but not word for word"
)
for row in "${table[@]}"; do
  IFS='|' read -r file code says <<< "$row"
  printf 'untouched' > out.png
  printf 'untouched' > out.raw
  "$render" --replay "$file" --png out.png --raw out.raw --hashes > out.tsv 2> err.txt
  status=$?
  [ "$status" = "$code" ] || fail "$file: exit code $status, not $code: $(cat err.txt)"
  lines=$(wc -l < err.txt)
  if [ -z "$says" ]; then
    [ "$lines" = 0 ] || fail "$file: said $(cat err.txt)"
  else
    [ "$lines" = 1 ] || fail "$file: $lines lines on stderr: $(cat err.txt)"
    grep -Eq "^sinecloud-render: --replay $file: .*$says" err.txt || fail "$file: said $(cat err.txt)"
  fi
  if [ "$code" = 2 ]; then
    [ "$(cat out.png)$(cat out.raw)" = untoucheduntouched ] || fail "$file: an output was touched"
    [ -s out.tsv ] && fail "$file: printed $(head -n 2 out.tsv)"
  else
    tail -n 1 out.tsv | grep -Eq "^[0-9]+	#[0-9]+ \[[0-9A-F]{8}\]" || fail "$file: printed $(tail -n 1 out.tsv)"
  fi
  [ "$(ls -A | grep -c '^\.')" = 0 ] || fail "$file: left $(ls -A | grep '^\.')"
  echo "$file: exit $status${says:+, $(cat err.txt)}"
done
# The saved picture again, word for word, at its own scale.
"$render" --replay saved.png --png again.png 2> err.txt || fail "saved.png: $(cat err.txt)"
[ "$(compare -metric AE saved.png again.png null: 2>&1)" = 0 ] || fail "saved.png does not replay exactly"
echo "saved.png replays exactly"
# Options the recipe decides are refused.
"$render" --replay saved.png --frames 10 --png x.png 2> err.txt
[ $? = 2 ] && grep -q -- '--frames: does nothing with --replay' err.txt || fail "--frames with --replay: $(cat err.txt)"
# The attractor as a poster, at the saved frame's rotation, and its life.
"$render" --replay long-lived.png --poster 96x54 --png poster.png 2> err.txt || fail "--poster: $(cat err.txt)"
[ "$(identify -format '%wx%h' poster.png)" = 96x54 ] || fail "the poster is $(identify -format '%wx%h' poster.png)"
echo "long-lived.png gives a poster"
if [ "$video" = video ]; then
  frames=$("$render" --replay long-lived.png --hashes | wc -l)
  "$render" --replay long-lived.png --video life.webm 2> err.txt || fail "--video: $(cat err.txt)"
  counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 life.webm)
  [ "$counted" = "$frames" ] || fail "the video has $counted frames, the recipe $frames"
  echo "long-lived.png gives a video of its $frames frames"
fi
