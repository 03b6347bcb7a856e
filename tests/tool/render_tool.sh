#!/usr/bin/env bash
# The render tool as a user runs it: bad command lines fail with exit code 2,
# one message line and no file; unwritable outputs fail with 1; good runs
# write complete files. The build says whether it has PNG and video files.
#   render_tool.sh TOOL NOISE png|no-png video|no-video
# In an emulated build TOOL is a wrapper that starts the program under the
# emulator; the cases that copy the tool copy the program itself, named in
# SINECLOUD_TEST_PROGRAM, and run the copy under SINECLOUD_TEST_EMULATOR.
set -u
tool=$1 noise=$2 png=$3 video=$4
program=${SINECLOUD_TEST_PROGRAM:-$tool}
read -r -a emulator <<< "${SINECLOUD_TEST_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Almost every case writes a PNG; a build without libpng refuses --png as
# any option the build lacks: a bad command line there (exit 2, no file).
if [ "$png" = no-png ]; then
  "$tool" --frames 1 --png "$work/p.png" 2> "$work/stderr"
  [ $? -eq 2 ] && grep -q 'no PNG support' "$work/stderr" && [ ! -e "$work/p.png" ] ||
    { echo "FAIL: a build without libpng: --png did not refuse: $(cat "$work/stderr")"; exit 1; }
  echo "this build has no PNG support, which --png says: the other checks are skipped"
  exit 77
fi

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
    ls -A "$work" | grep -q -e '^out\.' -e '^\.sinecloud-' && fail "'$args': left a file behind"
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
--poster 0x10|2
--poster 16385x10|2
--poster -5x5|2
--poster 64|2
--poster 64xjunk|2
--poster 64x48 --depth 12|2
--poster 64x48|2
--video v.avi|2
--video noextension|2
--video .mp4|2
--time-step inf|2
--frames 2 --time-start 1e-40 --time-step 1e-38|0
--frames 2 --time-start 1.1754942e-38 --time-step 1e-50|0
--frames 2 --time-start -1e-50 --time-step .0001e-36|0
--frames 2 --time-step 0x1p1|2
--frames 0x10|2
--frames +5|2
--depth 16|2
--iterations 5000|2
--time-step 3.4e38 --frames 2|2
--time-start -3e38 --time-step -1e38|2
--frames 1 --time-step 3.4e38|0
TABLE

# An unwritable output: exit 1 with a message, and the other output untouched.
"$tool" --frames 1 --png "$work/no/such/dir/x.png" --raw "$work/ok.raw" 2> "$work/stderr"
[ $? -eq 1 ] || fail "unwritable --png: expected exit 1"
grep -q 'no/such/dir' "$work/stderr" || fail "unwritable --png: message does not name the file"
[ -e "$work/ok.raw" ] && fail "unwritable --png: still wrote --raw"

# Outputs that must not clobber anything. Each case runs in a folder of its
# own: setup | arguments (evaluated, so $'...' works) | exit code | what must
# hold afterwards. No case may leave a temporary file, or more than one
# line on stderr.
long=$(printf 'x%.0s' $(seq 250))
png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
raw() { [ "$(stat -c %s "$1")" -eq 307200 ]; }
# A poster larger than the address space allowed (a sanitizer's runtime
# alone takes more, so there the case cannot run).
limit_memory() { ulimit -v 2000000; }
memory_limited=yes
(limit_memory && "$tool" --help > /dev/null 2>&1) || memory_limited=no
case_number=0
while IFS='|' read -r setup args code check; do
  [ -z "$args" ] && continue
  case_number=$((case_number + 1))
  if [ "$setup" = limit_memory ] && [ "$memory_limited" = no ]; then
    echo "skipped: '$args' (the tool cannot start in 2 GB of address space)"
    continue
  fi
  dir=$work/case$case_number
  mkdir "$dir"
  (
    cd "$dir" || exit 1
    eval "$setup"
    eval "\"\$tool\" > stdout 2> stderr $args"
    got=$?
    [ "$got" -eq "$code" ] || { echo "exit $got, expected $code: $(cat stderr)"; exit 1; }
    [ "$(wc -l < stderr)" -le 1 ] || { echo "more than one line on stderr: $(cat stderr)"; exit 1; }
    ls -a | grep -q '^\.sinecloud-' && { echo "left a temporary file: $(ls -a)"; exit 1; }
    eval "$check" || { echo "afterwards, not: $check ($(cat stderr))"; exit 1; }
    exit 0
  ) > "$work/case.log" 2>&1 || fail "'$setup' '$args': $(cat "$work/case.log")"
done <<'TABLE'
|--frames 2 --png /dev/null --raw /dev/null|0|[ -c /dev/null ]
|--frames 2 --png -|0|png stdout
|--frames 2 --raw /dev/stdout|0|raw stdout
ln -s /proc/self/fd/1 out|--frames 2 --raw out|0|[ -L out ] && raw stdout
mkfifo fifo; cat fifo > from-fifo & echo $! > reader|--frames 2 --raw fifo|0|wait "$(cat reader)" 2> /dev/null; sleep 0.2; [ -p fifo ] && raw from-fifo
|--frames 2 --png - --hashes|2|[ ! -s stdout ] && grep -q 'standard output' stderr
|--frames 2 --raw /dev/stdout --final|2|[ ! -s stdout ]
|--frames 2 --png - --raw -|2|[ ! -s stdout ]
echo keep > same.mp4|--frames 2 --video same.mp4 --png same.mp4|2|[ "$(cat same.mp4)" = keep ]
echo keep > a|--frames 2 --png a.part --raw a|0|png a.part && raw a
echo keep > same|--frames 2 --png same --raw same|2|[ "$(cat same)" = keep ] && grep -q 'same file' stderr
echo keep > real; ln -s real link|--frames 2 --png link --raw real|2|[ "$(cat real)" = keep ]
echo keep > real; ln -s real link|--frames 2 --png link|0|[ -L link ] && png real
ln -s sub/new.png link; mkdir sub|--frames 2 --png link|0|[ -L link ] && png sub/new.png
echo keep > m; chmod 640 m|--frames 2 --raw m|0|raw m && [ "$(stat -c %a m)" = 640 ]
|--frames 2 --png "$long"|0|png "$long"
mkdir somedir|--frames 2 --png somedir|1|[ -d somedir ] && grep -qx 'sinecloud-render: somedir: Is a directory' stderr
|--frames 2 --png $'bad\nname/x.png'|1|grep -qF 'bad\x0aname/x.png: No such file or directory' stderr
|--frames $'1\e[31m'|2|grep -qF '\x1b[31m' stderr
|--help > /dev/full|1|grep -q 'standard output: No space left on device' stderr
|--frames 2 --hashes > /dev/full|1|grep -q 'standard output' stderr
limit_memory|--poster 16384x16384 --counter 1:1 --png p.png --iterations 1000|1|[ ! -e p.png ] && grep -qx 'sinecloud-render: p.png: out of memory: a 16384 x 16384 poster needs [0-9.]* GB of address space, 6.4 GB of it for its histogram' stderr
echo keep > a.raw|--frames 200 --counter 1:1 --hashes --raw a.raw >&-|1|[ "$(cat a.raw)" = keep ] && grep -q 'standard output: Bad file descriptor' stderr
|--frames 2 --png - >&-|1|grep -q 'Bad file descriptor' stderr
|--frames 2 --raw /dev/stdout >&-|1|grep -q '/dev/stdout: Bad file descriptor' stderr
echo keep > x.png|--frames 3 --counter 1:1 --hashes --png x.png > /dev/full|1|[ "$(cat x.png)" = keep ]
echo keep > x.png|--frames 3 --counter 1:1 --final --png x.png --raw y.raw > /dev/full|1|[ "$(cat x.png)" = keep ] && [ ! -e y.raw ]
|--frames 2 --png nothere/../x.png|1|[ ! -e x.png ] && grep -qx 'sinecloud-render: nothere/../x.png: No such file or directory' stderr
|--frames 2 --raw nothere/..|1|grep -qx 'sinecloud-render: nothere/..: No such file or directory' stderr
echo keep > f|--frames 2 --raw f/x.raw|1|grep -q 'f/x.raw: Not a directory' stderr && [ "$(cat f)" = keep ]
mkdir d|--frames 2 --raw d/new/|1|grep -q 'd/new/: Is a directory' stderr && [ -z "$(ls d)" ]
mkdir -p a/b; ln -s a/b l|--frames 2 --raw l/../x.raw|0|raw a/x.raw && [ ! -e x.raw ]
mkdir -p a/b; ln -s ../x.raw a/b/up|--frames 2 --raw a/b/up|0|raw a/x.raw && [ -L a/b/up ]
|--frames 2 --raw /dev/fd/9|1|grep -q '/dev/fd/9: No such file or directory' stderr
|--frames 2 --raw /dev/fd/3 3> three|0|raw three
|--poster 16x12 --counter 5:1 --png p.png --final|0|png p.png && [ "$(wc -l < stdout)" -eq 1 ] && [ "$(cat stdout)" = "$("$tool" --poster 16x12 --counter 5:1 --png q.png --hashes | tail -n 1)" ]
|--scale 2 --raw x.raw|2|[ ! -e x.raw ] && grep -q -- '^sinecloud-render: --scale' stderr
|--poster 8x8 --png p.png --frames 3|2|[ ! -e p.png ] && grep -q -- '--frames' stderr
|--poster 8x8 --png p.png --scale 2|2|[ ! -e p.png ] && grep -q -- '--scale' stderr
|--poster 8x8 --png p.png --time-step 3e34|2|[ ! -e p.png ] && grep -q -- '--time-step' stderr
echo keep > x.raw; ulimit -f 100|--frames 2 --raw x.raw|1|[ "$(cat x.raw)" = keep ] && grep -qx 'sinecloud-render: x.raw: File too large' stderr
TABLE

# A name that is one of the run's own open streams is written where that
# stream stands, after what it already holds, and never replaced.
"$tool" --frames 3 --counter 1:1 --png "$work/three.png"
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1 /proc/thread-self/fd/1; do
  { echo header; "$tool" --frames 3 --counter 1:1 --png "$name"; } > "$work/combo.bin" 2> "$work/stderr" ||
    fail "--png $name into a file: $(cat "$work/stderr")"
  [ "$(head -n 1 "$work/combo.bin")" = header ] && tail -c +8 "$work/combo.bin" | cmp -s - "$work/three.png" ||
    fail "--png $name into a file: not the header and then the picture"
done

# Replacing keeps the owner and group where the run may set them, and
# refuses a target that the user running it could not write.
mkdir "$work/owners"
chmod 777 "$work/owners"
echo keep > "$work/owners/mine.raw"
chmod 444 "$work/owners/mine.raw"
if [ "$(id -u)" -eq 0 ]; then
  echo keep > "$work/owners/theirs.raw"
  chown 65534:65534 "$work/owners/theirs.raw"
  chmod 640 "$work/owners/theirs.raw"
  "$tool" --frames 2 --raw "$work/owners/theirs.raw" || fail "replacing another user's file as root"
  [ "$(stat -c %u:%g:%a "$work/owners/theirs.raw")" = 65534:65534:640 ] && raw "$work/owners/theirs.raw" ||
    fail "replacing as root: $(stat -c %u:%g:%a "$work/owners/theirs.raw"), expected 65534:65534:640"
  # The same as a user who may not write them, though the folder is open.
  chmod 711 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chown 65534:65534 "$work/owners/mine.raw"
  echo keep > "$work/owners/root.raw"
  # A copy the user can run: the build may be where only root enters.
  mkdir "$work/bin"
  cp "$program" "$work/bin/sinecloud-render"
  chmod 755 "$work/bin" "$work/bin/sinecloud-render"
  as_user="$as_user ${emulator[*]}"
  $as_user "$work/bin/sinecloud-render" --help > /dev/null 2> "$work/stderr" ||
    fail "the tool's copy does not run as another user: $(cat "$work/stderr")"
  $as_user "$work/bin/sinecloud-render" --frames 2 --raw "$work/owners/theirs.raw" || fail "the user's own file in the open folder"
  for target in mine.raw root.raw; do
    $as_user "$work/bin/sinecloud-render" --frames 2 --raw "$work/owners/$target" 2> "$work/stderr"
    [ $? -eq 1 ] && grep -q "$target: Permission denied" "$work/stderr" && [ "$(cat "$work/owners/$target")" = keep ] ||
      fail "a $target the user cannot write: $(cat "$work/stderr")"
  done
else
  "$tool" --frames 2 --raw "$work/owners/mine.raw" 2> "$work/stderr"
  [ $? -eq 1 ] && grep -q 'mine.raw: Permission denied' "$work/stderr" && [ "$(cat "$work/owners/mine.raw")" = keep ] ||
    fail "a 0444 target: $(cat "$work/stderr")"
  echo "skipped: owner and group kept on replacing (needs root)"
fi
[ -z "$(ls -A "$work/owners" | grep '^\.sinecloud-')" ] || fail "replacing left $(ls -A "$work/owners")"

# As root, a device node that is not /dev/null is written, never replaced.
if [ "$(id -u)" -eq 0 ] && mknod "$work/full" c 1 7 2> /dev/null; then
  "$tool" --frames 2 --png "$work/full" 2> "$work/stderr"
  [ $? -eq 1 ] || fail "--png on a full device: expected exit 1"
  [ -c "$work/full" ] || fail "--png replaced a device node"
  grep -q 'full: No space left on device' "$work/stderr" || fail "full device: $(cat "$work/stderr")"
  # A full file system: the reason is named and the target is untouched.
  mkdir "$work/small"
  if mount -t tmpfs -o size=64k tmpfs "$work/small" 2> /dev/null; then
    echo keep > "$work/small/x.raw"
    "$tool" --frames 2 --raw "$work/small/x.raw" 2> "$work/stderr"
    [ $? -eq 1 ] || fail "a full file system: expected exit 1"
    grep -q 'x.raw: No space left on device' "$work/stderr" || fail "full file system: $(cat "$work/stderr")"
    [ "$(cat "$work/small/x.raw")" = keep ] || fail "a full file system: the target was changed"
    ls -a "$work/small" | grep -q '^\.sinecloud-' && fail "a full file system: left a temporary file"
    if [ "$video" = video ]; then
      rm -f "$work/small/"*
      for extension in mp4 webm webp; do
        echo keep > "$work/small/v.$extension"
        "$tool" --frames 30 --init-frame "$noise" --video "$work/small/v.$extension" 2> "$work/stderr"
        [ $? -eq 1 ] && grep -q "v.$extension: No space left on device" "$work/stderr" ||
          fail "$extension video on a full file system: $(cat "$work/stderr")"
        [ "$(cat "$work/small/v.$extension")" = keep ] || fail "$extension video on a full file system: target changed"
      done
      ls -a "$work/small" | grep -q '^\.sinecloud-' && fail "videos on a full file system: left a temporary file"
    fi
    umount "$work/small"
  fi
fi

# An interrupted run leaves the target as it was and no temporary file; a
# signal the parent left ignored (nohup, trap '', a shell's background job)
# stays ignored, and the run goes on. Started with every other signal at
# its default, as a shell without job control leaves SIGINT and SIGQUIT
# ignored for background jobs.
mkdir "$work/signals"
# signal | as the parent left it | what the run does
while IFS='|' read -r signal inherited outcome; do
  [ -z "$signal" ] && continue
  what="SIG$signal, $inherited"
  echo keep > "$work/signals/p.png"
  ignore=()
  [ "$inherited" = ignored ] && ignore=("--ignore-signal=$signal")
  env --default-signal "${ignore[@]}" "$tool" --frames 100000000 --png "$work/signals/p.png" \
    --raw "$work/signals/p.raw" 2> /dev/null &
  pid=$!
  for _ in $(seq 100); do ls -a "$work/signals" | grep -q '^\.sinecloud-' && break; sleep 0.02; done
  kill -"$signal" "$pid"
  if [ "$outcome" = "goes on" ]; then
    sleep 0.5
    kill -0 "$pid" 2> /dev/null || fail "$what: the run ended"
    # Then a signal it catches still removes its temporary files.
    kill -USR1 "$pid" 2> /dev/null
  fi
  # A run that outlives the signal fails here rather than hanging.
  for _ in $(seq 200); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2> /dev/null && { fail "$what: the run went on"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  [ "$status" -gt 128 ] || fail "$what: exit $status, expected death by a signal"
  [ "$(cat "$work/signals/p.png")" = keep ] || fail "$what: the target was changed"
  [ "$(ls -A "$work/signals")" = p.png ] || fail "$what: left $(ls -A "$work/signals")"
done <<'TABLE'
INT|default|ends
TERM|default|ends
HUP|default|ends
QUIT|default|ends
USR1|default|ends
ALRM|default|ends
HUP|ignored|goes on
INT|ignored|goes on
QUIT|ignored|goes on
TERM|ignored|goes on
TABLE

# A pipe closed early is a failed write, as the file size limit is (in the
# table above): exit code 1, one line with the output and the system's
# reason, no temporary file, whether the parent left SIGPIPE at its default
# or ignored it.
rm -f "$work/signals/p.png"
echo keep > "$work/signals/big.raw"
# what | the line | the command, run in $work/signals
while IFS='|' read -r what line command; do
  [ -z "$what" ] && continue
  (cd "$work/signals" && bash -c "$command") 2> "$work/stderr"
  status=$(cat "$work/status" 2> /dev/null || echo none)
  rm -f "$work/status"
  [ "$status" = 1 ] || fail "$what: exit $status, expected 1: $(cat "$work/stderr")"
  [ "$(wc -l < "$work/stderr")" -eq 1 ] && grep -qxF "sinecloud-render: $line" "$work/stderr" ||
    fail "$what: not the one line '$line': $(cat "$work/stderr")"
  [ "$(cat "$work/signals/big.raw")" = keep ] || fail "$what: big.raw changed"
  [ "$(ls -A "$work/signals")" = big.raw ] || fail "$what: left $(ls -A "$work/signals")"
done <<TABLE
hash lines to a closed pipe|standard output: Broken pipe|env --default-signal '$tool' --frames 100000000 --hashes --png q.png | head -n 1 > /dev/null; echo \${PIPESTATUS[0]} > '$work/status'
hash lines to a closed pipe, SIGPIPE ignored|standard output: Broken pipe|env --ignore-signal=PIPE '$tool' --frames 100000000 --hashes --png q.png | head -n 1 > /dev/null; echo \${PIPESTATUS[0]} > '$work/status'
a frame to a closed pipe|-: Broken pipe|env --default-signal '$tool' --frames 1 --raw - | head -c 10 > /dev/null; echo \${PIPESTATUS[0]} > '$work/status'
TABLE

# The first processor this test may run on: a container or a cgroup may
# leave out processor 0.
first_cpu() { taskset -pc $$ | sed 's/.*: *//; s/[-,].*//'; }

# A poster that does not fit names the address space it needs, which is
# more than its histogram: here more than the limit it failed under, the
# histogram's own size. On one core, so that no other thread holds any.
if ! (ulimit -v 1500000 && "$tool" --help > /dev/null 2>&1); then
  echo "skipped: a poster over ulimit -v (the tool cannot start in 1.5 GB of address space)"
elif command -v taskset > /dev/null; then
  status=0
  taskset -c "$(first_cpu)" bash -c "ulimit -v 1500000; exec '$tool' --poster 8000x8000 --iterations 1000 --png '$work/big.png'" \
    2> "$work/stderr" || status=$?
  needs=$(sed -n 's/.*poster needs \([0-9.]*\) GB of address space.*/\1/p' "$work/stderr")
  [ "$status" = 1 ] && [ -n "$needs" ] && awk -v gb="$needs" 'BEGIN { exit !(gb * 1e9 > 1500000 * 1024) }' ||
    fail "a poster over ulimit -v: exit $status, $(cat "$work/stderr")"
  [ -e "$work/big.png" ] && fail "a poster over ulimit -v: wrote big.png"
fi

# Two runs writing one file at once: both succeed, and the file is whole:
# the picture of one of them.
mkdir "$work/race"
"$tool" --frames 3 --counter 1 --png "$work/race/one.png"
"$tool" --frames 3 --counter 2 --png "$work/race/two.png"
for trial in $(seq 10); do
  "$tool" --frames 3 --counter 1 --png "$work/race/out.png" & first=$!
  "$tool" --frames 3 --counter 2 --png "$work/race/out.png" & second=$!
  wait "$first" || fail "race $trial: the first run failed"
  wait "$second" || fail "race $trial: the second run failed"
  cmp -s "$work/race/out.png" "$work/race/one.png" || cmp -s "$work/race/out.png" "$work/race/two.png" ||
    fail "race $trial: out.png is neither run's picture"
done
[ "$(ls -A "$work/race" | wc -l)" -eq 3 ] || fail "races left $(ls -A "$work/race")"

# The instruction set, by --kernels or SINECLOUD_KERNELS (the option wins):
# avx2 is a clear error where the processor lacks AVX2 or FMA, and a name
# that is no set is refused even where the option overrides it.
# SINECLOUD_KERNELS | arguments | expected exit code
# The build's sets come from CMake (none of x86's on ARM64, say).
sets=",${SINECLOUD_TEST_KERNEL_SETS:-portable,sse2,avx2},"
sse2_code=2
[[ $sets == *,sse2,* ]] && sse2_code=0
avx2_code=2
[[ $sets == *,avx2,* ]] && grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && avx2_code=0
while IFS='|' read -r variable args code; do
  # shellcheck disable=SC2086
  SINECLOUD_KERNELS=$variable "$tool" --frames 2 --final $args > "$work/stdout" 2> "$work/stderr"
  got=$?
  what="SINECLOUD_KERNELS='$variable' $args"
  [ "$got" -eq "$code" ] || fail "$what: exit $got, expected $code: $(cat "$work/stderr")"
  if [ "$code" -eq 0 ]; then
    [ "$(wc -l < "$work/stdout")" -eq 1 ] || fail "$what: no final line"
  else
    [ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "$what: expected one message line, got: $(cat "$work/stderr")"
    grep -q -e '--kernels' -e 'SINECLOUD_KERNELS' "$work/stderr" || fail "$what: the message names neither"
  fi
done <<TABLE
|--kernels avx2|$avx2_code
|--kernels portable|0
portable|--kernels sse2|$sse2_code
avx2||$avx2_code
sse2|--kernels avx2|$avx2_code
avx2|--kernels sse2|$sse2_code
sse2||$sse2_code
auto||0
||0
bogus||2
SSE2||2
bogus|--kernels sse2|2
TABLE

# A poster: a PNG of the size asked for, 8 or 16 bits a channel, not black.
for depth in 8 16; do
  "$tool" --poster 64x48 --iterations 200000 --counter 0x12345678:1000003 --depth "$depth" --png "$work/poster.png" \
    2> "$work/stderr" || fail "poster at depth $depth: $(cat "$work/stderr")"
  [ "$(od -An -tu1 -j16 -N9 "$work/poster.png" | tr -s ' ')" = " 0 0 0 64 0 0 0 48 $depth" ] ||
    fail "the poster is not 64 x 48 at $depth bits: $(od -An -tu1 -j16 -N9 "$work/poster.png")"
  if command -v convert > /dev/null; then
    lit=$(convert "$work/poster.png" -format '%[fx:maxima]' info:)
    awk -v lit="$lit" 'BEGIN { exit !(lit > 0.2) }' || fail "the poster at depth $depth is dark ($lit)"
  fi
done

# Posters of many points: a pixel's colour is the mean of its points'
# colours, which more points only refine, so a 1 x 1 poster stays within
# half a percent of its colour at 10^6 points (sums that saturate drift,
# then turn yellow).
pixel() { convert "$1" -depth 16 txt:- | sed -n 's/^0,0: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'; }
if command -v convert > /dev/null; then
  "$tool" --poster 1x1 --iterations 1000000 --counter 0x360A05C5:0 --depth 16 --png "$work/one.png"
  reference=$(pixel "$work/one.png")
  for iterations in 10000000 100000000; do
    "$tool" --poster 1x1 --iterations "$iterations" --counter 0x360A05C5:0 --depth 16 --png "$work/one.png" ||
      fail "1 x 1 poster of $iterations points"
    got=$(pixel "$work/one.png")
    [ -n "$got" ] && [ -n "$reference" ] && awk -v a="$reference" -v b="$got" 'BEGIN { split(a, x); split(b, y)
      for (k = 1; k <= 3; ++k) if (x[k] - y[k] > 328 || y[k] - x[k] > 328) exit 1 }' ||
      fail "1 x 1 poster of $iterations points: ($got), at 10^6 points ($reference)"
  done
fi

# On a terminal, how far the poster is, the line cleared at the end.
if command -v script > /dev/null; then
  TOOL=$tool PNG=$work/tty.png script -qec '"$TOOL" --poster 64x48 --iterations 3000000 --counter 5 --png "$PNG"' \
    /dev/null > "$work/tty" 2>&1 < /dev/null || fail "poster on a terminal: $(cat "$work/tty")"
  grep -q 'poster: points' "$work/tty" && [ "$(tail -c 3 "$work/tty" | od -An -c | tr -d ' ')" = '033[K' ] ||
    fail "poster on a terminal, no progress: $(od -c "$work/tty" | head -5)"
fi

# The same poster, byte for byte, from one core and from all of them, and
# whole (its rows are compressed in bands, several at this size).
if command -v taskset > /dev/null; then
  for depth in 8 16; do
    poster="--poster 1024x768 --iterations 3000000 --counter 0x12345678:1000003 --depth $depth"
    # shellcheck disable=SC2086
    taskset -c "$(first_cpu)" "$tool" $poster --png "$work/alone.png" && "$tool" $poster --png "$work/all.png" ||
      fail "poster on one core and on all"
    cmp -s "$work/alone.png" "$work/all.png" || fail "the poster at depth $depth differs between one core and all"
    if command -v convert > /dev/null; then
      convert "$work/all.png" -format '%[fx:maxima]' info: > /dev/null 2>&1 || fail "the poster at depth $depth does not decode"
    fi
  done
else
  echo "skipped: the poster on one core (no taskset)"
fi

# Videos: every frame at 30 a second, enlarged by --scale; the first decoded
# frame close to the first frame's PNG (lossy codecs: an RMSE below 0.04,
# where the next frames differ by more), nothing left on failure.
if [ "$video" = no-video ]; then
  "$tool" --frames 2 --video "$work/v.mp4" 2> "$work/stderr"
  [ $? -eq 2 ] && grep -q 'no video support' "$work/stderr" && [ ! -e "$work/v.mp4" ] ||
    fail "a build without FFmpeg: --video did not refuse: $(cat "$work/stderr")"
elif ! command -v ffprobe > /dev/null; then
  fail "ffprobe is missing, which the video checks need: run scripts/setup.sh"
else
  "$tool" --frames 1 --counter 7:3 --init-frame "$noise" --scale 2 --png "$work/first.png"
  "$tool" --frames 12 --counter 7:3 --init-frame "$noise" --scale 2 --png "$work/last.png"
  for extension in mp4 webm; do
    video=$work/clip.$extension
    "$tool" --frames 12 --counter 7:3 --init-frame "$noise" --scale 2 --video "$video" 2> "$work/stderr" ||
      fail "$extension video: $(cat "$work/stderr")"
    [ -s "$work/stderr" ] && fail "$extension video printed: $(cat "$work/stderr")"
    probe=$(ffprobe -v error -count_frames -select_streams v:0 \
            -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$video")
    case $extension in mp4) codec=h264 ;; webm) codec=vp9 ;; esac
    [ "$probe" = "$codec,640,480,30/1,12" ] || fail "$extension video: $probe, expected $codec,640,480,30/1,12"
    ffmpeg -v error -y -i "$video" -frames:v 1 "$work/decoded.png" || fail "$extension video does not decode"
    first=$(compare -metric RMSE "$work/first.png" "$work/decoded.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    last=$(compare -metric RMSE "$work/last.png" "$work/decoded.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    awk -v a="$first" -v b="$last" 'BEGIN { exit !(a < 0.04 && a < b) }' ||
      fail "$extension video: first frame off by $first (the last frame's picture by $last)"
  done
  # On a terminal, the frames encoded so far, whatever their number, and
  # the line cleared at the end.
  if command -v script > /dev/null; then
    TOOL=$tool VIDEO=$work/tty.webm script -qec '"$TOOL" --frames 3 --counter 7:3 --video "$VIDEO"' /dev/null \
      > "$work/tty" 2>&1 < /dev/null || fail "video on a terminal: $(cat "$work/tty")"
    grep -q 'frame 3 of 3' "$work/tty" && [ "$(tail -c 3 "$work/tty" | od -An -c | tr -d ' ')" = '033[K' ] ||
      fail "video on a terminal, no progress: $(od -c "$work/tty" | head -5)"
  fi
  "$tool" --frames 2 --video "$work/no/such/dir/v.mp4" 2> /dev/null
  [ $? -eq 1 ] || fail "unwritable --video: expected exit 1"

  # FFmpeg comes only with the video plugin, which the tool opens for
  # --video: a copy of the tool without it still writes pictures, and asked
  # for a video names the plugin in one line, exit 2, leaving no file.
  # what lies beside the tool as its plugin | what the message says
  LC_ALL=C readelf -d "$program" | grep NEEDED | grep -E 'libav|libswscale' &&
    fail "the tool links FFmpeg's libraries itself"
  # A library that is not the plugin, of the program's own processor (the
  # machine's or, in an emulated build, the multiarch one).
  machine() { LC_ALL=C readelf -h "$1" 2> /dev/null | sed -n 's/^ *Machine: *//p'; }
  libz=""
  for candidate in /lib/*/libz.so.1 /usr/lib/*/libz.so.1; do
    [ "$(machine "$candidate")" = "$(machine "$program")" ] && { libz=$candidate; break; }
  done
  [ -n "$libz" ] || fail "no libz.so.1 of the tool's processor ($(machine "$program")) to stand for another library"
  while IFS='|' read -r beside says; do
    lone=$work/lone-$beside
    mkdir "$lone"
    cp "$program" "$lone/sinecloud-render"
    case $beside in
      text) echo 'not a library' > "$lone/sinecloud-video.so" ;;
      other) cp "$libz" "$lone/sinecloud-video.so" ;;
    esac
    "${emulator[@]}" "$lone/sinecloud-render" --frames 2 --png "$lone/p.png" 2> "$work/stderr" && [ -s "$lone/p.png" ] ||
      fail "the tool with plugin '$beside' writes no PNG: $(cat "$work/stderr")"
    (cd "$lone" && "${emulator[@]}" ./sinecloud-render --frames 2 --video v.webm 2> stderr)
    code=$?
    [ "$code" -eq 2 ] && [ "$(wc -l < "$lone/stderr")" -eq 1 ] && grep -q "sinecloud-video.so.*$says" "$lone/stderr" ||
      fail "the tool with plugin '$beside': exit $code, expected 2 and one line naming the plugin: $(cat "$lone/stderr")"
    ls -A "$lone" | grep -q -e '^v\.' -e '^\.sinecloud-' && fail "the tool with plugin '$beside' left a file behind"
  done <<'TABLE'
none|which is missing
text|
other|is not this build's video plugin
TABLE

  # Every frame is in the video and decodes, and the video lasts frames/30
  # s: to a file, a FIFO, a pipe, and a file already holding something.
  # The decoded last frame is the last frame's picture (closer to it than
  # to the frames either side). An animated WebP (which FFmpeg does not
  # decode) shows a frame that looks like the one before for the time of
  # both, so there the frames' times add up, and it decodes.
  rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
  # Frames and milliseconds: decoded frames and duration, or for a WebP its
  # frames' times.
  video_length() {
    case $1 in
      *.webp) od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
                END { ms = 0; for (i = 12; i + 8 <= n; i += 8 + size + size % 2) {
                        size = b[i+4] + 256 * b[i+5] + 65536 * b[i+6] + 16777216 * b[i+7]
                        if (b[i] == 65 && b[i+1] == 78 && b[i+2] == 77 && b[i+3] == 70)  # ANMF
                          ms += b[i+20] + 256 * b[i+21] + 65536 * b[i+22] }
                      print "-", (ms > 0 ? ms : "still") }' ;;
      *) frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
                  -of csv=p=0 "$1")
         duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
         echo "$frames $(awk -v d="$duration" 'BEGIN { if (d == "N/A") print "-"; else printf "%d\n", d * 1000 + 0.5 }')" ;;
    esac
  }
  check_video() {  # label, video, frames, whether its duration must be known
    read -r got ms <<< "$(video_length "$2")"
    want_ms=$(awk -v n="$3" 'BEGIN { printf "%d\n", n * 1000 / 30 + 0.5 }')
    case $2 in *.webp) got=$3 ;; esac
    [ "$got" = "$3" ] || fail "$1: $got frames decoded of $3"
    if [ "$ms" = still ]; then
      [ "$3" -eq 1 ] || fail "$1: a still picture for $3 frames"
    elif [ "$ms" != - ] || [ "$4" = known ]; then
      [ "$ms" != - ] && [ $((ms - want_ms)) -ge -1 ] && [ $((ms - want_ms)) -le 1 ] ||
        fail "$1: lasts $ms ms, expected $want_ms"
    fi
    # Lossy WebP at its quality shows a frame no nearer to it than to its
    # neighbours: its frames' times stand for its frames.
    case $2 in *.webp) identify "$2" > /dev/null || fail "$1: does not decode"; return ;; esac
    ffmpeg -v error -y -i "$2" -update 1 "$work/decoded-last.png" || { fail "$1: does not decode"; return; }
    now=$(rmse "$work/frame-$3.png" "$work/decoded-last.png")
    before=1
    [ "$3" -gt 1 ] && before=$(rmse "$work/frame-$(($3 - 1)).png" "$work/decoded-last.png")
    after=$(rmse "$work/frame-$(($3 + 1)).png" "$work/decoded-last.png")
    awk -v a="$now" -v b="$before" -v c="$after" 'BEGIN { exit !(a < 0.04 && a < b && a < c) }' ||
      fail "$1: last frame off by $now (the frame before by $before, the one after by $after)"
  }
  for frames in 1 2 3 4 5 9 10 11 30 31 32; do
    "$tool" --frames "$frames" --counter 7:3 --init-frame "$noise" --scale 2 --png "$work/frame-$frames.png"
  done
  for extension in mp4 webm webp; do
    for frames in 1 2 3 4 10 31; do
      video=$work/count.$extension
      "$tool" --frames "$frames" --counter 7:3 --init-frame "$noise" --scale 2 --video "$video" 2> "$work/stderr" ||
        fail "$frames frames of $extension: $(cat "$work/stderr")"
      check_video "$frames frames of $extension" "$video" "$frames" known
    done
    # Through a FIFO and a pipe (the name a link to /dev/stdout, for its
    # extension): exit 0, and playable as it came.
    rm -f "$work/fifo.$extension"
    mkfifo "$work/fifo.$extension"
    cat "$work/fifo.$extension" > "$work/from-fifo.$extension" &
    reader=$!
    "$tool" --frames 4 --counter 7:3 --init-frame "$noise" --scale 2 --video "$work/fifo.$extension" 2> "$work/stderr" ||
      fail "$extension to a FIFO: $(cat "$work/stderr")"
    wait "$reader"
    check_video "$extension from a FIFO" "$work/from-fifo.$extension" 4 maybe
    ln -sf /dev/stdout "$work/out.$extension"
    "$tool" --frames 10 --counter 7:3 --init-frame "$noise" --scale 2 --video "$work/out.$extension" 2> "$work/stderr" |
      cat > "$work/piped.$extension"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$extension to a pipe: exit ${PIPESTATUS[0]}: $(cat "$work/stderr")"
    check_video "$extension from a pipe" "$work/piped.$extension" 10 maybe
    # Standard output a file that holds a header already: the video follows
    # it, whether the file was opened to append or not.
    for open in '>' '>>'; do
      echo header > "$work/combo.bin"
      eval '{ [ "$open" = ">" ] && echo header; "$tool" --frames 4 --counter 7:3 --init-frame "$noise" \
             --scale 2 --video "$work/out.$extension"; } '"$open"' "$work/combo.bin"' 2> "$work/stderr" ||
        fail "$extension after a header ($open): $(cat "$work/stderr")"
      [ "$(head -n 1 "$work/combo.bin")" = header ] || fail "$extension after a header ($open): the header is gone"
      tail -c +8 "$work/combo.bin" > "$work/after-header.$extension"
      check_video "$extension after a header ($open)" "$work/after-header.$extension" 4 maybe
    done
  done
fi

"$tool" --help > "$work/help" || fail "--help exit code"
grep -q -- '--counter START\[:STEP\]' "$work/help" || fail "--help shows no usage"

# A good run: the final line equals the last --hashes line, and the files are whole.
"$tool" --frames 12 --counter 7:3 --init-frame "$noise" --hashes > "$work/all" || fail "good run"
"$tool" --frames 12 --counter 7:3 --init-frame "$noise" --final --png "$work/p.png" --scale 3 \
  --raw "$work/p.raw" > "$work/final" || fail "good run with files"
[ "$(tail -n 1 "$work/all")" = "$(cat "$work/final")" ] || fail "--final differs from the last --hashes line"
[ "$(wc -l < "$work/all")" -eq 12 ] || fail "--hashes printed $(wc -l < "$work/all") lines for 12 frames"
[ "$(stat -c %s "$work/p.raw")" -eq 307200 ] || fail "raw frame is not 307200 bytes"
if [ -e "$work/p.png" ]; then
  [ "$(head -c 8 "$work/p.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "PNG signature"
  if command -v pngcheck > /dev/null; then pngcheck -q "$work/p.png" || fail "pngcheck"; fi
  [ "$(od -An -tu1 -j16 -N8 "$work/p.png" | tr -s ' ')" = " 0 0 3 192 0 0 2 208" ] || fail "PNG is not 960 x 720"
else
  fail "no PNG written"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "render tool: all command-line checks passed"
