#!/usr/bin/env bash
# run.sh -- install what is missing, build, install and start Kesto.
#
#   scripts/run.sh [--prefix DIR] [--demo]
#
# Installs the Debian packages the build needs (through sudo when not root),
# builds a release in build-release/, installs it under the prefix (default
# ~/.local, or /usr/local when run as root) and starts `kesto` on the user's
# data directory ($XDG_DATA_HOME/kesto, normally ~/.local/share/kesto).
#
# --demo: starts the project's own local mail and news servers (Dovecot,
# Postfix, INN; their script needs root, so it runs through sudo when you are
# not root), puts a few sample messages and articles there, and starts
# `kesto` as you on a fresh demo data directory whose configuration points at
# them: mail and news arrive within a minute, without an account anywhere.
# More mail follows while it runs. The servers stop when Kesto exits.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEMO=0
if [ "$(id -u)" = 0 ]; then PREFIX=/usr/local; else PREFIX="$HOME/.local"; fi
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) DEMO=1 ;;
    --prefix) PREFIX="$2"; shift ;;
    --prefix=*) PREFIX="${1#--prefix=}" ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

SUDO=
if [ "$(id -u)" != 0 ]; then
  SUDO=sudo
fi

as_root() {
  if [ -n "$SUDO" ]; then
    echo "run.sh: '$*' needs root: asking sudo." >&2
    sudo --preserve-env=KESTO_TEST_SERVERS_DIR,KESTO_TEST_PORT_OFFSET,APT_UPDATE "$@"
  else
    "$@"
  fi
}

# 1. Packages.
# (the installer asks sudo itself when something is missing and you are not root)
[ -z "$SUDO" ] || echo "run.sh: missing packages, if any, are installed through sudo." >&2
bash "$ROOT/scripts/install-deps.sh"

# 2. Build and install.
BUILD="$ROOT/build-release"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=OFF -DKESTO_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${KESTO_JOBS:-$(nproc)}"
if [ -w "$PREFIX" ] || { [ ! -e "$PREFIX" ] && mkdir -p "$PREFIX" 2>/dev/null; }; then
  cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
else
  as_root cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
fi
KESTO="$PREFIX/bin/kesto"
echo "run.sh: Kesto installed in $PREFIX"

if [ "$DEMO" = 0 ]; then
  exec "$KESTO" --user-data
fi

# 3. The demo: local servers, sample mail and news, a fresh data directory.
export KESTO_TEST_SERVERS_DIR="${KESTO_DEMO_SERVERS_DIR:-/tmp/kesto-demo-servers}"
export KESTO_TEST_PORT_OFFSET="${KESTO_DEMO_PORT_OFFSET:-9000}"
stop_servers() { as_root bash "$ROOT/scripts/test-servers.sh" stop >/dev/null 2>&1 || true; }
as_root bash "$ROOT/scripts/test-servers.sh" start
trap stop_servers EXIT
ENV="$KESTO_TEST_SERVERS_DIR/servers.env"
value() { sed -n "s/^$1=//p" "$ENV" | head -n1; }
HOST=$(value POP3_HOST); POP3=$(value POP3_PORT); SMTP=$(value SMTP_PORT); NNTP=$(value NNTP_PORT)
USER_NAME=$(value MAIL_USER); USER_PASS=$(value MAIL_PASS)
GROUP=local.general

DATA=$(mktemp -d "${TMPDIR:-/tmp}/kesto-demo-XXXXXX")
"$BUILD/app/kesto_make_demo_config" "$DATA/Kesto.cfg" "$HOST" "$POP3" "$SMTP" "$NNTP" "$USER_NAME" "$USER_PASS" "$GROUP"

# Mail through Postfix, news through INN: real deliveries, as from outside.
deliver_mail() {  # subject body
  python3 - "$HOST" "$SMTP" "$USER_NAME" "$1" "$2" <<'PY'
import smtplib, sys
from email.message import EmailMessage
host, port, user, subject, body = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
m = EmailMessage()
m["From"] = "Lucia Rossi <lucia.rossi@esempio.it>"
m["To"] = f"{user}@demo.locale"
m["Subject"] = subject
m.set_content(body)
with smtplib.SMTP(host, port, timeout=20) as s:
    s.send_message(m)
PY
}
post_news() {  # subject body
  python3 - "$HOST" "$NNTP" "$GROUP" "$1" "$2" <<'PY'
import socket, sys
host, port, group, subject, body = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
with socket.create_connection((host, port), timeout=20) as s:
    f = s.makefile("rwb")
    def reply():
        return f.readline().decode("latin-1")
    reply()
    f.write(b"POST\r\n"); f.flush()
    if not reply().startswith("340"):
        sys.exit(1)
    article = (f"From: Marco Bianchi <marco@esempio.it>\r\nNewsgroups: {group}\r\nSubject: {subject}\r\n\r\n{body}\r\n.\r\n")
    f.write(article.encode("latin-1")); f.flush()
    reply()
    f.write(b"QUIT\r\n"); f.flush()
PY
}
deliver_mail "Benvenuto nella demo di Kesto" "Questo messaggio e' arrivato tramite il server locale."
deliver_mail "Riunione di giovedi" "Ci vediamo alle 10 in sala riunioni."
post_news "Prima notizia della demo" "Un articolo sul newsgroup locale."
post_news "Seconda notizia" "Un altro articolo."
(
  sleep 30
  deliver_mail "Altra posta" "Questo e' arrivato mentre Kesto era gia' aperto." || true
  post_news "Notizia dell'ultimo minuto" "Arrivata con Kesto aperto." || true
) &
FEEDER=$!

echo "run.sh: demo data in $DATA; Kesto checks the local servers at once and every minute."
status=0
"$KESTO" --data-dir "$DATA" || status=$?
kill "$FEEDER" 2>/dev/null || true
exit "$status"
