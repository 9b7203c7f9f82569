#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent: packages already present are not reinstalled, and the package
# lists are refreshed at most once per run (only when something is missing).
#
# Usage: setup.sh [manual]
#   manual  also installs imagemagick, whose `import` takes screenshots when
#           the program is tried by hand under Xvfb (the tests bring xdotool,
#           which drives it).
set -euo pipefail

WITH_MANUAL=0
for arg in "$@"; do
  case "$arg" in
    manual) WITH_MANUAL=1 ;;
    *) echo "setup: unknown option '$arg' (known: manual)" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libsimdjson-dev
  libsodium-dev
  libcups2-dev cups-daemon cups-client
  libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 fonts-wine
  # The Windows program (scripts/windows-deps.sh, windows-program.sh): Debian
  # sources fetched and unpacked, SQLite's amalgamation made (tcl),
  # libsodium's configure made, the installer built.
  dpkg-dev tcl autoconf automake libtool nsis
  xvfb xauth
  # The screen-reader tests: a D-Bus session, the AT-SPI bus, a reader in
  # Python, typed keys on the virtual display.
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool
  fonts-dejavu-core
)

# Optional: a tool for trying the program by hand on a virtual display.
MANUAL_PACKAGES=(
  imagemagick
)
if [ "$WITH_MANUAL" -eq 1 ]; then
  PACKAGES+=("${MANUAL_PACKAGES[@]}")
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Beside another apt (a machine's own updates, another clone's setup), each
# command waits for apt's and dpkg's locks, saying so, for at most
# VX_APT_LOCK_WAIT seconds (300): apt_retry for the package lists' lock, which
# apt-get update does not wait for, and dpkg's own wait (DPkg::Lock::Timeout)
# for the install, which apt reports as it goes.
# shellcheck source=scripts/apt-retry.sh
. "$(dirname "$0")/apt-retry.sh"
apt_retry $SUDO apt-get update -q
apt_retry $SUDO apt-get -o DPkg::Lock::Timeout="${VX_APT_LOCK_WAIT:-300}" install -y -q --no-install-recommends "${missing[@]}"
