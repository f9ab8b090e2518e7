#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds Vellumrix, installs its desktop entry and icon for
# this user (so file managers offer "Open With Vellumrix"), then starts it with the files and
# folders given. A Vellumrix already running takes the files over.
# Usage: bash scripts/run.sh [FILE…]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vellumrix vellumrix-icon
program="$build/bin/vellumrix"

data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor"
"$build/bin/vellumrix-icon" "$data/icons/hicolor"

# The desktop entry's Exec quoting: the program's path in double quotes, with \ " ` $ escaped,
# then every backslash doubled again for the file's own string escapes; % is doubled.
exec_path=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
entry="$data/applications/vellumrix.desktop"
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
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$data/applications" || true; fi
echo "Installed $entry"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show Vellumrix on: run this from a desktop session (or start $program there)." >&2
  exit 1
fi
exec "$program" "$@"
