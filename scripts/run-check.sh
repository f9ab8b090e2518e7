#!/usr/bin/env bash
# The README's run command as a new user meets it, after the tests (scripts/test.sh runs it): the
# run list is part of the test list, so on this machine the run installs nothing; scripts/run.sh in
# a fresh clone of what is committed builds (from the compiler cache the test build filled in
# build/, named in CCACHE_DIR as a user may), says what it does, reaches the window under Xvfb and ends cleanly on SIGTERM; a
# second run, for another user, starts without building; and --uninstall takes away exactly what
# the run added: each home (and the runtime folder) is listed before the run and after, and only
# the settings folder is new. HOME and the runtime folder are private; the XDG folders are the
# homes' defaults.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "run check: $*" >&2
  [ -f "$work/run.log" ] && cat "$work/run.log" >&2
  exit 1
}

extra=$(comm -23 <(bash "$root/scripts/setup.sh" --list run | sort) <(bash "$root/scripts/setup.sh" --list test | sort))
[ -z "$extra" ] || { echo "run check: the run list holds packages the test list lacks: $extra" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vx-run-check.XXXXXX")
xvfb_pid=""
run_pid=""
cleanup() {
  local pid
  for pid in $run_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

git clone --quiet "$root" "$work/clone"

# A user who may not install a missing package, with sudo absent and with sudo refusing: the run
# says an administrator must, with the line to run as root, and fails. Only stubs and a few
# tools are on its PATH, so the machine's own sudo and packages don't decide it.
nosudo="$work/nosudo"
mkdir -p "$nosudo/bin"
for tool in bash dirname awk grep; do ln -s "$(command -v "$tool")" "$nosudo/bin/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$nosudo/bin/id"
printf '#!/bin/sh\nfor p; do case $p in -*|qt6-base-dev) ;; *) echo "$p installed" ;; esac; done\n' \
  >"$nosudo/bin/dpkg-query"
chmod +x "$nosudo/bin/id" "$nosudo/bin/dpkg-query"
for sudo in absent refusing; do
  if [ "$sudo" = refusing ]; then
    printf '#!/bin/sh\necho "nobody is not in the sudoers file." >&2\nexit 1\n' >"$nosudo/bin/sudo"
    chmod +x "$nosudo/bin/sudo"
  fi
  status=0
  env PATH="$nosudo/bin" HOME="$nosudo" "$(command -v bash)" "$work/clone/scripts/run.sh" >"$work/run.log" 2>&1 ||
    status=$?
  [ "$status" -ne 0 ] || fail "with sudo $sudo, the run went on without a package"
  grep -q 'an administrator must install these' "$work/run.log" || fail "with sudo $sudo, no word of an administrator"
  [ "$(tail -n1 "$work/run.log")" = "    apt-get install --no-install-recommends qt6-base-dev" ] ||
    fail "with sudo $sudo, the run did not end on the line to run as root"
done
echo "run check: a user who may not install a missing package is told who must, and how"
# Named, the test build's compiler cache (the user's own, or the one it keeps in build/) serves
# the run build, which reuses what the test build compiled; unnamed, the run would keep a cache
# of its own in build-run/.
if command -v ccache >/dev/null && [ -z "${CCACHE_DIR:-}" ] && [ -d "$root/build/ccache" ]; then
  export CCACHE_DIR="$root/build/ccache"
  unset CCACHE_CONFIGPATH
fi
# Two users: one whose home is empty, and one who has another program's entry and icon, which
# the uninstall must leave alone with their folders.
mkdir -p "$work"/{runtime,fresh,other}
chmod 700 "$work/runtime"
mkdir -p "$work/other/.local/share/applications" "$work/other/.local/share/icons/hicolor/48x48/apps"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true\n' \
  >"$work/other/.local/share/applications/other.desktop"
printf 'png' >"$work/other/.local/share/icons/hicolor/48x48/apps/other.png"
export XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The home and the runtime folder, the settings folder left out.
listing() {
  (cd "$HOME" && find . | grep -v '^\./\.config/Vellumrix\(/\|$\)' | sed 's/^/home /' | sort)
  (cd "$XDG_RUNTIME_DIR" && find . | sed 's/^/runtime /' | sort)
}
for user in other fresh; do HOME="$work/$user" listing >"$work/$user.before"; done
export HOME="$work/other"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

# One run of the README's command until its window shows, then SIGTERM; the time it took.
run_until_window() {
  local started status=0
  started=$(date +%s.%N)
  bash "$work/clone/scripts/run.sh" >"$work/run.log" 2>&1 &
  run_pid=$!
  while ! grep -q '; starting it$' "$work/run.log"; do
    kill -0 "$run_pid" 2>/dev/null || fail "scripts/run.sh ended before starting the program"
    sleep 0.1
  done
  timeout 120 xdotool search --sync --onlyvisible --name '^Vellumrix$' >/dev/null || fail "no Vellumrix window"
  elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  kill -TERM "$run_pid"
  wait "$run_pid" || status=$?
  run_pid=""
  [ "$status" -eq 0 ] || fail "Vellumrix ended with status $status after SIGTERM"
}

run_until_window
grep -q '^Installing' "$work/run.log" && fail "the run installed packages the test list lacks"
[ "$(head -n1 "$work/run.log")" = "Building Vellumrix — the first time takes a few minutes" ] ||
  fail "the first run did not say what it is doing first"
echo "run check: first run from a fresh clone reached the window in ${elapsed} s"
data="$HOME/.local/share"
entry="$data/applications/vellumrix.desktop"
grep -qxF "Exec=\"$work/clone/build-run/bin/vellumrix\" %F" "$entry" || fail "the desktop entry does not start the clone's build"
[ -f "$data/icons/hicolor/48x48/apps/vellumrix.png" ] || fail "no icon installed"

export HOME="$work/fresh"
entry="$HOME/.local/share/applications/vellumrix.desktop"
run_until_window
[ "$(head -n1 "$work/run.log")" = "Vellumrix is in your applications ($entry); starting it" ] ||
  fail "the second run built or said something before starting"
echo "run check: second run reached the window in ${elapsed} s"

# With no cache named, what the run compiles is cached in build-run/ (one file changed here).
touch "$work/clone/Vellumrix/Shell/Program/main.cpp"
unset CCACHE_DIR CCACHE_CONFIGPATH
run_until_window
[ "$(head -n1 "$work/run.log")" = "Building what changed since the last run" ] || fail "the third run did not build"
if command -v ccache >/dev/null; then
  [ -d "$work/clone/build-run/ccache" ] || fail "the run's compiler cache is not in build-run/"
fi
echo "run check: a third run after a change reached the window in ${elapsed} s"

# Each user's uninstall; the second finds build-run/ gone already.
for user in fresh other; do
  export HOME="$work/$user"
  bash "$work/clone/scripts/run.sh" --uninstall >"$work/run.log" 2>&1 || fail "--uninstall failed"
  listing >"$work/$user.after"
  diff "$work/$user.before" "$work/$user.after" >&2 ||
    fail "--uninstall left these differences in the $user home or the runtime folder"
done
[ -z "$(git -C "$work/clone" status --porcelain --ignored)" ] || fail "--uninstall left files in the clone"
echo "run check passed"
