#!/usr/bin/env bash
# The render tool as a user runs it: bad command lines fail with exit code 2,
# one message line and no file; unwritable outputs fail with 1; good runs
# write complete files.
set -u
tool=$1 noise=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'short' > "$work/short.raw"
head -c 307201 /dev/zero > "$work/long.raw"

# arguments | expected exit code
while IFS='|' read -r args code; do
  [ -z "$args" ] && continue
  rm -f "$work/out.png" "$work/out.raw"
  # shellcheck disable=SC2086
  (cd "$work" && "$tool" $args --png out.png --raw out.raw > stdout 2> stderr)
  got=$?
  [ "$got" -eq "$code" ] || fail "'$args': exit $got, expected $code"
  if [ "$code" -eq 0 ]; then
    [ -s "$work/stderr" ] && fail "'$args': accepted, yet it printed: $(cat "$work/stderr")"
    [ -s "$work/out.png" ] && [ -s "$work/out.raw" ] || fail "'$args': accepted, yet wrote no files"
  else
    [ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "'$args': expected one message line, got: $(cat "$work/stderr")"
    ls "$work"/out.* "$work"/*.part > /dev/null 2>&1 && fail "'$args': left a file behind"
  fi
done <<'TABLE'
--frames 0|2
--frames abc|2
--frames 5x|2
--frames|2
--scale 9|2
--scale 0|2
--counter nope|2
--counter 1:2:3|2
--time-step 1.5.2|2
--unknown|2
--hashes --final|2
--init-frame missing.raw|2
--init-frame short.raw|2
--init-frame long.raw|2
--time-start 3.5e38|2
--time-step inf|2
--frames 2 --time-start 1e-40 --time-step 1e-38|0
--frames 2 --time-start 1.1754942e-38 --time-step 1e-50|0
--frames 2 --time-start -1e-50 --time-step 0x116C2p-149|0
TABLE

# An unwritable output: exit 1 with a message, and the other output untouched.
"$tool" --frames 1 --png "$work/no/such/dir/x.png" --raw "$work/ok.raw" 2> "$work/stderr"
[ $? -eq 1 ] || fail "unwritable --png: expected exit 1"
grep -q 'no/such/dir' "$work/stderr" || fail "unwritable --png: message does not name the file"
[ -e "$work/ok.raw" ] && fail "unwritable --png: still wrote --raw"

"$tool" --help > "$work/help" || fail "--help exit code"
grep -q -- '--counter START\[:STEP\]' "$work/help" || fail "--help shows no usage"

# A good run: the final line equals the last --hashes line, and the files are whole.
"$tool" --frames 12 --counter 7:3 --init-frame "$noise" --hashes > "$work/all" || fail "good run"
"$tool" --frames 12 --counter 7:3 --init-frame "$noise" --final --png "$work/p.png" --scale 3 \
  --raw "$work/p.raw" > "$work/final" || fail "good run with files"
[ "$(tail -n 1 "$work/all")" = "$(cat "$work/final")" ] || fail "--final differs from the last --hashes line"
[ "$(wc -l < "$work/all")" -eq 12 ] || fail "--hashes printed $(wc -l < "$work/all") lines for 12 frames"
[ "$(stat -c %s "$work/p.raw")" -eq 307200 ] || fail "raw frame is not 307200 bytes"
if "$tool" --help | grep -q -- --png && [ -e "$work/p.png" ]; then
  [ "$(head -c 8 "$work/p.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "PNG signature"
  if command -v pngcheck > /dev/null; then pngcheck -q "$work/p.png" || fail "pngcheck"; fi
  [ "$(od -An -tu1 -j16 -N8 "$work/p.png" | tr -s ' ')" = " 0 0 3 192 0 0 2 208" ] || fail "PNG is not 960 x 720"
else
  fail "no PNG written"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "render tool: all command-line checks passed"
