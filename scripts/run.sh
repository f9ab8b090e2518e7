#!/usr/bin/env bash
# Installs what building and running Vellumrix needs (Debian 12), builds the program in build-run/
# of this checkout, installs its desktop entry and icons for this user (so file managers offer
# "Open With Vellumrix"), then starts it with the files and folders given. A Vellumrix already
# running takes the files over. --uninstall removes the desktop entry, the icons, the folders the
# run made for them and build-run/ (which holds the build's compiler cache too): the home is left
# as it was found, apart from the settings folder (and the configuration folder holding it, when
# the run made that: it goes once it is empty).
# Usage: bash scripts/run.sh [FILE…] | --uninstall
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Its own folder: the test build's options and flags never touch it, nor it theirs.
build="$root/build-run"
program="$build/bin/vellumrix"
targets=(vellumrix vellumrix-icon)
data="${XDG_DATA_HOME:-$HOME/.local/share}"
entry="$data/applications/vellumrix.desktop"
icons="$data/icons/hicolor"
# The program keeps its settings in a folder of its own under this one.
config="${XDG_CONFIG_HOME:-$HOME/.config}"
# The folders the run made on the way to the entry and icons (~/.local, ~/.local/share, …) and
# the configuration folder, which the program makes for its settings when it is missing.
made="$build/made-folders"

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$data/applications" || true; fi
}

if [ $# -eq 1 ] && [ "$1" = "--uninstall" ]; then
  rm -f "$entry"
  for icon in "$icons"/*/apps/vellumrix.png; do
    [ -e "$icon" ] || continue
    rm -f "$icon"
    # The size folders the icon writer made, when nothing else is in them.
    rmdir --ignore-fail-on-non-empty "${icon%/*}" "${icon%/apps/*}"
  done
  rmdir --ignore-fail-on-non-empty "$icons" "$data/icons" 2>/dev/null || true
  if [ -n "$(find "$data/applications" -name '*.desktop' -print -quit 2>/dev/null)" ]; then
    refresh_desktop_database
  else  # ours was the only entry: its database goes with it
    rm -f "$data/applications/mimeinfo.cache"
    rmdir "$data/applications" 2>/dev/null || true
  fi
  # Deepest first, and only those left empty: others may have put their files in them since.
  if [ -f "$made" ]; then
    awk '{ print length($0) "\t" $0 }' "$made" | sort -rn | cut -f2- | while IFS= read -r folder; do
      rmdir "$folder" 2>/dev/null || true
    done
  fi
  rm -rf "$build"
  echo "Removed Vellumrix's desktop entry and icons from $data, and its build, $build."
  settings="$config/Vellumrix"
  if [ -d "$settings" ]; then echo "Your settings stay in $settings: delete that folder too to remove them."; fi
  exit 0
fi

bash "$root/scripts/setup.sh" run

# CMake compiles through ccache when it is installed: its cache and its temporary files stay in
# build-run/, not in the home or the runtime folder, so --uninstall takes them away too. (Given a
# runtime folder, ccache makes a folder there whatever its settings say: the build gets none.) A
# cache the user named in CCACHE_DIR is theirs to keep, and is used instead.
if [ -z "${CCACHE_DIR:-}" ]; then
  export CCACHE_DIR="$build/ccache"
  unset CCACHE_CONFIGPATH
fi
building=(env -u XDG_RUNTIME_DIR)

first=""
if [ ! -f "$build/build.ninja" ]; then
  first=1
  echo "Building Vellumrix — the first time takes a few minutes"
  "${building[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMRIX_TESTS=OFF >/dev/null
fi
# Nothing in the checkout changed since the last build: the program starts without a word from
# it. (Ninja's dry run can't tell: its check of the source folders always counts as work.)
stamp="$build/built"
up_to_date() {
  [ -f "$stamp" ] && [ -x "$program" ] && [ -x "$build/bin/vellumrix-icon" ] && [ ! "$build/CMakeCache.txt" -nt "$stamp" ] &&
    [ -z "$(find "$root" \( -path "$root/.git" -o -path "$root/build*" -o -path "$root/screenshots" \) -prune -o \
      -newer "$stamp" -print -quit)" ]
}
if ! up_to_date; then
  [ -n "$first" ] || echo "Building what changed since the last run"
  # On a terminal ninja keeps its status on one line; elsewhere only the compiler's words are kept.
  quiet=()
  [ -t 1 ] || quiet=(-- --quiet)
  touch "$stamp.next"  # edits made during the build are seen next time
  "${building[@]}" cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" "${quiet[@]}"
  mv "$stamp.next" "$stamp"
fi

for folder in "$data/applications" "$icons" "$config"; do
  while [ ! -e "$folder" ]; do
    grep -qxF "$folder" "$made" 2>/dev/null || printf '%s\n' "$folder" >>"$made"
    folder=$(dirname "$folder")
  done
done
mkdir -p "$data/applications" "$icons"
"$build/bin/vellumrix-icon" "$icons"

# The desktop entry's Exec quoting: the program's path in double quotes, with \ " ` $ escaped,
# then every backslash doubled again for the file's own string escapes; % is doubled.
exec_path=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
cat >"$entry.tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Vellumrix
GenericName=Old Data File Reader
Comment=Open old dBase, FoxPro and Project files without changing them, and get their data out
Exec="$exec_path" %F
Icon=vellumrix
Terminal=false
Categories=Office;Database;Viewer;
MimeType=application/x-dbf;application/vnd.ms-access;
StartupWMClass=vellumrix
ENTRY
mv "$entry.tmp" "$entry"
refresh_desktop_database

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Vellumrix is in your applications ($entry), but there is no display to show it on:" >&2
  echo "start it from your desktop's menu, or run this from a desktop session." >&2
  exit 1
fi
echo "Vellumrix is in your applications ($entry); starting it"
exec "$program" "$@"
