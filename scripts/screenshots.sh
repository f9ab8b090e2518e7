#!/usr/bin/env bash
# The real program under Xvfb (1440 × 900, private XDG folders) with a window manager (openbox),
# driven by launches and xdotool, grabbed by vellumrix-grab: empty.png, welcome.png, files.png
# (a table, an .mpp plan and a broken table), failed.png, card-*.png (information cards),
# plan-chart.png, plan-tasks.png and plan-pdf.png (a Project XML plan cut short, a task selected,
# page 1 of its PDF), file-menu-en.png, file-menu-es.png, about-en.png and about-es.png,
# table-w1.png, table-code-page-menu.png, table-no-matches.png, table-damaged.png (also at
# 760 × 532 and 760 × 660: table-damaged-760xH.png, widened from 1000 × 660 to W = 1150 and
# 1440: table-damaged-W.png, then narrowed again to 1000 and 760: table-damaged-shrunk-W.png),
# alert.png and alert-settings.png (a settings save that failed, alone and over the whole
# screen), focus-files.png, focus-grid-entered.png, focus-grid.png, focus-inspector.png and
# focus-files-menu.png (where the keyboard focus is), table-W.png, plan-W.png and start-W.png (a
# table with its memo file, the plan and the start view with the window W = 760, 1000, 1150 and
# 1440 wide), plan-maximised-chart.png and plan-maximised-tasks.png (the project's
# office-move.xml in a maximised window), plan-shrunk-760.png (the same back at the least
# width), and on laptop screens scaled by the desktop, 1366 × 768 at 125 % and 1920 × 1080 at
# 200 %, the whole screen with the first window (scaled-WxH.png), the help window
# (scaled-WxH-help.png) and an alert (scaled-WxH-alert.png) in OUT (default: screenshots/).
# Every run ends the program with SIGTERM and expects exit status 0.
# Usage: bash scripts/screenshots.sh [OUT] | --smoke   (--smoke: the first launch's welcome (centred
# over the main window; Help pressed twice leaves the help window in front and active; the help
# and settings windows centred and wholly on screen; Ctrl+Q with the welcome up quits), then a
# launch with a file (no welcome), a hand-over and the clean exit, then the column headers of a
# corpus table and the children of a generated table of 200,000 records as a screen reader reads
# them, and a file opened through the Open panel (its path typed, Return with the name
# suggestions up) after which Tab is heard (scripts/atspi-headers.py), into a scratch folder;
# scripts/test.sh runs it). VX_BUILD names another build folder (scripts/hardening.sh runs the
# smoke run on its sanitizer build).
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
wm_pid=""
app_pid=""
bus_pid=""
a11y_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$a11y_pid" ] && kill "$a11y_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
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

# A screen of WIDTHxHEIGHT with its window manager. Xvfb picks a free display and writes its
# number to fd 3.
display_up() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(head -n1 "$work/display")
  [ -n "$display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display"
  # Placement, stacking and focus are the window manager's: the program is seen as users see it.
  openbox --sm-disable --config-file /dev/null >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
}
display_down() {
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wm_pid="" xvfb_pid=""
}
display_up 1440x900

start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  app_pid=$!
}
# Waits until a visible window has this exact title, then lets it paint. The bounds here are
# generous: the sanitizer build on a busy machine starts and answers slowly.
window() {
  local id
  id=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) ||
    { echo "screenshots: no window titled “$1”" >&2; cat "$work/program.log" >&2; exit 1; }
  sleep 0.7
  echo "$id"
}
click() {  # WINDOW-ID X Y: a click at a point of the window
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.5
}
# X Y WIDTH HEIGHT of a window's content on the screen (the window manager's frame left out).
geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}'
}
shot() {  # NAME WINDOW-ID: the window's area, with the sheets and alerts over it
  # shellcheck disable=SC2046
  "$grab" "$out/$1.png" $(geometry "$2")
  echo "  $1.png"
}
size() {  # WINDOW-ID WIDTH: the window made so wide, 660 high
  xdotool windowsize "$1" "$2" 660
  sleep 0.8
}
fail() { echo "screenshots: $*" >&2; exit 1; }
# Whether a check holds within SECONDS: the window manager acts in its own time.
eventually() {  # SECONDS command…
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
# Whether a window is the active one and the top of the window manager's stack.
in_front() {
  local stack
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | tail -n1)
  [ "$(xdotool getactivewindow)" = "$1" ] && [ "$((stack))" = "$1" ]
}
# Whether a window, with its window manager's frame, lies wholly on a screen of WIDTHxHEIGHT.
on_screen() {  # WINDOW-ID WIDTHxHEIGHT
  local x y w h left right top bottom
  read -r x y w h < <(geometry "$1")
  IFS=", " read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
  [ -n "$bottom" ] && [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
    [ $((x + w + right)) -le "${2%x*}" ] && [ $((y + h + bottom)) -le "${2#*x}" ]
}
# Whether window B's centre is within a few pixels of window A's, and B lies wholly on screen.
centred_over() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(geometry "$1")
  read -r bx by bw bh < <(geometry "$2")
  local dx=$(((ax + aw / 2) - (bx + bw / 2))) dy=$(((ay + ah / 2) - (by + bh / 2)))
  [ "${dx#-}" -le 16 ] && [ "${dy#-}" -le 16 ] && [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] &&
    [ $((bx + bw)) -le 1440 ] && [ $((by + bh)) -le 900 ]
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
# What a screen reader reads, through AT-SPI: the name of each column's header of a corpus table
# against the field names the corpus lists for it; then the children of a table of 200,000
# records, all at once, which must answer and leave the program on the bus. It needs a session
# bus with an accessibility bus beside it; where those can't be had the check says why and is
# skipped.
screen_reader() {
  local corpus table summary helper="$root/scripts/atspi-headers.py" launcher=/usr/libexec/at-spi-bus-launcher
  if ! command -v dbus-daemon >/dev/null || [ ! -x "$launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "screenshots: dbus-daemon, at-spi2-core or python3-pyatspi is missing (bash scripts/setup.sh test):" \
      "the screen reader check is skipped"
    return 0
  fi
  local address="unix:path=$XDG_RUNTIME_DIR/session-bus"
  dbus-daemon --session --address="$address" --nofork --nopidfile >"$work/session-bus.log" 2>&1 &
  bus_pid=$!
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/session-bus" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="$address"
  "$launcher" --launch-immediately >"$work/a11y-bus.log" 2>&1 &
  a11y_pid=$!
  local status=0
  /usr/bin/python3 "$helper" bus || status=$?
  if [ "$status" -ne 0 ]; then
    echo "screenshots: no accessibility bus came up (status $status): the screen reader check is skipped" >&2
    cat "$work/session-bus.log" "$work/a11y-bus.log" >&2
  else
    corpus=$(realpath -m "$root/../shared/corpus/dbf")
    table="$corpus/dbase_83.dbf" summary="$corpus/dbase_83_summary.txt"
    if [ ! -f "$table" ] || [ ! -f "$summary" ]; then
      echo "screenshots: no corpus table at $table: the column header check is skipped"
    else
      QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start "$table"
      window dbase_83.dbf >/dev/null
      local expected shown
      expected=$(printf '#\n'; awk '/^---/ { fields = 1; next } fields && NF >= 2 { print $1 }' "$summary")
      shown=$(timeout 90 /usr/bin/python3 "$helper" headers "$app_pid") ||
        fail "the screen reader could not read the column headers of dbase_83.dbf"
      [ "$shown" = "$expected" ] || fail "the screen reader reads the column headers of dbase_83.dbf as:" \
        "$(paste -sd " " <<<"$shown"), not: $(paste -sd " " <<<"$expected")"
      stop
      echo "screenshots: a screen reader reads the column headers: $(paste -sd " " <<<"$shown")"
    fi
    big_table "$files/ledger.dbf" 200000
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start "$files/ledger.dbf"
    window ledger.dbf >/dev/null
    local read
    read=$(timeout 120 /usr/bin/python3 "$helper" children "$app_pid" 200000) ||
      fail "a screen reader asking for the children of a table of 200,000 records: $read"
    echo "screenshots: a screen reader asks for the children of 200,000 records: $read"
    # Clicked, left and entered again: a reader ends on the cell each time the grid takes the focus.
    read=$(timeout 60 /usr/bin/python3 "$helper" focus "$app_pid" | paste -sd "|") ||
      fail "a screen reader could not follow the focus into the grid"
    local clicked left entered
    IFS="|" read -r clicked left entered <<<"$read"
    [ "$clicked" = "table cell 3" ] && [ "${left#table}" = "$left" ] && [ "$entered" = "$clicked" ] ||
      fail "a screen reader following the focus into the grid (click, Shift+Tab, Tab) heard: $read"
    echo "screenshots: a screen reader follows the focus: $read"
    read=$(timeout 60 /usr/bin/python3 "$helper" unmatched "$app_pid" "no such entry" | paste -sd " ") ||
      fail "a screen reader could not read the column headers of a search that matches nothing"
    [ "$read" = "# ID ACCOUNT NAME CITY BOOKED AMOUNT CURRENCY CLEARED CLERK NOTE" ] ||
      fail "a screen reader reads the column headers of a search that matches nothing as: $read"
    stop
    echo "screenshots: a screen reader reads the column headers with no rows: $read"
    # A file opened by typing its path in the Open panel, Return pressed while the panel's name
    # suggestions show: the main window takes keys again, its file list first.
    settings '{"settings":{"onboardingDone":true,"showDeleted":false,"askAI":true}}'
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start
    xdotool windowactivate --sync "$(window Vellumrix)"
    read=$(timeout 150 /usr/bin/python3 "$helper" opened "$app_pid" "$files/customers.dbf" | paste -sd "|") ||
      fail "a screen reader could not follow a file opened through the Open panel: $read"
    local returned tabbed
    IFS="|" read -r returned tabbed <<<"$read"
    [[ "$returned" == *customers.dbf* && "$tabbed" != nothing ]] ||
      fail "a file opened through the Open panel, then Tab: a screen reader heard: $read"
    stop
    echo "screenshots: a screen reader follows a file opened through the Open panel, then Tab: $read"
  fi
  kill "$a11y_pid" 2>/dev/null || true
  wait "$a11y_pid" 2>/dev/null || true
  kill "$bus_pid" 2>/dev/null || true
  wait "$bus_pid" 2>/dev/null || true
  a11y_pid="" bus_pid=""
  unset DBUS_SESSION_BUS_ADDRESS
}
# PATH RECORDS: a dBase III table of ten fields.
big_table() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, count = sys.argv[1], int(sys.argv[2])
fields = [("ID", "N", 8), ("ACCOUNT", "C", 12), ("NAME", "C", 24), ("CITY", "C", 16), ("BOOKED", "D", 8),
          ("AMOUNT", "N", 12), ("CURRENCY", "C", 3), ("CLEARED", "L", 1), ("CLERK", "C", 10), ("NOTE", "C", 30)]
length = 1 + sum(f[2] for f in fields)
header = struct.pack("<BBBBIHH20x", 0x03, 124, 5, 2, count, 32 + 32 * len(fields) + 1, length)
descriptors = b"".join(n.encode().ljust(11, b"\0") + k.encode() + bytes(4) + bytes([l, 2 if n == "AMOUNT" else 0])
                       + bytes(14) for n, k, l in fields)
with open(path, "wb") as out:
    out.write(header + descriptors + b"\r")
    for i in range(count):
        values = [str(i + 1).rjust(8), f"AC{i % 9973:06d}".ljust(12), f"Customer {i % 5003}".ljust(24),
                  ["Lisbon", "Tartu", "Bremen", "Porto"][i % 4].ljust(16), f"{1990 + i % 30}{1 + i % 12:02d}{1 + i % 28:02d}",
                  f"{(i * 7919) % 100000 / 100:.2f}".rjust(12), "EUR", "T" if i % 3 else "F",
                  f"clerk{i % 17}".ljust(10), f"entry {i}".ljust(30)]
        out.write(b" " + "".join(values).encode("ascii"))
    out.write(b"\x1a")
PY
}
settings() { mkdir -p "$XDG_CONFIG_HOME/Vellumrix"; printf '%s' "$1" >"$XDG_CONFIG_HOME/Vellumrix/settings.json"; }

files="$work/files"
if [ "$smoke" -eq 1 ]; then
  start  # the first launch ever
  main=$(window Vellumrix)
  sheet=$(window "Welcome to Vellumrix")
  eventually 60 centred_over "$main" "$sheet" || fail "the welcome is not centred over the main window"
  read -r _ _ _ sheet_height < <(geometry "$sheet")
  for press in 1 2; do
    xdotool windowactivate --sync "$sheet"
    click "$sheet" 60 $((sheet_height - 38))  # Help
    help=$(window "Vellumrix Help")
    eventually 60 in_front "$help" || fail "Help pressed $press times: the help window is not in front and active"
  done
  eventually 60 centred_over "$main" "$help" || fail "the help window is not centred over the main window"
  xdotool windowactivate --sync "$sheet"
  xdotool key ctrl+comma
  settings_window=$(window Settings)
  eventually 60 centred_over "$main" "$settings_window" || fail "the settings window is not centred over the main window"
  xdotool windowactivate --sync "$sheet"
  xdotool key ctrl+q  # the program's commands answer while the welcome is up
  status=0
  timeout 120 tail --pid="$app_pid" -f /dev/null || fail "Ctrl+Q with the welcome up did not quit"
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "Vellumrix ended with status $status after Ctrl+Q"

  start "$files/customers.dbf"  # the welcome never done, but a file opened: no welcome
  window customers.dbf >/dev/null
  sleep 1
  if xdotool search --onlyvisible --name "^Welcome to Vellumrix\$" >/dev/null; then
    fail "a launch with a file shows the welcome"
  fi
  "$program" "$files/Office move.xml"  # a second launch hands over and exits
  window "Office move.xml" >/dev/null
  stop
  screen_reader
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
# the 250-wide file list, with the inspector at its 280 at the right: at that width the search
# field stands on a line of its own under the chips, the Code page card on one under the others.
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
click "$table" 600 268  # the Code page card's menu
"$grab" "$out/table-code-page-menu.png" 0 0 1440 900 && echo "  table-code-page-menu.png"
xdotool key Escape
click "$table" $((WIDTH - 280 - 14 - 120)) 103  # the search field
xdotool type --delay 30 "zzqqxx"
sleep 1.5
shot table-no-matches "$table"
"$program" "$files/ledger.dbf"
damaged=$(window ledger.dbf)
shot table-damaged "$damaged"
# The same at the window's least height and at its default, at its least width.
for height in 532 660; do
  xdotool windowsize "$damaged" 760 "$height"
  sleep 0.8
  shot "table-damaged-760x$height" "$damaged"
done
# Widened from the default size: each banner as tall as its lines, the header whole above the grid.
size "$damaged" 1000
for width in 1150 1440; do size "$damaged" "$width"; shot "table-damaged-$width" "$damaged"; done
# And narrowed again: nothing keeps the height it had when wide.
for width in 1000 760; do size "$damaged" "$width"; shot "table-damaged-shrunk-$width" "$damaged"; done
stop

# A settings save that fails (the settings file a link into a folder that is gone), from the
# settings window: the alert stands over the main window, the whole screen grabbed.
mkdir -p "$XDG_CONFIG_HOME/Vellumrix"
rm -f "$XDG_CONFIG_HOME/Vellumrix/settings.json"
ln -s "$work/gone/settings.json" "$XDG_CONFIG_HOME/Vellumrix/settings.json"
start "$files/customers.dbf"
main=$(window customers.dbf)
xdotool windowactivate --sync "$main"
xdotool key ctrl+comma
prefs=$(window Settings)
xdotool windowactivate --sync "$prefs"
click "$prefs" 60 80  # "Show records marked deleted"
alert=$(window "Something went wrong")
"$grab" "$out/alert-settings.png" 0 0 1440 900 && echo "  alert-settings.png"
shot alert "$alert"
xdotool windowactivate --sync "$alert"
xdotool key Return
stop
rm -f "$XDG_CONFIG_HOME/Vellumrix/settings.json"
settings '{"settings":{"onboardingDone":true,"showDeleted":false,"askAI":true}}'

# Where the keyboard focus is: on the file list at start (the grid's selection muted), back with
# Shift+Tab on a grid that has no current cell yet (framed whole), a current cell in the selected
# row (framed within it), the inspector's first value, and the selected file's menu opened with the
# Menu key (the whole screen: the menu may reach past the window).
start "$files/customers.dbf"
main=$(window customers.dbf)
xdotool windowactivate --sync "$main"
shot focus-files "$main"
xdotool key shift+Tab
sleep 0.4
shot focus-grid-entered "$main"
xdotool key Down Right Down
sleep 0.4
shot focus-grid "$main"
xdotool key Tab
sleep 0.4
shot focus-inspector "$main"
click "$main" 100 97  # the file's row
xdotool key Menu
sleep 0.6
"$grab" "$out/focus-files-menu.png" 0 0 1440 900 && echo "  focus-files-menu.png"
xdotool key Escape
stop

# At the narrowest width the window allows, the default and a wide one: a table read with its
# memo file (inspector shown), the plan and, with nothing open, the start view.
python3 - "$files" <<'PY'
import os, struct, sys
fields = [("NAME", "C", 20), ("CITY", "C", 14), ("AMOUNT", "N", 10), ("NOTES", "M", 10)]
rows = [("Harbour works", "Bilbao", "1520.50", "Quay wall repaired after the storm of 1987.\r\nInvoiced twice."),
        ("Mill lease", "Tartu", "310.00", "Lease renewed for five years."), ("Chapel roof", "Brno", "8200.75", "")]
length = 1 + sum(f[2] for f in fields)
# dBase III with a memo file, language driver 0x64: DOS Central Europe (852).
header = struct.pack("<BBBBIHH17xB2x", 0x83, 99, 3, 2, len(rows), 32 + 32 * len(fields) + 1, length, 0x64)
descriptors = b"".join(n.encode().ljust(11, b"\0") + k.encode() + bytes(4) + bytes([l, 0]) + bytes(14) for n, k, l in fields)
memo, records = bytearray(512), b""
for name, city, amount, note in rows:
    block = b" " * 10
    if note:
        block = str(len(memo) // 512).rjust(10).encode()
        data = note.encode("cp852") + b"\x1a\x1a"
        memo += data + bytes(-len(data) % 512)
    records += b" " + name.encode().ljust(20) + city.encode().ljust(14) + amount.encode().rjust(10) + block
struct.pack_into("<I", memo, 0, len(memo) // 512)
open(os.path.join(sys.argv[1], "accounts.dbf"), "wb").write(header + descriptors + b"\r" + records + b"\x1a")
open(os.path.join(sys.argv[1], "accounts.dbt"), "wb").write(bytes(memo))
PY
start "$files/accounts.dbf"
main=$(window accounts.dbf)
for width in 760 1000 1150 1440; do size "$main" "$width"; shot "table-$width" "$main"; done
"$program" "$files/Office move.xml"
main=$(window "Office move.xml")
for width in 760 1000 1150 1440; do size "$main" "$width"; shot "plan-$width" "$main"; done
# A whole plan in a maximised window: every card's value above the chart, then the task table
# (the picker's second half at the right of the header's first line).
"$program" "$root/VellumrixKit/tests/data/plan/office-move.xml"
main=$(window office-move.xml)
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
sleep 0.8
shot plan-maximised-chart "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
click "$main" $((WIDTH - 280 - 14 - 55)) 76
shot plan-maximised-tasks "$main"
# Back from maximised to the least width, on the task table.
wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz
size "$main" 760
shot plan-shrunk-760 "$main"
stop
start
main=$(window Vellumrix)
for width in 760 1000 1440; do size "$main" "$width"; shot "start-$width" "$main"; done
stop

# Laptop screens with the desktop scaled: the first window and the help window, frames included,
# wholly on the screen, and an alert over the window (a folder with nothing in it), the whole
# screen grabbed each time.
mkdir -p "$work/empty"
for screen in 1366x768:1.25 1920x1080:2; do
  pixels=${screen%%:*} factor=${screen##*:}
  display_down
  display_up "$pixels"
  QT_SCALE_FACTOR=$factor start "$files/customers.dbf"
  main=$(window customers.dbf)
  eventually 60 on_screen "$main" "$pixels" || fail "at $pixels scaled $factor the window reaches beyond the screen"
  "$grab" "$out/scaled-$pixels.png" 0 0 "${pixels%x*}" "${pixels#*x}" && echo "  scaled-$pixels.png"
  xdotool windowactivate --sync "$main"
  xdotool key alt+h
  sleep 0.7
  xdotool key Return  # the Help menu's first item
  help=$(window "Vellumrix Help")
  eventually 60 on_screen "$help" "$pixels" || fail "at $pixels scaled $factor the help window reaches beyond the screen"
  "$grab" "$out/scaled-$pixels-help.png" 0 0 "${pixels%x*}" "${pixels#*x}" && echo "  scaled-$pixels-help.png"
  xdotool key ctrl+w
  "$program" "$work/empty"
  window "Something went wrong" >/dev/null
  "$grab" "$out/scaled-$pixels-alert.png" 0 0 "${pixels%x*}" "${pixels#*x}" && echo "  scaled-$pixels-alert.png"
  stop
done

