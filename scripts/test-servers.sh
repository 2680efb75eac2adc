#!/usr/bin/env bash
# test-servers.sh -- real POP3, SMTP and NNTP servers on 127.0.0.1 for the
# protocol tests, each with its own configuration and data in a temporary
# directory, on unprivileged ports, without touching the system services.
#
#   scripts/test-servers.sh start    install what is missing (as root, with
#                                    apt), write fresh configuration, start
#                                    everything, write servers.env
#   scripts/test-servers.sh stop     stop what `start` started (by pid files)
#   scripts/test-servers.sh install  only install the packages
#
# Servers (default ports; KESTO_TEST_PORT_OFFSET=N adds N to every port so
# that a second instance with another KESTO_TEST_SERVERS_DIR can run at once):
#   POP3        Dovecot            127.0.0.1:11110   USER/PASS
#   SMTP        Postfix            127.0.0.1:10025   AUTH offered, optional
#   submission  Postfix            127.0.0.1:10587   AUTH LOGIN/PLAIN required (Dovecot SASL)
#   NNTP        INN innd + nnrpd   127.0.0.1:11119   read and post, AUTHINFO optional
#   NNTP        INN nnrpd          127.0.0.1:11120   AUTHINFO required (480 before it), STARTTLS
#                                                      (reach it as localhost: its certificate's name)
# and encrypted, with certificates of a test authority made here (tls/ca.pem;
# the server's certificate names localhost and ::1, so a connection to
# 127.0.0.1 sees a certificate for another name):
#   POP3        Dovecot            11111 STLS,                   11995 implicit
#   SMTP        Postfix            10588 submission with STARTTLS, 10465 implicit
#   NNTP        INN nnrpd          11121 STARTTLS,               11563 implicit
# The plain ports above stay as they are (INN lists STARTTLS there too and
# refuses it with 580, as any INN without a certificate does).
# Mail to <user>@anything goes into that user's Maildir when <user> is one of
# the mail users below, everything else into testuser's. servers.env in the
# state directory lists ports, users, passwords, Maildirs and groups.
#
# Environment: KESTO_TEST_SERVERS_DIR (default /tmp/kesto-test-servers, at
# most 60 characters: Unix socket paths live below it), KESTO_TEST_PORT_OFFSET,
# KESTO_SMTP_IMPL=postfix|aiosmtpd (default postfix), KESTO_MAIL_UID (numeric
# owner of the Maildirs, default 5000), APT_UPDATE=0 to skip apt-get update.
set -euo pipefail

STATE=${KESTO_TEST_SERVERS_DIR:-/tmp/kesto-test-servers}
OFFSET=${KESTO_TEST_PORT_OFFSET:-0}
SMTP_IMPL=${KESTO_SMTP_IMPL:-postfix}
POP3_PORT=$((11110 + OFFSET))
SMTP_PORT=$((10025 + OFFSET))
SUBMISSION_PORT=$((10587 + OFFSET))
NNTP_PORT=$((11119 + OFFSET))
NNTP_AUTH_PORT=$((11120 + OFFSET))
POP3_STLS_PORT=$((11111 + OFFSET))
POP3S_PORT=$((11995 + OFFSET))
SUBMISSION_TLS_PORT=$((10588 + OFFSET))
SMTPS_PORT=$((10465 + OFFSET))
NNTP_TLS_PORT=$((11121 + OFFSET))
NNTPS_PORT=$((11563 + OFFSET))
MAIL_UID=${KESTO_MAIL_UID:-5000}
# One Maildir per user so that tests of different areas do not see each
# other's mail: testuser (the default recipient), otheruser, one per area.
MAIL_USERS=("testuser:testpass" "otheruser:otherpass" "popuser:poppass" "smtpuser:smtppass"
            "accessuser:accesspass" "engineuser:enginepass" "benchuser:benchpass" "appuser:apppass"
            "messageuser:messagepass" "mailboxuser:mailboxpass" "charsetuser:charsetpass")
NEWS_USER=newsuser NEWS_PASS=newspass
NEWSGROUPS=("local.test:Local test group" "local.general:Local general group"
            "local.net:Client tests" "local.access:Access tests" "local.engine:Engine tests"
            "local.bench:Benchmarks" "local.app:Program tests" "local.message:Message window tests"
            "local.mailbox:Mailbox window tests")
PACKAGES=(dovecot-core dovecot-pop3d postfix inn2 python3-aiosmtpd)
INNBIN=/usr/lib/news/bin
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

MADE_POLICY_RC=0 STARTING=0
on_exit() {
  local rc=$?
  [ "$MADE_POLICY_RC" = 0 ] || rm -f /usr/sbin/policy-rc.d
  if [ "$STARTING" = 1 ] && [ $rc != 0 ]; then
    STARTING=0; log "start failed: stopping what was started"; stop_all || true
  fi
}
trap on_exit EXIT
log() { printf '[test-servers %s] %s\n' "$(date +%T.%3N)" "$*" >&2; }
die() { log "ERROR: $*"; exit 1; }
now_ms() { date +%s%3N; }
case $SMTP_IMPL in postfix|aiosmtpd) ;; *) die "KESTO_SMTP_IMPL must be postfix or aiosmtpd";; esac

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
wait_port() {  # wait_port PORT NAME [timeout_s]
  local i n=$(( ${3:-20} * 20 ))
  for ((i = 0; i < n; i++)); do port_open "$1" && return 0; sleep 0.05; done
  die "$2 did not open 127.0.0.1:$1 (logs: $STATE/log)"
}
assert_port_free() { ! port_open "$1" || die "127.0.0.1:$1 is already in use by something else"; }

pkg_ok() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

install_packages() {
  local p missing=() t0 aptlog=${TMPDIR:-/tmp}/kesto-test-servers-apt.log
  for p in "${PACKAGES[@]}"; do pkg_ok "$p" || missing+=("$p"); done
  [ ${#missing[@]} != 0 ] || return 0
  { [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; } \
    || die "missing packages ${missing[*]}: run scripts/install-deps.sh as root"
  t0=$(now_ms)
  export DEBIAN_FRONTEND=noninteractive
  # Keep apt from starting the system-wide dovecot, postfix and inn2 services.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    MADE_POLICY_RC=1; printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d; chmod 755 /usr/sbin/policy-rc.d
  fi
  printf '%s\n' 'postfix postfix/main_mailer_type select Local only' \
    'postfix postfix/mailname string localhost' 'man-db man-db/auto-update boolean false' \
    | debconf-set-selections
  [ "${APT_UPDATE:-1}" = 0 ] || apt-get update -qq
  # inn2's post-install fails when the host name is not fully qualified:
  # tolerate it, name a domain in inn.conf and configure again. inn2 wants an
  # MTA: postfix in the same call keeps apt from choosing another one.
  apt-get install -y -q --no-install-recommends "${PACKAGES[@]}" >"$aptlog" 2>&1 || true
  if ! pkg_ok inn2 && [ -f /etc/news/inn.conf ]; then
    grep -q '^domain:' /etc/news/inn.conf || echo 'domain: localdomain' >> /etc/news/inn.conf
    dpkg --configure -a >>"$aptlog" 2>&1 || true
  fi
  [ "$MADE_POLICY_RC" = 0 ] || rm -f /usr/sbin/policy-rc.d; MADE_POLICY_RC=0
  for p in "${PACKAGES[@]}"; do
    pkg_ok "$p" || { tail -30 "$aptlog" >&2; die "package $p failed to install"; }
  done
  log "installed ${missing[*]} in $(( $(now_ms) - t0 )) ms"
}

# ---------------------------------------------------------------- configuration
write_dovecot() {
  local D=$STATE/dovecot u
  mkdir -p "$D" "$STATE/mail"
  : > "$D/users"
  for u in "${MAIL_USERS[@]}"; do
    # passwd-file: user:{scheme}password:uid:gid:(gecos):home:(shell):extra
    echo "${u%%:*}:{PLAIN}${u#*:}:$MAIL_UID:$MAIL_UID::$STATE/mail/${u%%:*}::" >> "$D/users"
    mkdir -p "$STATE/mail/${u%%:*}"/{cur,new,tmp}
  done
  chmod 644 "$D/users"          # read by dovecot's auth process (user dovecot) and aiosmtpd
  chown -R "$MAIL_UID:$MAIL_UID" "$STATE/mail"
  cat > "$D/dovecot.conf" <<EOF
# standalone dovecot: own base_dir/state_dir, no system users, no PAM, no SSL
instance_name = test-pop3
base_dir = $D/run
state_dir = $D/state
log_path = $STATE/log/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_verbose = yes
# failed logins answer after ~0.5 s instead of 2 s
auth_failure_delay = 0
# default_internal_user=dovecot, default_login_user=dovenull come from the package
mail_location = maildir:$STATE/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $D/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $D/users
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $POP3_PORT
  }
}
# SASL socket for postfix smtpd (smtpd_sasl_type = dovecot)
service auth {
  unix_listener auth-postfix {
    mode = 0666
  }
}
# no auth penalty: otherwise each failed login from 127.0.0.1 delays the
# following (even successful) logins by 2..15 s
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
}

# A test certificate authority, the servers' certificate (localhost and ::1),
# and for the client's refusals: an expired and a self-signed certificate.
write_tls() {
  local T=$STATE/tls
  mkdir -p "$T/ca/new"; : > "$T/ca/index.txt"; echo 01 > "$T/ca/serial"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Kesto Test CA" \
    -keyout "$T/ca.key" -out "$T/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$T/server.key" -out "$T/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:::1\n' > "$T/san.ext"
  openssl x509 -req -in "$T/server.csr" -CA "$T/ca.pem" -CAkey "$T/ca.key" -CAcreateserial -days 3650 \
    -extfile "$T/san.ext" -out "$T/server.pem" 2>/dev/null
  cat > "$T/ca/ca.cnf" <<EOF
[ca]
default_ca = test
[test]
dir = $T/ca
database = $T/ca/index.txt
new_certs_dir = $T/ca/new
serial = $T/ca/serial
default_md = sha256
policy = any
copy_extensions = copy
[any]
commonName = supplied
EOF
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:::1" \
    -keyout "$T/expired.key" -out "$T/expired.csr" 2>/dev/null
  openssl ca -batch -config "$T/ca/ca.cnf" -cert "$T/ca.pem" -keyfile "$T/ca.key" \
    -startdate 20200101000000Z -enddate 20200201000000Z -in "$T/expired.csr" -out "$T/expired.pem" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:::1" -keyout "$T/selfsigned.key" -out "$T/selfsigned.pem" 2>/dev/null
  chmod 755 "$T"; chmod 644 "$T"/*.pem "$T"/*.key
}

# The encrypted POP3 ports: a second Dovecot on the same users and Maildirs
# (one instance cannot offer STLS on one port and keep another plain).
write_dovecot_tls() {
  local D=$STATE/dovecot-tls
  mkdir -p "$D"
  cat > "$D/dovecot.conf" <<EOF
instance_name = test-pop3-tls
base_dir = $D/run
state_dir = $D/state
log_path = $STATE/log/dovecot-tls.log
protocols = pop3
listen = 127.0.0.1, ::1
ssl = required
ssl_cert = <$STATE/tls/server.pem
ssl_key = <$STATE/tls/server.key
auth_mechanisms = plain login
auth_failure_delay = 0
mail_location = maildir:$STATE/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $STATE/dovecot/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $STATE/dovecot/users
}
service pop3-login {
  inet_listener pop3 {
    port = $POP3_STLS_PORT
  }
  inet_listener pop3s {
    port = $POP3S_PORT
    ssl = yes
  }
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
}

write_postfix() {
  local P=$STATE/postfix u regexp=""
  mkdir -p "$P/etc" "$P/queue"
  install -d -o postfix -g postfix -m 700 "$P/data"
  for u in "${MAIL_USERS[@]}"; do regexp+="/^${u%%:*}@/ ${u%%:*}/"$'\n'; done
  printf '%s/./ testuser/\n' "$regexp" > "$P/etc/vmailbox.regexp"
  cat > "$P/etc/main.cf" <<EOF
compatibility_level = 3.6
config_directory = $P/etc
queue_directory = $P/queue
data_directory = $P/data
maillog_file = $STATE/log/postfix.log
maillog_file_prefixes = $STATE/log
myhostname = localhost
mydomain = localdomain
myorigin = localhost
mydestination =
inet_interfaces = 127.0.0.1, [::1]
inet_protocols = all
mynetworks = 127.0.0.0/8 [::1]/128
relayhost =
alias_maps =
alias_database =
biff = no
append_dot_mydomain = no
local_transport = error:local delivery disabled
default_transport = error:outbound mail disabled
# every domain is a virtual mailbox domain -> Maildirs read by dovecot
virtual_mailbox_domains = static:all
virtual_mailbox_base = $STATE/mail
virtual_mailbox_maps = regexp:$P/etc/vmailbox.regexp
virtual_uid_maps = static:$MAIL_UID
virtual_gid_maps = static:$MAIL_UID
virtual_minimum_uid = 100
# SMTP AUTH via dovecot's auth-postfix socket (PLAIN, LOGIN); no TLS
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = $STATE/dovecot/run/auth-postfix
smtpd_tls_security_level = none
smtpd_relay_restrictions = permit_mynetworks, permit_sasl_authenticated, reject_unauth_destination
queue_run_delay = 5s
minimal_backoff_time = 5s
maximal_backoff_time = 10s
EOF
  # chroot column is "n" everywhere (Debian's own master.cf uses "y")
  cat > "$P/etc/master.cf" <<EOF
127.0.0.1:$SMTP_PORT inet n - n - - smtpd
127.0.0.1:$SUBMISSION_PORT inet n - n - - smtpd
  -o syslog_name=postfix/submission
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
  -o smtpd_relay_restrictions=permit_sasl_authenticated,reject
127.0.0.1:$SUBMISSION_TLS_PORT inet n - n - - smtpd
  -o syslog_name=postfix/submission-tls
  -o smtpd_tls_security_level=encrypt
  -o smtpd_tls_auth_only=yes
  -o smtpd_tls_cert_file=$STATE/tls/server.pem
  -o smtpd_tls_key_file=$STATE/tls/server.key
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
  -o smtpd_relay_restrictions=permit_sasl_authenticated,reject
127.0.0.1:$SMTPS_PORT inet n - n - - smtpd
  -o syslog_name=postfix/smtps
  -o smtpd_tls_wrappermode=yes
  -o smtpd_tls_security_level=encrypt
  -o smtpd_tls_cert_file=$STATE/tls/server.pem
  -o smtpd_tls_key_file=$STATE/tls/server.key
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
  -o smtpd_relay_restrictions=permit_sasl_authenticated,reject
[::1]:$SUBMISSION_TLS_PORT inet n - n - - smtpd
  -o syslog_name=postfix/submission-tls6
  -o smtpd_tls_security_level=encrypt
  -o smtpd_tls_auth_only=yes
  -o smtpd_tls_cert_file=$STATE/tls/server.pem
  -o smtpd_tls_key_file=$STATE/tls/server.key
  -o smtpd_client_restrictions=permit_sasl_authenticated,reject
  -o smtpd_relay_restrictions=permit_sasl_authenticated,reject
pickup    unix  n - n 60    1 pickup
tlsmgr    unix  - - n 1000? 1 tlsmgr
cleanup   unix  n - n -     0 cleanup
qmgr      unix  n - n 300   1 qmgr
rewrite   unix  - - n -     - trivial-rewrite
bounce    unix  - - n -     0 bounce
defer     unix  - - n -     0 bounce
trace     unix  - - n -     0 bounce
verify    unix  - - n -     1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n -     - proxymap
showq     unix  n - n -     - showq
error     unix  - - n -     - error
retry     unix  - - n -     - error
discard   unix  - - n -     - discard
virtual   unix  - n n -     - virtual
anvil     unix  - - n -     1 anvil
scache    unix  - - n -     1 scache
postlog   unix-dgram n - n - 1 postlogd
EOF
  # Postfix re-reads a config file until its mtime is in the past (300 ms
  # steps, in every postconf call of `postfix check`): freshly written files
  # cost ~2 s.  Backdate them.
  touch -d '-1 minute' "$P/etc/main.cf" "$P/etc/master.cf" "$P/etc/vmailbox.regexp"
}

write_inn() {
  local N=$STATE/inn g
  mkdir -p "$N"/{etc,db,log,run,http,spool/articles,spool/overview,spool/incoming/tmp,spool/outgoing,spool/archive}
  cp -a /etc/news/. "$N/etc/"       # packaged defaults (newsfeeds, storage.conf, control.ctl, ...)
  cat > "$N/etc/inn.conf" <<EOF
# standalone INN instance (INNCONF=$N/etc/inn.conf); unset keys = INN defaults
domain:            localdomain
pathhost:          test.localdomain
organization:      "Test news server"
mta:               "/usr/sbin/sendmail -oi -oem %s"
mailcmd:           /usr/lib/news/bin/innmail
ovmethod:          tradindexed
hismethod:         hisv6
port:              $NNTP_PORT
bindaddress:       127.0.0.1
server:            127.0.0.1
nnrpdpostport:     $NNTP_PORT
# accept articles with any Date (default rejects older than 10 days)
artcutoff:         0
# default 16: nnrpd refuses readers when the load average is above it
nnrpdloadlimit:    0
# execute cancels of articles without Cancel-Lock (default require-auth)
docancels:         auth
doinnwatch:        false
pathnews:          /usr/lib/news
pathbin:           /usr/lib/news/bin
pathcontrol:       /usr/lib/news/bin/control
pathfilter:        /etc/news/filter
pathetc:           $N/etc
pathdb:            $N/db
pathrun:           $N/run
pathlog:           $N/log
pathhttp:          $N/http
pathspool:         $N/spool
patharticles:      $N/spool/articles
pathoverview:      $N/spool/overview
pathincoming:      $N/spool/incoming
pathtmp:           $N/spool/incoming/tmp
pathoutgoing:      $N/spool/outgoing
patharchive:       $N/spool/archive
EOF
  # No feeding peers: every connection from 127.0.0.1 is handed to nnrpd
  # (reader mode).  Local posts reach innd through the run/nntpin socket.
  printf 'streaming: true\nmax-connections: 8\n' > "$N/etc/incoming.conf"
  # ckpasswd -f wants crypt(3) hashes; perl is a dependency of inn2
  echo "$NEWS_USER:$(perl -e 'print crypt($ARGV[0], "\$6\$testsalt\$")' "$NEWS_PASS")" > "$N/etc/nntp.passwd"
  cat > "$N/etc/readers.conf" <<EOF
# port $NNTP_PORT: read/post without auth; AUTHINFO USER/PASS accepted too
auth "loopback" {
    hosts: "127.0.0.1, ::1, localhost"
    auth: "ckpasswd -f $N/etc/nntp.passwd"
    default: "<anonymous>"
}
access "all" {
    users: "*"
    newsgroups: "*"
    access: RPAN
}
EOF
  cat > "$N/etc/readers-auth.conf" <<EOF
# port $NNTP_AUTH_PORT (nnrpd -c readers-auth.conf): AUTHINFO required
auth "loopback" {
    hosts: "127.0.0.1, ::1, localhost"
    auth: "ckpasswd -f $N/etc/nntp.passwd"
}
access "authenticated" {
    users: "$NEWS_USER"
    newsgroups: "*"
    access: RPAN
}
EOF
  # the encrypted readers (nnrpd -p ... with this configuration)
  sed "s|^port:.*|port:              $NNTP_TLS_PORT|" "$N/etc/inn.conf" > "$N/etc/inn-tls.conf"
  printf 'tlscertfile:       %s\ntlskeyfile:        %s\n' "$N/etc/tls-cert.pem" "$N/etc/tls-key.pem" >> "$N/etc/inn-tls.conf"
  install -m 644 "$STATE/tls/server.pem" "$N/etc/tls-cert.pem"
  install -m 600 "$STATE/tls/server.key" "$N/etc/tls-key.pem"
  grep -v '^local\.' /usr/lib/news/examples/active > "$N/db/active"   # control*, junk
  : > "$N/db/active.times"
  : > "$N/db/newsgroups"
  for g in "${NEWSGROUPS[@]}"; do printf '%s\t%s\n' "${g%%:*}" "${g#*:}" >> "$N/db/newsgroups"; done
  chown -R news:news "$N"
  chmod 640 "$N/etc/nntp.passwd"
  # empty history database
  (cd "$N/db" && INNCONF=$N/etc/inn.conf setpriv --reuid=news --regid=news --init-groups \
     sh -c "$INNBIN/makehistory; $INNBIN/makedbz -i -o -s 10000") >>"$STATE/log/inn-setup.out" 2>&1
}

# ---------------------------------------------------------------- start
start_dovecot() {
  local t0; t0=$(now_ms)
  assert_port_free "$POP3_PORT"
  rm -rf "$STATE/dovecot/run"         # stale sockets would make auth retry for 5 s
  # forks into the background; keep its stdio off the caller's pipes (CI | tee hangs otherwise)
  dovecot -c "$STATE/dovecot/dovecot.conf" </dev/null >>"$STATE/log/dovecot.out" 2>&1 \
    || { cat "$STATE/log/dovecot.out" >&2; die "dovecot start failed"; }
  wait_port "$POP3_PORT" dovecot
  rm -rf "$STATE/dovecot-tls/run"
  dovecot -c "$STATE/dovecot-tls/dovecot.conf" </dev/null >>"$STATE/log/dovecot-tls.out" 2>&1 \
    || { cat "$STATE/log/dovecot-tls.out" >&2; die "dovecot (TLS) start failed"; }
  wait_port "$POP3_STLS_PORT" dovecot; wait_port "$POP3S_PORT" dovecot
  log "dovecot up on $POP3_PORT (TLS $POP3_STLS_PORT/$POP3S_PORT) in $(( $(now_ms) - t0 )) ms"
}

start_postfix() {
  local t0; t0=$(now_ms)
  assert_port_free "$SMTP_PORT"; assert_port_free "$SUBMISSION_PORT"
  postfix -c "$STATE/postfix/etc" check </dev/null >>"$STATE/log/postfix.out" 2>&1  # creates queue dirs
  postfix -c "$STATE/postfix/etc" start >/dev/null 2>&1 || { tail "$STATE/log/postfix.log" >&2; die "postfix start failed"; }
  wait_port "$SMTP_PORT" postfix; wait_port "$SUBMISSION_PORT" postfix
  wait_port "$SUBMISSION_TLS_PORT" postfix; wait_port "$SMTPS_PORT" postfix
  log "postfix up on $SMTP_PORT/$SUBMISSION_PORT in $(( $(now_ms) - t0 )) ms"
}

start_aiosmtpd() {
  local t0; t0=$(now_ms)
  assert_port_free "$SMTP_PORT"; assert_port_free "$SUBMISSION_PORT"
  # /usr/bin/python3 explicitly: the Debian module is not visible to pyenv/venv pythons
  setsid setpriv --reuid="$MAIL_UID" --regid="$MAIL_UID" --clear-groups \
    /usr/bin/python3 -W ignore "$STATE/aiosmtpd/maildir_smtpd.py" \
      --users "$STATE/dovecot/users" --maildir-root "$STATE/mail" \
      --listen "127.0.0.1:$SMTP_PORT" --listen-auth "127.0.0.1:$SUBMISSION_PORT" \
      </dev/null >>"$STATE/log/aiosmtpd.log" 2>&1 &
  echo $! > "$STATE/aiosmtpd/pid"
  wait_port "$SMTP_PORT" aiosmtpd; wait_port "$SUBMISSION_PORT" aiosmtpd
  log "aiosmtpd up on $SMTP_PORT/$SUBMISSION_PORT in $(( $(now_ms) - t0 )) ms"
}

start_inn() {
  local N=$STATE/inn t0 g i
  t0=$(now_ms)
  assert_port_free "$NNTP_PORT"; assert_port_free "$NNTP_AUTH_PORT"
  export INNCONF=$N/etc/inn.conf
  "$INNBIN/innd" </dev/null >>"$STATE/log/innd.out" 2>&1    # started as root, drops to news, forks
  wait_port "$NNTP_PORT" innd
  for ((i = 0; i < 100; i++)); do "$INNBIN/ctlinnd" -s mode 2>/dev/null && break; sleep 0.05; done
  for g in "${NEWSGROUPS[@]}"; do "$INNBIN/ctlinnd" -s newgroup "${g%%:*}" y test-servers; done
  # with a certificate, so that the log-in it asks for goes encrypted (a
  # client gives no password to a server that lists STARTTLS and refuses it)
  INNCONF=$N/etc/inn-tls.conf "$INNBIN/nnrpd" -D -b 127.0.0.1 -p "$NNTP_AUTH_PORT" -c readers-auth.conf \
    </dev/null >>"$STATE/log/nnrpd-auth.out" 2>&1
  wait_port "$NNTP_AUTH_PORT" nnrpd
  INNCONF=$N/etc/inn-tls.conf "$INNBIN/nnrpd" -D -b 127.0.0.1 -p "$NNTP_TLS_PORT" \
    </dev/null >>"$STATE/log/nnrpd-tls.out" 2>&1
  INNCONF=$N/etc/inn-tls.conf "$INNBIN/nnrpd" -D -S -b 127.0.0.1 -p "$NNTPS_PORT" \
    </dev/null >>"$STATE/log/nnrpd-tls.out" 2>&1
  INNCONF=$N/etc/inn-tls.conf "$INNBIN/nnrpd" -D -b ::1 -p "$NNTP_TLS_PORT" \
    </dev/null >>"$STATE/log/nnrpd-tls.out" 2>&1 || true
  wait_port "$NNTP_TLS_PORT" nnrpd; wait_port "$NNTPS_PORT" nnrpd
  log "INN up on $NNTP_PORT (+ nnrpd $NNTP_AUTH_PORT, TLS $NNTP_TLS_PORT/$NNTPS_PORT) in $(( $(now_ms) - t0 )) ms"
}

write_aiosmtpd() {
  mkdir -p "$STATE/aiosmtpd"
  cp "$HERE/test-servers/maildir_smtpd.py" "$STATE/aiosmtpd/maildir_smtpd.py"
}

write_env() {
  local u g
  {
    echo "TEST_SERVERS_DIR=$STATE"
    echo "POP3_HOST=127.0.0.1"
    echo "POP3_PORT=$POP3_PORT"
    echo "SMTP_HOST=127.0.0.1"
    echo "SMTP_PORT=$SMTP_PORT"
    echo "SUBMISSION_PORT=$SUBMISSION_PORT"
    echo "SMTP_IMPL=$SMTP_IMPL"
    echo "MAIL_USER=${MAIL_USERS[0]%%:*}"
    echo "MAIL_PASS=${MAIL_USERS[0]#*:}"
    echo "MAIL_USER2=${MAIL_USERS[1]%%:*}"
    echo "MAIL_PASS2=${MAIL_USERS[1]#*:}"
    echo "MAILDIR=$STATE/mail/${MAIL_USERS[0]%%:*}"
    echo "MAILDIR_ROOT=$STATE/mail"
    echo "MAIL_UID=$MAIL_UID"
    echo "MAIL_USERS=$(for u in "${MAIL_USERS[@]}"; do printf '%s\n' "${u%%:*}"; done | paste -sd,)"
    # per user: <USER>_PASS and <USER>_MAILDIR, e.g. POPUSER_PASS=poppass
    for u in "${MAIL_USERS[@]}"; do
      echo "$(printf '%s' "${u%%:*}" | tr a-z A-Z)_PASS=${u#*:}"
      echo "$(printf '%s' "${u%%:*}" | tr a-z A-Z)_MAILDIR=$STATE/mail/${u%%:*}"
    done
    echo "NNTP_HOST=127.0.0.1"
    echo "NNTP_PORT=$NNTP_PORT"
    echo "NNTP_AUTH_PORT=$NNTP_AUTH_PORT"
    echo "NNTP_AUTH_HOST=localhost"
    echo "NNTP_USER=$NEWS_USER"
    echo "NNTP_PASS=$NEWS_PASS"
    echo "NNTP_GROUPS=$(for g in "${NEWSGROUPS[@]}"; do printf '%s\n' "${g%%:*}"; done | paste -sd,)"
    echo "INNCONF=$STATE/inn/etc/inn.conf"
    echo "INNBIN=$INNBIN"
    echo "TLS_CA_FILE=$STATE/tls/ca.pem"
    echo "TLS_DIR=$STATE/tls"
    echo "POP3_STLS_PORT=$POP3_STLS_PORT"
    echo "POP3S_PORT=$POP3S_PORT"
    echo "SUBMISSION_TLS_PORT=$SUBMISSION_TLS_PORT"
    echo "SMTPS_PORT=$SMTPS_PORT"
    echo "NNTP_TLS_PORT=$NNTP_TLS_PORT"
    echo "NNTPS_PORT=$NNTPS_PORT"
  } > "$STATE/servers.env.tmp"
  mv "$STATE/servers.env.tmp" "$STATE/servers.env"
}

start_all() {
  local t0 p d; t0=$(now_ms)
  [ "$(id -u)" = 0 ] || die "must run as root (the servers switch to their own users)"
  install_packages
  # the same state directory: stop what was started from it, then start afresh
  [ ! -d "$STATE" ] || stop_all
  [ ${#STATE} -le 60 ] || die "KESTO_TEST_SERVERS_DIR too long (${#STATE} > 60 characters): socket paths would overflow"
  # dovecot, dovenull, postfix, news and uid $MAIL_UID must all reach $STATE
  d=$STATE
  while d=$(dirname "$d"); [ "$d" != / ]; do
    [ ! -d "$d" ] || [ "$(( 0$(stat -c %a "$d") & 1 ))" = 1 ] \
      || die "$d is not world-searchable (o+x); pick another KESTO_TEST_SERVERS_DIR"
  done
  if [ -d "$STATE" ] && [ -n "$(ls -A "$STATE")" ] && [ ! -e "$STATE/smtp_impl" ]; then
    die "$STATE is not empty and was not made by this script; refusing to wipe it"
  fi
  rm -rf "$STATE"; mkdir -p "$STATE/log"; chmod 755 "$STATE"
  STARTING=1
  for p in "$POP3_PORT" "$SMTP_PORT" "$SUBMISSION_PORT" "$NNTP_PORT" "$NNTP_AUTH_PORT" "$POP3_STLS_PORT" \
           "$POP3S_PORT" "$NNTP_TLS_PORT" "$NNTPS_PORT"; do assert_port_free "$p"; done
  echo "$SMTP_IMPL" > "$STATE/smtp_impl"
  write_tls; write_dovecot; write_dovecot_tls; write_inn
  if [ "$SMTP_IMPL" = postfix ]; then write_postfix; else write_aiosmtpd; fi
  start_dovecot
  if [ "$SMTP_IMPL" = postfix ]; then start_postfix; else start_aiosmtpd; fi
  start_inn
  write_env
  STARTING=0
  log "all servers up in $(( $(now_ms) - t0 )) ms: POP3 $POP3_PORT, SMTP $SMTP_PORT/$SUBMISSION_PORT, NNTP $NNTP_PORT/$NNTP_AUTH_PORT; $STATE/servers.env"
}

# ---------------------------------------------------------------- stop
# a zombie counts as gone (PID 1 of some containers never reaps orphans)
alive() { local s; s=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1); [ -n "$s" ] && [ "$s" != Z ]; }
pid_of() { local p; [ -s "$1" ] && read -r p < "$1" && [ -n "$p" ] && alive "$p" && echo "$p"; }

# Stops the servers started from $STATE with their own stop commands or the
# pids in their pid files, never by name.
stop_all() {
  local rc=0 pids=() names=() p f i n
  [ -d "$STATE" ] || { log "nothing to stop ($STATE missing)"; return 0; }
  rm -f "$STATE/servers.env"
  # 1. ask everything to stop (innd and dovecot need about 1 s each: in parallel)
  if p=$(pid_of "$STATE/inn/run/innd.pid"); then
    INNCONF=$STATE/inn/etc/inn.conf "$INNBIN/ctlinnd" -s -t 10 shutdown "test-servers.sh" || kill -TERM "$p"
    pids+=("$p"); names+=(innd)
  fi
  for f in "$STATE"/inn/run/nnrpd-*.pid; do
    if p=$(pid_of "$f"); then kill -TERM "$p"; pids+=("$p"); names+=("nnrpd ($(basename "$f" .pid))"); fi
  done
  if p=$(pid_of "$STATE/postfix/queue/pid/master.pid"); then
    postfix -c "$STATE/postfix/etc" stop >/dev/null 2>&1 || kill -TERM "$p"
    pids+=("$p"); names+=(postfix)
  fi
  if p=$(pid_of "$STATE/aiosmtpd/pid"); then kill -TERM "$p"; pids+=("$p"); names+=(aiosmtpd); fi
  if p=$(pid_of "$STATE/dovecot/run/master.pid"); then
    kill -TERM "$p"; pids+=("$p"); names+=(dovecot)
  fi
  if p=$(pid_of "$STATE/dovecot-tls/run/master.pid"); then
    kill -TERM "$p"; pids+=("$p"); names+=("dovecot (TLS)")
  fi
  # 2. wait for them (10 s each at most, then SIGKILL)
  for i in "${!pids[@]}"; do
    for ((n = 0; n < 200; n++)); do alive "${pids[$i]}" || break; sleep 0.05; done
    if alive "${pids[$i]}"; then
      log "${names[$i]} (pid ${pids[$i]}) still alive after 10 s, sending SIGKILL"
      kill -KILL "${pids[$i]}" 2>/dev/null; rc=1
    else
      log "${names[$i]} stopped"
    fi
  done
  [ ${#pids[@]} -gt 0 ] || log "nothing was running"
  return $rc
}

case "${1:-}" in
  start)   start_all ;;
  stop)    stop_all ;;
  install) install_packages ;;
  *) die "usage: $0 start|stop|install" ;;
esac
