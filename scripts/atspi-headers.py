#!/usr/bin/python3
"""What a screen reader reads of a running Vellumrix, through AT-SPI (python3-pyatspi).

  atspi-headers.py bus            waits for the accessibility bus of the session bus in
                                  DBUS_SESSION_BUS_ADDRESS; exit status 3 when none comes.
  atspi-headers.py headers PID    prints the name of each column's header of the "Records"
                                  table of the program with that process id, one a line.
  atspi-headers.py children PID ROWS
                                  asks the "Records" table of ROWS rows for all its children at
                                  once (the bus's GetChildren), then whether the program is still
                                  on the bus and its last record still reachable by row and column.
  atspi-headers.py unmatched PID TEXT
                                  types TEXT (xdotool) into the field "Search records" and, once
                                  the "Records" table has no rows, prints the name of each
                                  column's header, one a line.
  atspi-headers.py focus PID      clicks the third row's cell of the "Records" table, leaves the
                                  grid with Shift+Tab and comes back with Tab (xdotool), and prints
                                  what a reader last heard take the focus each time.
  atspi-headers.py opened PID PATH
                                  opens PATH through the Open panel of the program's active
                                  window (Ctrl+O, the path typed until the name suggestions
                                  show, Return), then presses Tab (xdotool); prints what a reader
                                  heard take the focus after Return (the file's row) and after
                                  Tab (anything but the file list), "nothing" when no focus
                                  event came within the bound.
"""
import os
import sys
import time

BUS_MISSING = 3


def wait_for_bus(seconds):
    from gi.repository import Gio, GLib

    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                      GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 2000, None)
            if reply.unpack()[0]:
                return True
        except GLib.Error:
            pass
        time.sleep(0.2)
    return False


def find_table(node, depth=0, role_wanted="table", name_wanted="Records"):
    """The first node of that role and name under node; a table's own cells are not walked."""
    if node is None or depth > 40:
        return None
    try:
        role, name = node.getRoleName(), node.name
    except Exception:
        return None
    if role == role_wanted and name == name_wanted:
        return node
    if role == "table":
        return None
    for i in range(node.childCount):
        found = find_table(node.getChildAtIndex(i), depth + 1, role_wanted, name_wanted)
        if found is not None:
            return found
    return None


def records_table(pid, seconds, rows=None):
    """The program's "Records" table once it has rows (that many, if given, 0 included); exits
    saying why not."""
    import pyatspi

    deadline = time.monotonic() + seconds
    last = "the program never showed up on the accessibility bus"
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is None or app.get_process_id() != pid:
                    continue
            except Exception:
                continue
            table = find_table(app)
            if table is None:
                last = "the program shows no table named “Records”"
                continue
            shown = table.queryTable().nRows
            if (rows is None and shown == 0) or (rows is not None and shown != rows):
                last = f"the table has {shown} rows"
                continue
            return table
        time.sleep(0.5)
    sys.exit(f"atspi-headers: {last}")


def headers(pid, seconds, rows=None):
    grid = records_table(pid, seconds, rows).queryTable()
    names = []
    for column in range(grid.nColumns):
        header = grid.getColumnHeader(column)
        names.append(header.name if header is not None else "<no header>")
    return names


def children(pid, rows, seconds):
    import pyatspi
    from gi.repository import Gio, GLib

    table = records_table(pid, seconds, rows)
    if not table.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS):
        sys.exit("atspi-headers: the table does not say it manages its descendants")
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    began = time.monotonic()
    try:
        reply = bus.call_sync(table.app.bus_name, table.path, "org.a11y.atspi.Accessible", "GetChildren", None,
                              GLib.VariantType.new("(a(so))"), Gio.DBusCallFlags.NONE, 60000, None)
    except GLib.Error as error:
        sys.exit(f"atspi-headers: GetChildren failed after {time.monotonic() - began:.1f} s: {error.message}")
    took = time.monotonic() - began
    count = len(reply.unpack()[0])
    # Asked again from the start: a program dropped from the bus is no longer found.
    grid = records_table(pid, 10, rows).queryTable()
    last = grid.getAccessibleAt(rows - 1, 0)
    if last is None or last.name != str(rows):
        sys.exit("atspi-headers: the last record's number cell is not reachable by its row and column")
    return f"{count} children in {took:.2f} s; the last record's number {last.name}"


def unmatched(pid, text, seconds):
    table = records_table(pid, seconds)
    field = find_table(table.getApplication(), role_wanted="text", name_wanted="Search records")
    if field is None:
        sys.exit("atspi-headers: no text named “Search records”")
    import subprocess

    field.queryComponent().grabFocus()
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    return headers(pid, seconds, 0)


def focus_hearer(heard):
    """A listener that adds "ROLE NAME" of each object that takes the focus to heard."""

    def hear(event):
        if event.type == "object:state-changed:focused" and event.detail1 == 1:
            try:
                heard.append(f"{event.source.getRoleName()} {event.source.name}")
            except Exception:
                heard.append("gone")

    return hear


def focus(pid, seconds):
    import subprocess
    import pyatspi
    from gi.repository import GLib

    table = records_table(pid, seconds)
    box = table.queryTable().getAccessibleAt(2, 1).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    heard = []

    hear = focus_hearer(heard)

    said = []
    steps = [["mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"],
             ["key", "shift+Tab"], ["key", "Tab"]]

    def step():
        if len(steps) < 3:
            said.append(heard[-1] if heard else "nothing")
        heard.clear()
        if not steps:
            pyatspi.Registry.stop()
            return False
        subprocess.run(["xdotool"] + steps.pop(0), check=True)
        return True

    pyatspi.Registry.registerEventListener(hear, "object:state-changed:focused")
    GLib.timeout_add(1500, step)
    pyatspi.Registry.start()
    return said


def on_bus(pid, seconds):
    """Waits until the program with that process id is on the accessibility bus."""
    import pyatspi

    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.5)
    sys.exit("atspi-headers: the program never showed up on the accessibility bus")


def suggestions_shown(pid):
    """Whether the Open panel's name suggestions are on screen: a popup, which a reader doesn't
    see as a window of the program's own, so asked of X (a visible override-redirect window)."""
    import subprocess

    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    for window in found.stdout.split():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Override Redirect State: yes" in info:
            return True
    return False


def opened(pid, path, seconds):
    import subprocess
    import pyatspi
    from gi.repository import GLib

    on_bus(pid, seconds)
    heard = []
    said = []

    hear = focus_hearer(heard)

    def xdotool(*arguments):
        subprocess.run(["xdotool", *arguments], check=True)

    # Each step runs when the one before has been seen to happen, or its bound has passed.
    state = {"step": "panel", "until": time.monotonic() + seconds}

    def tick():
        step = state["step"]
        late = time.monotonic() > state["until"]
        if step == "panel":
            panel = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Open$"], capture_output=True)
            if panel.returncode == 0:
                xdotool("type", "--delay", "20", path)
                state.update(step="typed", until=time.monotonic() + seconds)
            elif late:
                said.extend(["no Open panel", "nothing"])
                pyatspi.Registry.stop()
                return False
            return True
        if step == "typed":
            if suggestions_shown(pid) or late:
                heard.clear()
                xdotool("key", "Return")
                state.update(step="returned", until=time.monotonic() + seconds)
            return True
        # After Return, the opened file's row; after Tab, anything but the file list and its rows,
        # whose own focus events may come late.
        if step == "returned":
            fits = [what for what in heard if os.path.basename(path) in what]
        else:
            fits = [what for what in heard if what not in state["before"]]
        if fits or late:
            said.append(fits[0] if fits else "nothing")
            if step == "tabbed":
                pyatspi.Registry.stop()
                return False
            state["before"] = set(heard) | {"list Open files"}
            heard.clear()
            xdotool("key", "Tab")
            state.update(step="tabbed", until=time.monotonic() + seconds)
        return True

    # As a screen reader does: every event heard, and what it came from asked about at once.
    def read(event):
        try:
            source = event.source
            source.getRoleName(), source.name, source.getState(), source.childCount
            if source.parent is not None:
                source.parent.name
        except Exception:
            pass
        hear(event)

    pyatspi.Registry.registerEventListener(read, "object", "window", "focus")
    xdotool("key", "ctrl+o")
    GLib.timeout_add(200, tick)
    pyatspi.Registry.start()
    return said


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "bus":
        sys.exit(0 if wait_for_bus(15) else BUS_MISSING)
    if len(sys.argv) == 3 and sys.argv[1] == "headers":
        for name in headers(int(sys.argv[2]), 40):
            print(name)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "unmatched":
        for name in unmatched(int(sys.argv[2]), sys.argv[3], 20):
            print(name)
        return
    if len(sys.argv) == 3 and sys.argv[1] == "focus":
        for heard in focus(int(sys.argv[2]), 40):
            print(heard)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "opened":
        for heard in opened(int(sys.argv[2]), sys.argv[3], 30):
            print(heard)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "children":
        print(children(int(sys.argv[2]), int(sys.argv[3]), 60))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
