# Shared by the compositors' wrappers, with-sway.sh, with-phoc.sh,
# with-kwin.sh and with-labwc.sh (sourced, not run). Each wrapper starts
# its compositor privately and runs a command beside it, which finds:
#   WAYLAND_DISPLAY        the compositor's socket (a full path)
#   COMPOSITOR_PID         its process id
#   COMPOSITOR_LOG         its log
#   COMPOSITOR_OUTPUTS     a command that makes an output or turns one off
#                          or on: add|enable|disable NAME; what the
#                          compositor cannot do it reports with exit code 77
#   COMPOSITOR_SCREENSHOT  a command that writes a PNG screenshot of one
#                          output, or of the whole layout at the largest
#                          scale, as grim does: [-o NAME] FILE
#   COMPOSITOR_INPUT       a command that plays input on a new device of
#                          the seat, which goes when it ends:
#                          keyboard STEP... | pointer STEP..., each step
#                          sleep MS | key NAME | press NAME | release NAME
#                          (keyboard) or sleep MS | move DX DY | click
#                          (pointer)

# Makes $runtime, the compositor's private folder; when the wrapper exits
# the processes in $servers end, last first, and the folder goes.
make_runtime() {
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  servers=()
  trap cleanup EXIT
}
cleanup() {
  local i
  for ((i = ${#servers[@]} - 1; i >= 0; i--)); do
    kill "${servers[i]}" 2> /dev/null && wait "${servers[i]}" 2> /dev/null
  done
  rm -rf "$runtime"
}

# Waits up to 30 s for COMMAND to succeed while the compositor NAME
# (process PID, log LOG) runs; else says why it did not start and exits 1.
await_start() {
  local name=$1 pid=$2 log=$3
  shift 3
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  echo "with-$name: $name did not start: $(tail -n 5 "$log")"
  exit 1
}

# Input on wlroots' compositors: keys through wtype, the pointer through
# the project's virtual pointer (VIRTUAL_POINTER).
wlr_input() {
  local device=$1 arguments=()
  shift
  [ "$device" = pointer ] && exec "$VIRTUAL_POINTER" "$@"
  while [ $# -gt 0 ]; do
    case $1 in
      sleep) arguments+=(-s "$2") ;;
      key) arguments+=(-k "$2") ;;
      press) arguments+=(-M "$2") ;;
      release) arguments+=(-m "$2") ;;
      *) echo "bad keyboard step '$1'" >&2; return 2 ;;
    esac
    shift 2
  done
  exec wtype "${arguments[@]}"
}

# Runs COMMAND... beside the compositor (process PID, log LOG, screenshots
# by SCREENSHOT) in its own runtime folder, and exits with its exit code.
# The wrapper takes --output and --input itself.
run_beside() {
  local pid=$1 log=$2 status
  export COMPOSITOR_PID=$pid COMPOSITOR_LOG=$log COMPOSITOR_SCREENSHOT=$3
  export COMPOSITOR_OUTPUTS="$0 --output" COMPOSITOR_INPUT="$0 --input"
  shift 3
  # The clients' own runtime folder, for what they may put there.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  "$@"
  status=$?
  rm -rf "$XDG_RUNTIME_DIR"
  exit $status
}
