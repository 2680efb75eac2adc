#!/usr/bin/env bash
# The program as a user runs it: `kesto` as a process on an X server with a
# notification area (trayer), its configuration pointing at the real test
# servers, a message delivered through Postfix, and the program seen to count
# it (its status file: the tray's state and the main list). SIGTERM ends it
# with status 0 and the count saved.
#
#   end_to_end.sh KESTO MAKE_DEMO_CONFIG
set -euo pipefail
KESTO=$1
MAKE_CONFIG=$2
ENV="${KESTO_TEST_SERVERS_DIR:-/tmp/kesto-test-servers}/servers.env"
value() { sed -n "s/^$1=//p" "$ENV" | head -n1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kesto-e2e-XXXXXX")
PIDS=()
cleanup() {
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Polls a condition (a shell command) every 0.1 s for at most $1 seconds.
wait_for() {
  local limit=$1; shift
  local i
  for ((i = 0; i < limit * 10; i++)); do
    if eval "$@"; then return 0; fi
    sleep 0.1
  done
  echo "end_to_end: gave up waiting for: $*" >&2
  return 1
}

# An X server on a free display, and a notification area on it.
exec 3> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
wait_for 10 '[ -s "$WORK/display" ]'
export DISPLAY=":$(head -n1 "$WORK/display")"
trayer --edge bottom --align right --widthtype pixel --width 100 --height 24 --SetDockType true > "$WORK/trayer.log" 2>&1 &
PIDS+=($!)
wait_for 10 'xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || xdotool search --class trayer >/dev/null 2>&1'

USER_NAME=appuser
MAILDIR=$(value APPUSER_MAILDIR)
HOST=$(value POP3_HOST)
"$MAKE_CONFIG" "$WORK/Kesto.cfg" "$HOST" "$(value POP3_PORT)" "$(value SMTP_PORT)" "$(value NNTP_PORT)" \
  "$USER_NAME" "$(value APPUSER_PASS)" local.app 2
before=$(find "$MAILDIR/new" "$MAILDIR/cur" -type f 2>/dev/null | wc -l)

export KESTO_STATUS_FILE="$WORK/status"
"$KESTO" --data-dir "$WORK" > "$WORK/kesto.log" 2>&1 &
KESTO_PID=$!
PIDS+=($KESTO_PID)

# The tray icon is there, and the first check counted what the Maildir holds.
wait_for 20 'grep -q "^tray=1" "$KESTO_STATUS_FILE" 2>/dev/null'
wait_for 20 'grep -q "^row=Posta demo	$before\b" "$KESTO_STATUS_FILE"'

python3 - "$HOST" "$(value SMTP_PORT)" "$USER_NAME" <<'PY'
import smtplib, sys
from email.message import EmailMessage
m = EmailMessage()
m["From"] = "mittente@kesto.test"
m["To"] = sys.argv[3] + "@kesto.test"
m["Subject"] = "Prova di consegna"
m.set_content("Arrivato tramite Postfix.")
with smtplib.SMTP(sys.argv[1], int(sys.argv[2]), timeout=20) as s:
    s.send_message(m)
PY
after=$((before + 1))
wait_for 30 'grep -q "^row=Posta demo	$after (" "$KESTO_STATUS_FILE"'
grep -q "^tip=Ostravelia Kesto Attivo" "$KESTO_STATUS_FILE"

kill -TERM "$KESTO_PID"
status=0
wait "$KESTO_PID" || status=$?
[ "$status" = 0 ] || { echo "end_to_end: kesto ended with $status" >&2; cat "$WORK/kesto.log" >&2; exit 1; }
echo "end_to_end: counted $before, then $after after the delivery; ended cleanly"
