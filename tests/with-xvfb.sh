#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which it starts
# on a free display number (chosen by the server itself) and stops after.
#   with-xvfb.sh [-screen WxHxD] COMMAND...
set -u
screen=800x600x24
if [ "${1:-}" = -screen ]; then screen=$2; shift 2; fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3> "$fifo" > /dev/null 2>&1 &
xvfb=$!
read -r -t 20 number < "$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
  echo "with-xvfb: Xvfb did not start"; kill "$xvfb" 2> /dev/null; exit 1
fi
export DISPLAY=:$number
"$@"
status=$?
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null
exit $status
