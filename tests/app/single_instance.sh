#!/usr/bin/env bash
# One program per data directory, as a user meets it: a second start on the
# same directory hands its request to the running one and ends with 0; after
# a kill -9 the next start is not blocked; two directories run side by side.
#
#   single_instance.sh KESTO MAKE_DEMO_CONFIG
set -euo pipefail
KESTO=$1
MAKE_CONFIG=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kesto-single-XXXXXX")
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
wait_for() {
  local limit=$1; shift
  local i
  for ((i = 0; i < limit * 10; i++)); do
    if eval "$@"; then return 0; fi
    sleep 0.1
  done
  echo "single_instance: gave up waiting for: $*" >&2
  return 1
}
start() {  # dir: starts kesto there in the background, sets STARTED
  local dir=$1
  mkdir -p "$dir"
  # Nothing to ask at the first start, nothing to reach on the network.
  [ -e "$dir/Kesto.cfg" ] || "$MAKE_CONFIG" "$dir/Kesto.cfg" 127.0.0.1 1 1 1 utente segreta local.none
  KESTO_STATUS_FILE="$dir/status" "$KESTO" --data-dir "$dir" > "$dir/log" 2>&1 &
  STARTED=$!
  PIDS+=($STARTED)
  wait_for 20 '[ -s "$dir/status" ]'
}

A="$WORK/a"; B="$WORK/b"
start "$A"; FIRST=$STARTED

# A second start on the same directory: hands over and ends with 0.
KESTO_STATUS_FILE="$A/second" timeout 20 "$KESTO" --data-dir "$A" "mailto:anna@esempio.it?subject=Ciao"
wait_for 10 'grep -q "^mailto	mailto:anna@esempio.it?subject=Ciao$" "$A/status.requests"'
(cd "$WORK" && echo "Subject: x" > msg.eml && KESTO_STATUS_FILE="$A/second" timeout 20 "$KESTO" --data-dir "$A" msg.eml)
wait_for 10 'grep -q "^open	$WORK/msg.eml$" "$A/status.requests"'
timeout 20 "$KESTO" --data-dir "$A"
wait_for 10 'grep -q "^show	$" "$A/status.requests"'
# What cannot be handed over whole is refused (status 2), not dropped with a 0.
status=0; timeout 20 "$KESTO" --data-dir "$A" "file://$WORK/a%0Ab.eml" 2>/dev/null || status=$?
[ "$status" = 2 ]
[ ! -e "$A/second" ]   # the second start never came up as a program
kill -0 "$FIRST"

# Another directory is another program.
start "$B"; SECOND=$STARTED
kill -0 "$FIRST"; kill -0 "$SECOND"

# A copy killed with -9 leaves no lock behind.
kill -9 "$FIRST"; wait "$FIRST" 2>/dev/null || true
rm -f "$A/status" "$A/status.requests"
start "$A"; THIRD=$STARTED
timeout 20 "$KESTO" --data-dir "$A"
wait_for 10 'grep -q "^show	$" "$A/status.requests"'
# What cannot be handed over whole is refused (status 2), not dropped with a 0.
status=0; timeout 20 "$KESTO" --data-dir "$A" "file://$WORK/a%0Ab.eml" 2>/dev/null || status=$?
[ "$status" = 2 ]
kill -0 "$THIRD"
echo "single_instance: hand-over, kill -9 and two directories as expected"
