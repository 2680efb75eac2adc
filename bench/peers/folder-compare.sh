#!/usr/bin/env bash
# A folder of 100,000 messages opened in the mailbox window, against the
# desktop clients that keep one file per message (Claws Mail, Sylpheed) and
# against the machine's floor for the same work (read the directory, then
# open, read 4 KB and close every file, on one thread), in one run on one
# machine, rounds interleaved. Prints median (min-max) per row.
#
#   bench/peers/folder-compare.sh [--rounds N] [--messages N] [--work DIR]
#                                 [--build DIR] [--display :N] [--tools DIR]
#
#   --rounds   rounds of every measurement (default 5)
#   --messages messages in the folder (default 100000)
#   --work     where the folders, profiles, screenshots and raw figures go
#              (default /tmp/kesto-folder-compare); folders already made
#              there for the same count are kept, so a rerun is quick
#   --build    the build directory holding mailbox_window_bench (default
#              build/ of this checkout); the target is brought up to date
#   --display  an X server to use; otherwise a private Xvfb, 1600x1000, with
#              no window manager (how the peers' figures are taken)
#   --tools    the folder with make_folder.py (default /work/shared/peer-bench)
#
# Ours: mailbox_window_bench's folder mode, one run per round, on the X
# server: from the window's opening until every row is in the list; and the
# same window timed as the peers are (first rows on the screen). The
# peers: from the start (Claws Mail, with the folder selected on the command
# line) or from the click on the folder (Sylpheed) until the first text shows
# in the message list, polled from the screen (peer_open.py; its screenshots
# at detection are kept under WORK/shots to check). "no index" removes the
# client's index files from the folder first; "own index" starts again with
# the index the client wrote when it left the folder. A peer is killed as soon
# as it is measured: asked to quit with this folder open it can take many
# minutes. A peer that is not installed is left out. Not part of the tests.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rounds=5
messages=100000
work=/tmp/kesto-folder-compare
build=$repo/build
display=
tools=/work/shared/peer-bench
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --messages) messages=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d'; exit 2 ;;
  esac
done

python=/usr/bin/python3   # Debian's, with python3-xlib
if ! "$python" -c 'import Xlib' 2>/dev/null; then
  echo "folder-compare: python3-xlib is needed (apt-get install python3-xlib)" >&2
  exit 1
fi
for tool in Xvfb cc; do
  command -v "$tool" >/dev/null || { echo "folder-compare: $tool is needed" >&2; exit 1; }
done

log() { printf '[%s] %s\n' "$(date +%T)" "$*" >&2; }

# --- ours, up to date with this checkout
log "building mailbox_window_bench in $build"
cmake --build "$build" --target mailbox_window_bench -j3 >/dev/null
bench=$build/bench/windows/mailbox_window_bench
[ -x "$bench" ] || { echo "folder-compare: $bench missing" >&2; exit 1; }

mkdir -p "$work/shots"
work=$(cd "$work" && pwd)
ours=$work/kesto/inbox     # CR LF, N.eml: our folder's own form
mh=$work/mh/inbox          # LF, plain numbers: an MH folder for the peers
for kind in kesto mh; do
  if [ ! -f "$work/$kind.made-$messages" ]; then
    log "making the $kind folder ($messages messages)"
    rm -rf "${work:?}/$kind" "$work/$kind".made-*
    if [ $kind = kesto ]; then
      "$python" "$tools/make_folder.py" "$ours" "$messages" --crlf --ext .eml
    else
      "$python" "$tools/make_folder.py" "$mh" "$messages"
      mkdir -p "$work/mh/outbox" "$work/mh/queue" "$work/mh/draft" "$work/mh/trash" "$work/mh/junk"
    fi
    touch "$work/$kind.made-$messages"
  fi
done

cc -O2 -o "$work/floor" "$here/floor.c"

# --- the X server
xvfb=
if [ -z "$display" ]; then
  for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
  done
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
fi
export DISPLAY=$display
runtime=$(mktemp -d /tmp/kesto-compare-runtime-XXXXXX)
chmod 700 "$runtime"
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# --- the peers' profiles: one account, the MH mailbox holding the folder
have_claws=; have_sylpheed=
if command -v claws-mail >/dev/null; then have_claws=1; else log "claws-mail not installed: left out"; fi
if command -v sylpheed >/dev/null; then have_sylpheed=1; else log "sylpheed not installed: left out"; fi

folderlist() {   # $1: the special folders the client expects
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<folderlist>\n'
  printf '    <folder type="mh" name="Mailbox" path="%s" collapsed="0">\n' "$work/mh"
  for f in inbox $1; do printf '        <folderitem type="%s" name="%s" path="%s" />\n' "$f" "$f" "$f"; done
  printf '    </folder>\n</folderlist>\n'
}
account() {   # $1: the kind of account (Claws Mail: 4 = sending only; Sylpheed: 0 = POP3)
  printf '[Account: 1]\naccount_name=utente@example.it\nis_default=1\nname=Utente Prova\n'
  printf 'address=utente@example.it\nprotocol=%s\nsmtp_server=localhost\nreceive_server=localhost\n' "$1"
  printf 'user_id=utente\ninbox=#mh/Mailbox/inbox\n'
}
rm -rf "$work/profiles"
mkdir -p "$work/profiles/claws/.claws-mail" "$work/profiles/sylpheed/.sylpheed-2.0" "$work/profiles/kesto"
folderlist "outbox queue draft trash" >"$work/profiles/claws/.claws-mail/folderlist.xml"
account 4 >"$work/profiles/claws/.claws-mail/accountrc"
folderlist "outbox draft queue trash junk" >"$work/profiles/sylpheed/.sylpheed-2.0/folderlist.xml"
account 0 >"$work/profiles/sylpheed/.sylpheed-2.0/accountrc"

# Where things are on the 1600x1000 screen with no window manager (the
# peers' windows open at 64,64 at their default size, ours centred): the list's rows below its
# headings, the folder clicked to open, and another folder clicked to leave.
CLAWS_REGION=${CLAWS_REGION:-350,190,830,280}
CLAWS_LEAVE=${CLAWS_LEAVE:-144,230}
KESTO_REGION=${KESTO_REGION:-440,250,720,330}
SYLPHEED_REGION=${SYLPHEED_REGION:-255,200,820,315}
SYLPHEED_INBOX=${SYLPHEED_INBOX:-139,190}
SYLPHEED_LEAVE=${SYLPHEED_LEAVE:-144,211}

results=$work/results.tsv
: >"$results"
: >"$work/peers.jsonl"
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }

# peer ROUND ROW CLIENT PROFILE INDEXFILE FRESH PEER_OPEN_ARGS...
#   FRESH=1 removes the client's index (INDEXFILE and its _mark) first.
peer() {
  local round=$1 row=$2 client=$3 profile=$4 index=$5 fresh=$6; shift 6
  local home=$work/home-$profile
  rm -rf "$home"
  cp -r "$work/profiles/$profile" "$home"
  if [ "$fresh" = 1 ]; then rm -f "$mh/$index" "$mh/${index%_cache}_mark"; fi
  local out
  out=$(timeout -s TERM 300 "$python" "$here/peer_open.py" "$client" "$home" "$work/shots/r$round-$row" "$@" || true)
  echo "$out" >>"$work/peers.jsonl"
  local ms map
  read -r ms map < <(printf '%s' "$out" | "$python" -c 'import json,sys; r=json.loads(sys.stdin.read() or "{}"); print(r.get("shown_ms", ""), r.get("map_ms", ""))' 2>/dev/null || true)
  if [ -n "$ms" ]; then
    record "$round" "$row" "$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')"
    # Started with the folder selected: the same, less the start-up.
    case $* in *--click*) ;; *) record "$round" "$row-window" "$(awk -v m="$ms" -v w="$map" 'BEGIN { printf "%.3f", (m - w) / 1000 }')" ;; esac
  else
    log "$row: not measured: $out"
  fi
}

log "warming the page cache"
"$work/floor" "$ours" >/dev/null
"$work/floor" "$mh" >/dev/null

for round in $(seq "$rounds"); do
  log "round $round of $rounds"
  record "$round" floor "$("$work/floor" "$ours" | cut -d' ' -f1)"
  record "$round" floor-mh "$("$work/floor" "$mh" | cut -d' ' -f1)"

  out=$(QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime timeout -s KILL 900 "$bench" folder "$ours" 1 2>/dev/null || true)
  echo "$out" >"$work/kesto-round-$round.txt"
  shown=$(printf '%s\n' "$out" | awk '/^window: every row shown/ { print $5 }')
  pause=$(printf '%s\n' "$out" | awk '/longest GUI pause/ { print $4 }')
  if [ -n "$shown" ]; then
    record "$round" kesto "$shown"
    record "$round" kesto-pause "$pause"
  else
    log "kesto: not measured (see $work/kesto-round-$round.txt)"
  fi
  # The same window timed as the peers are: its first rows on the screen.
  peer "$round" kesto-first "$bench" kesto "" 0 --region "$KESTO_REGION" -- folder "$ours" 1

  if [ -n "$have_claws" ]; then
    peer "$round" claws-fresh claws-mail claws .claws_cache 1 --region "$CLAWS_REGION" \
      --leave "$CLAWS_LEAVE" --index "$mh/.claws_cache" -- --select '#mh/Mailbox/inbox'
    peer "$round" claws-index claws-mail claws .claws_cache 0 --region "$CLAWS_REGION" -- --select '#mh/Mailbox/inbox'
  fi
  if [ -n "$have_sylpheed" ]; then
    peer "$round" sylpheed-fresh sylpheed sylpheed .sylpheed_cache 1 --click "$SYLPHEED_INBOX" --region "$SYLPHEED_REGION" \
      --leave "$SYLPHEED_LEAVE" --index "$mh/.sylpheed_cache"
    peer "$round" sylpheed-index sylpheed sylpheed .sylpheed_cache 0 --click "$SYLPHEED_INBOX" --region "$SYLPHEED_REGION"
  fi
done

"$python" - "$results" "$messages" "$rounds" <<'EOF'
import collections, statistics, sys
path, messages, rounds = sys.argv[1], int(sys.argv[2]), sys.argv[3]
by = collections.defaultdict(dict)
for line in open(path):
    r, row, v = line.rstrip('\n').split('\t')
    by[row][r] = float(v)
rows = [
    ('floor', 'floor: readdir + open + read 4 KB + close, one thread (our copy)', 's'),
    ('floor-mh', 'floor, the MH copy', 's'),
    ('kesto', 'Kesto: mailbox window, every row in the list', 's'),
    ('kesto-first-window', 'Kesto: first rows shown (from its window)', 's'),
    ('kesto-pause', 'Kesto: longest GUI pause meanwhile', 'ms'),
    ('claws-fresh', 'Claws Mail, no index: list shown (from start)', 's'),
    ('claws-fresh-window', '  the same, from its first window', 's'),
    ('claws-index', 'Claws Mail, own index: list shown (from start)', 's'),
    ('claws-index-window', '  the same, from its first window', 's'),
    ('sylpheed-fresh', 'Sylpheed, no index: list shown (from the click)', 's'),
    ('sylpheed-index', 'Sylpheed, own index: list shown (from the click)', 's'),
]
def spread(values, digits):
    f = '%.' + str(digits) + 'f'
    return (f + ' (' + f + '–' + f + ')') % (statistics.median(values), min(values), max(values))
print(f'\n{messages} messages, {rounds} rounds interleaved; median (min–max)\n')
print('| | time | × floor (same round) | rounds |')
print('|---|---|---|---|')
for key, label, unit in rows:
    if key not in by:
        continue
    values = list(by[key].values())
    ratios = [v / by['floor'][r] for r, v in by[key].items() if unit == 's' and r in by.get('floor', {})]
    print(f'| {label} | {spread(values, 3 if unit == "s" else 1)} {unit} | '
          f'{spread(ratios, 2) + " ×" if ratios and key != "floor" else ""} | {len(values)} |')
EOF
log "raw figures in $results, screenshots in $work/shots"
