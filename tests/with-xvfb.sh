#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which it starts
# on a free display number (chosen by the server itself) and stops after;
# the command finds the server's process id in XVFB_PID.
#   with-xvfb.sh [-screen WxHxD] [-extension NAME]... COMMAND...
set -u
screen=800x600x24
extra=()
while :; do
  case ${1:-} in
    -screen) screen=$2; shift 2 ;;
    -extension) extra+=(-extension "$2"); shift 2 ;;
    *) break ;;
  esac
done
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" 3> "$fifo" > /dev/null 2>&1 &
xvfb=$!
read -r -t 20 number < "$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
  echo "with-xvfb: Xvfb did not start"; kill "$xvfb" 2> /dev/null; exit 1
fi
export DISPLAY=:$number XVFB_PID=$xvfb
"$@"
status=$?
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null
exit $status
