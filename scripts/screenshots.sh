#!/usr/bin/env bash
# The real program under Xvfb (1280 × 800, private XDG folders), driven by launches and xdotool,
# grabbed by vellumrix-grab: empty.png, welcome.png, files.png (a table, an .mpp plan and a
# broken table), failed.png, card-*.png (information cards), plan-chart.png, plan-tasks.png and
# plan-pdf.png (a Project XML plan cut short, a task selected, page 1 of its PDF), file-menu-en.png, file-menu-es.png, about-en.png
# and about-es.png, table-w1.png, table-code-page-menu.png, table-no-matches.png and
# table-damaged.png in OUT (default: screenshots/). Every run ends the program with
# SIGTERM and expects exit status 0.
# Usage: bash scripts/screenshots.sh [OUT] | --smoke   (--smoke: one launch, a hand-over and
# the clean exit, into a scratch folder; scripts/test.sh runs it). VX_BUILD names another build
# folder (scripts/hardening.sh runs the smoke run on its sanitizer build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${VX_BUILD:-$root/build}")
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; out=""; else out=$(realpath -m "${1:-$root/screenshots}"); fi

cmake --build "$build" -j "${JOBS:-3}" --target vellumrix vellumrix-grab >/dev/null
program="$build/bin/vellumrix"
grab="$build/bin/vellumrix-grab"

work=$(mktemp -d "${TMPDIR:-/tmp}/vx-screens.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "$out" ] || out="$work/out"
mkdir -p "$out" "$work"/{runtime,config,data,cache,home,files}
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" HOME="$work/home" LANG=en_US.UTF-8 LANGUAGE=en_US
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# Sample files: a dBase III table of customers (3 of its 24 records deleted), a Project .mpp
# (only its compound-file signature) and a table whose record length is damaged beyond repair.
python3 - "$work/files" <<'PY'
import datetime, struct, sys, os
folder = sys.argv[1]
fields = [("NAME", "C", 28, 0), ("CITY", "C", 16, 0), ("SINCE", "D", 8, 0), ("BALANCE", "N", 10, 2), ("ACTIVE", "L", 1, 0)]
people = ["Ada Whitfield", "Bruno Castellanos", "Chiara Benedetti", "Dmitri Volkov", "Elif Şahin", "Farah Haddad",
          "Gustav Lindqvist", "Hana Kobayashi", "Ivo Marques", "Jana Novák", "Kwame Mensah", "Lucía Ferrer",
          "Mateus Oliveira", "Nadia Rahman", "Olaf Brandt", "Priya Natarajan", "Quentin Moreau", "Rosa Jiménez",
          "Sven Aalto", "Tomás Ó Briain", "Ulla Hansen", "Viktor Németh", "Wanda Kowalska", "Yusuf Demir"]
cities = ["Lisbon", "Bilbao", "Bologna", "Tartu", "İzmir", "Beirut", "Uppsala", "Sendai", "Split", "Brno",
          "Kumasi", "Valencia", "Porto", "Khulna", "Bremen", "Madurai", "Nantes", "Cádiz", "Turku", "Galway",
          "Aarhus", "Pécs", "Kraków", "Bursa"]
length = 1 + sum(f[2] for f in fields)
header = struct.pack("<BBBBIHH20x", 0x03, 98, 7, 14, len(people), 32 + 32 * len(fields) + 1, length)
descriptors = b"".join(n.encode().ljust(11, b"\0") + k.encode() + bytes(4) + bytes([l, d]) + bytes(14) for n, k, l, d in fields)
records = b""
for i, (name, city) in enumerate(zip(people, cities)):
    since = datetime.date(1987, 1, 5) + datetime.timedelta(days=211 * i)
    values = [name, city, since.strftime("%Y%m%d"), f"{(i * 7919) % 50000 / 3:.2f}", "T" if i % 4 else "F"]
    row = b"".join((v.encode("cp1252", "replace").ljust(l) if k in "CDL" else v.encode().rjust(l))[:l]
                   for v, (n, k, l, d) in zip(values, fields))
    records += (b"*" if i in (4, 11, 17) else b" ") + row
table = header + descriptors + b"\r" + records + b"\x1a"
open(os.path.join(folder, "customers.dbf"), "wb").write(table)
broken = bytearray(table[:32 + 32 * len(fields) + 1 + 30])
struct.pack_into("<H", broken, 10, 10)
open(os.path.join(folder, "broken.dbf"), "wb").write(broken)
compound = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHH", 0x3E, 3, 0xFFFE) + bytes(512 - 30)
open(os.path.join(folder, "Office move.mpp"), "wb").write(compound)

# Files shown as information cards: an Access 2000 database, a Project 2010 plan (its version
# storage in the first directory sector), a .dvr-ms recording's ASF header and an Excel workbook.
access = b"\x00\x01\x00\x00" + b"Standard Jet DB\x00" + b"\x01" + bytes(4096 - 21)
open(os.path.join(folder, "Northwind.mdb"), "wb").write(access)
name = "   114".encode("utf-16-le") + b"\0\0"
entry = name.ljust(64, b"\0") + struct.pack("<HB", len(name), 1) + bytes(128 - 67)
open(os.path.join(folder, "Budget plan.mpp"), "wb").write(compound[:512] + entry + bytes(512 - 128))
open(os.path.join(folder, "Sales 1998.xls"), "wb").write(compound)
def guid(text):
    import uuid
    return uuid.UUID(text).bytes_le
def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"
def asf_object(object_guid, body):
    return guid(object_guid) + struct.pack("<Q", 24 + len(body)) + body
properties = asf_object("8cabdca1-a947-11cf-8ee4-00c00c205365",
                        bytes(16) + struct.pack("<QQQQQQ", 0, 0, 0, 3540 * 10_000_000 + 3000 * 10_000, 0, 3000)
                        + bytes(104 - 24 - 64))
texts = [utf16("Evening News"), utf16(""), utf16(""), utf16("Headlines, sport and the weather."), utf16("")]
description = asf_object("75b22633-668e-11cf-a6d9-00aa0062ce6c",
                         struct.pack("<5H", *map(len, texts)) + b"".join(texts))
def descriptor(key, kind, value):
    key = utf16(key)
    return struct.pack("<H", len(key)) + key + struct.pack("<HH", kind, len(value)) + value
extended = [descriptor("WM/SubTitle", 0, utf16("Budget special")),
            descriptor("WM/MediaStationCallSign", 0, utf16("WXYZ")),
            descriptor("WM/MediaOriginalBroadcastDateTime", 0, utf16("2009-11-02T18:00:00Z")),
            descriptor("WM/MediaIsProtected", 2, struct.pack("<I", 1))]
extended = asf_object("d2d0a440-e307-11d2-97f0-00a0c95ea850", struct.pack("<H", len(extended)) + b"".join(extended))
objects = properties + description + extended
header = guid("75b22630-668e-11cf-a6d9-00aa0062ce6c") + struct.pack("<QIBB", 30 + len(objects), 3, 1, 2)
open(os.path.join(folder, "Evening News.dvr-ms"), "wb").write(header + objects + bytes(8192))
# A plan of an office move over five weeks (summaries, milestones, weekends), whose copy broke
# off in the middle of its last task.
tasks = [
    ("Preparation", 1, "03-04T08", "03-15T17", 45, "S"), ("Survey the new floor", 2, "03-04T08", "03-06T17", 100, ""),
    ("Order archive shelves and cabling", 2, "03-06T08", "03-12T17", 60, ""),
    ("Lease signed", 2, "03-08T17", "03-08T17", 100, "M"), ("Plan the seating", 2, "03-11T08", "03-15T17", 0, ""),
    ("Move", 1, "03-18T08", "04-05T17", 20, "S"), ("Pack the archive", 2, "03-18T08", "03-22T17", 30, ""),
    ("Label every box", 3, "03-19T08", "03-21T17", 80, ""), ("Removal day", 2, "03-25T08", "03-25T08", 0, "M"),
    ("Unpack", 2, "03-26T08", "04-05T17", 5, ""), ("Wire the server room", 3, "03-27T08", "03-29T17", 0, ""),
    ("Open for business", 1, "04-08T08", "04-08T08", 0, "M"), ("Review the move", 1, "04-09T08", "04-11T17", 0, ""),
]
xml = '<?xml version="1.0" encoding="UTF-8"?>\n<Project xmlns="http://schemas.microsoft.com/project">\n'
xml += "<Name>Office move</Name>\n<Tasks>\n"
for uid, (name, level, start, finish, done, kind) in enumerate(tasks, 1):
    xml += (f"<Task><UID>{uid}</UID><ID>{uid}</ID><Name>{name}</Name><OutlineLevel>{level}</OutlineLevel>"
            f"<Start>2024-{start}:00:00</Start><Finish>2024-{finish}:00:00</Finish>"
            f"<PercentComplete>{done}</PercentComplete><Summary>{int(kind == 'S')}</Summary>"
            f"<Milestone>{int(kind == 'M')}</Milestone></Task>\n")
xml += "<Task><UID>99</UID><ID>99</ID><Name>Hand back the old keys</Na"
open(os.path.join(folder, "Office move.xml"), "w").write(xml)
PY

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  app_pid=$!
}
# Waits until a visible window has this exact title, then lets it paint.
window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) ||
    { echo "screenshots: no window titled “$1”" >&2; cat "$work/program.log" >&2; exit 1; }
  sleep 0.7
  echo "$id"
}
click() {  # WINDOW-ID X Y: a click at a point of the window
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.5
}
shot() {  # NAME WINDOW-ID: the window's area, with the sheets and alerts over it
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$2")"
  "$grab" "$out/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "  $1.png"
}
stop() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    echo "screenshots: Vellumrix ended with status $status after SIGTERM" >&2
    tail -n 80 "$work/program.log" >&2
    exit 1
  fi
}
settings() { mkdir -p "$XDG_CONFIG_HOME/Vellumrix"; printf '%s' "$1" >"$XDG_CONFIG_HOME/Vellumrix/settings.json"; }

files="$work/files"
if [ "$smoke" -eq 1 ]; then
  settings '{"settings":{"onboardingDone":true}}'
  start
  shot empty "$(window Vellumrix)"
  "$program" "$files/customers.dbf"  # a second launch hands over and exits
  window customers.dbf >/dev/null
  stop
  echo "screenshots: smoke run passed"
  exit 0
fi

echo "screenshots into $out"
start  # first launch ever: the welcome sheet
shot welcome "$(window Vellumrix)"
stop
settings '{"settings":{"onboardingDone":true,"showDeleted":false,"askAI":true}}'
start
main=$(window Vellumrix)
shot empty "$main"
"$program" "$files/broken.dbf" "$files/Office move.mpp" "$files/customers.dbf"
shot files "$(window customers.dbf)"
"$program" "$files/broken.dbf"  # open already: selected again
shot failed "$(window broken.dbf)"
for card in "Northwind.mdb:card-access" "Budget plan.mpp:card-mpp" "Evening News.dvr-ms:card-dvrms" \
            "Sales 1998.xls:card-xls"; do
  "$program" "$files/${card%%:*}"
  shot "${card##*:}" "$(window "${card%%:*}")"
done
# The plan: a task picked on the chart (its name column starts right of the 250-wide file list),
# then the task table; the picker's second half ends where the inspector column begins, on a line
# of its own below the chips at this width.
"$program" "$files/Office move.xml"
plan=$(window "Office move.xml")
eval "$(xdotool getwindowgeometry --shell "$plan")"
click "$plan" 330 $((HEIGHT - 190))
shot plan-chart "$plan"
click "$plan" $((WIDTH - 280 - 14 - 55)) 103
shot plan-tasks "$plan"
# Its Gantt PDF through the toolbar's Export menu (its last item) and the save panel; page 1 as
# plan-pdf.png, drawn by poppler at one pixel a point.
click "$plan" $((WIDTH - 187)) 35
xdotool key Up Return
sleep 1
xdotool key ctrl+a
xdotool type --delay 5 "$work/plan.pdf"
xdotool key Return
for _ in $(seq 50); do [ -s "$work/plan.pdf" ] && break; sleep 0.2; done
pdftoppm -r 72 -png -singlefile -f 1 -l 1 "$work/plan.pdf" "$out/plan-pdf" && echo "  plan-pdf.png"
stop

# The open File menu and the About panel, for an English and a Spanish user: the program's own
# texts are English, so both see the same menus.
for language in en es; do
  if [ "$language" = es ]; then export LANG=es_ES.UTF-8 LANGUAGE=es_ES:es; fi
  start "$files/customers.dbf"
  main=$(window customers.dbf)
  xdotool windowfocus --sync "$main"
  xdotool key alt+f
  sleep 0.7
  shot "file-menu-$language" "$main"
  xdotool key Left Return  # the Vellumrix menu, its first item
  shot "about-$language" "$(window 'About Vellumrix')"
  stop
done
export LANG=en_US.UTF-8 LANGUAGE=en_US

# The table view: w1 (a million records, made by vellumrix-bench) scrolled to its middle with a
# record inspected, the code page menu open (the whole screen: the menu reaches below the
# window), a search that matches nothing, and a table whose memo file is missing and whose
# header promises more records than it holds. Points are those of the 1000 × 660 window beside
# the 250-wide file list, with the inspector at its 280 at the right.
cmake --build "$build" -j "${JOBS:-3}" --target vellumrix-bench >/dev/null
"$build/bench/vellumrix-bench" generate w1 "$files/w1.dbf"
python3 - "$files" <<'PY'
import os, struct, sys
fields = [("NAME", "C", 20), ("NOTES", "M", 10)]
header = struct.pack("<BBBBIHH20x", 0x83, 99, 3, 2, 5, 32 + 32 * len(fields) + 1, 31)
descriptors = b"".join(n.encode().ljust(11, b"\0") + k.encode() + bytes(4) + bytes([l, 0]) + bytes(14) for n, k, l in fields)
records = b"".join(b" " + n.ljust(20) + str(b).rjust(10).encode() for n, b in [(b"Harbour works", 1), (b"Mill lease", 2)])
open(os.path.join(sys.argv[1], "ledger.dbf"), "wb").write(header + descriptors + b"\r" + records + b"\x1a")
PY
start "$files/w1.dbf"
table=$(window w1.dbf)
sleep 2  # the million records are read
eval "$(xdotool getwindowgeometry --shell "$table")"
xdotool mousemove --window "$table" $((WIDTH - 292)) $((HEIGHT - 190)) click 2  # the grid's scroll bar
sleep 0.5
click "$table" 380 $((HEIGHT - 260))
shot table-w1 "$table"
click "$table" 480 241  # the Code page card's menu
"$grab" "$out/table-code-page-menu.png" 0 0 1280 800 && echo "  table-code-page-menu.png"
xdotool key Escape
click "$table" $((WIDTH - 280 - 14 - 75)) 76  # the search field
xdotool type --delay 30 "zzqqxx"
sleep 1.5
shot table-no-matches "$table"
"$program" "$files/ledger.dbf"
shot table-damaged "$(window ledger.dbf)"
stop

