#!/usr/bin/env bash
# Pictures of the standard dialogs (101, 102, 103, 1001), the selection
# dialog (536), mocks of the message (431) and main (515) windows, a message
# box (2) and the print preview (3), taken on
# a virtual X server with a window manager (title bars, frames), at the
# default scale and at 1.5 times.
#
#   scripts/screenshots.sh [build directory] [output directory]
#
# Needs xvfb and xauth; openbox frames the windows; trayer gives the virtual
# desktop a notification area.
set -euo pipefail

build=${1:-build}
out=${2:-screenshots}
showcase=$(find "$build" -name ui_showcase -type f -perm -u+x | head -n 1)
if [ -z "$showcase" ]; then
  echo "screenshots: ui_showcase not found under $build (build the target first)" >&2
  exit 1
fi
mkdir -p "$out"

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset QT_QPA_PLATFORM

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tray=
wm=
cleanup() {
  [ -z "$tray" ] || kill "$tray" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
fi
if command -v trayer >/dev/null; then
  trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray=$!
fi

for dialog in 101 102 103 1001 536 431 515 2 3; do
  "$showcase" "$dialog" "$out/dialog-$dialog.png"
  echo "screenshots: $out/dialog-$dialog.png"
  QT_SCALE_FACTOR=1.5 "$showcase" "$dialog" "$out/dialog-$dialog-1.5x.png"
  echo "screenshots: $out/dialog-$dialog-1.5x.png"
done
