#!/bin/sh
# Runs a test program as an unprivileged user: file modes bind no one when it runs as root, so
# the cases that depend on them would only be skipped there. Exits 77 (skipped) when no
# unprivileged user can be had.
set -eu
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  exec "$program" "$@"
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "no setpriv or no user nobody: skipped"
  exit 77
fi
# A copy the user can reach: the build tree, and the tests' temporary folder inside it, may sit in
# a folder only root enters.
copy=$(mktemp -d -p /tmp vellumrix-unprivileged.XXXXXX)
trap 'rm -rf "$copy"' EXIT
cp "$program" "$copy/"
chmod 755 "$copy" "$copy/$(basename "$program")"
setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups \
  env HOME=/nonexistent TMPDIR=/tmp "$copy/$(basename "$program")" "$@"
