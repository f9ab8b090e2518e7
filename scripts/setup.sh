#!/usr/bin/env bash
# Installs what is missing on Debian 12 for one purpose; safe to run again.
#   run:  building and running the program (scripts/run.sh); changes no system setting.
#   test: everything scripts/test.sh needs, the run list included.
# Usage: bash scripts/setup.sh run|test   |   bash scripts/setup.sh --list run|test (prints the list)
set -euo pipefail

run_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libicu-dev libsqlite3-dev libexpat1-dev nlohmann-json3-dev zlib1g-dev libzstd-dev
  fonts-dejavu-core
)
test_packages=(
  "${run_packages[@]}"
  git ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 unzip python3 python3-openpyxl file locales
  clang-14 libclang-rt-14-dev llvm-14
  xvfb xauth xdotool x11-utils wmctrl openbox poppler-utils
  at-spi2-core dbus-daemon python3-pyatspi
)

usage() {
  echo "usage: setup.sh [--list] run|test" >&2
  exit 2
}
list=0
if [ "${1:-}" = "--list" ]; then list=1 && shift; fi
case ${1:-} in
  run) packages=("${run_packages[@]}") what="building and running Vellumrix" ;;
  test) packages=("${test_packages[@]}") what="the tests" ;;
  *) usage ;;
esac
purpose=$1
if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# One query for the whole list: a second run costs a few milliseconds.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null | awk '$2 == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Without root, sudo must exist and let this user in (it asks for the password here); else the
# user learns who can install the packages and how, not sudo's own refusal.
may_install() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null && sudo -v
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing what $what needs: ${missing[*]}"
  if ! may_install; then
    echo "This user may not install packages: an administrator must install these, running this line as root:" >&2
    echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number and text tests run once under a decimal-comma locale.
if [ "$purpose" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
