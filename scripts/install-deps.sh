#!/usr/bin/env bash
# Installs every Debian package Kesto needs to build, test and run.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

PACKAGES=(
  # build and test
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  # user interface and sound
  qt6-base-dev qt6-svg-dev libqt6svg6 libpulse-dev libasound2-dev fonts-dejavu-core
  xdg-utils
  # the desktop's look: Qt's Italian translations and an icon theme
  qt6-translations-l10n adwaita-icon-theme
  # encrypted connections
  libssl-dev
  # the Italian locale of the system error texts
  locales
  # desktop entry check
  desktop-file-utils
  # benchmarks only
  libgmime-3.0-dev mpop curl
  # real servers for the protocol tests
  dovecot-core dovecot-pop3d postfix inn2 python3-aiosmtpd
  # printed pages read back as text in the tests
  poppler-utils
  # screenshots
  xvfb xauth imagemagick x11-utils trayer openbox xdotool
  # a Japanese font, so that pictures of mail in Shift_JIS show its characters
  fonts-ipafont-gothic
)

pkg_ok() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${PACKAGES[@]}"; do pkg_ok "$p" || missing+=("$p"); done
if [ ${#missing[@]} = 0 ]; then
  echo "install-deps: all packages already installed"
  exit 0
fi

SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# Keep apt from starting the system-wide mail and news services: the tests run
# their own instances on unprivileged ports.
made_policy=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  made_policy=1
fi
trap '[ $made_policy = 0 ] || $SUDO rm -f /usr/sbin/policy-rc.d' EXIT

$SUDO debconf-set-selections <<'SEL'
postfix postfix/main_mailer_type select Local only
postfix postfix/mailname string localhost
man-db man-db/auto-update boolean false
SEL

$SUDO apt-get update -qq
# inn2's post-install fails when the host name is not fully qualified: tolerate
# it, name a domain in inn.conf, and configure again.
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" || true
if ! pkg_ok inn2 && [ -f /etc/news/inn.conf ]; then
  grep -q '^domain:' /etc/news/inn.conf || echo 'domain: localdomain' | $SUDO tee -a /etc/news/inn.conf >/dev/null
  $SUDO dpkg --configure -a || true
fi

failed=()
for p in "${missing[@]}"; do pkg_ok "$p" || failed+=("$p"); done
if [ ${#failed[@]} != 0 ]; then
  echo "install-deps: failed to install ${failed[*]}" >&2
  exit 1
fi
echo "install-deps: done"
