#!/usr/bin/python3
"""What a screen reader reads of a running Vellumrix, through AT-SPI (python3-pyatspi).

  atspi-headers.py bus            waits for the accessibility bus of the session bus in
                                  DBUS_SESSION_BUS_ADDRESS; exit status 3 when none comes.
  atspi-headers.py headers PID    prints the name of each column's header of the "Records"
                                  table of the program with that process id, one a line.
"""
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


def find_table(node, depth=0):
    """The first table named "Records" under node; a table's own cells are not walked."""
    if node is None or depth > 40:
        return None
    try:
        role, name = node.getRoleName(), node.name
    except Exception:
        return None
    if role == "table":
        return node if name == "Records" else None
    for i in range(node.childCount):
        found = find_table(node.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
    return None


def headers(pid, seconds):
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
            grid = table.queryTable()
            if grid.nRows == 0:
                last = "the table has no rows yet"
                continue
            names = []
            for column in range(grid.nColumns):
                header = grid.getColumnHeader(column)
                names.append(header.name if header is not None else "<no header>")
            return names
        time.sleep(0.5)
    sys.exit(f"atspi-headers: {last}")


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "bus":
        sys.exit(0 if wait_for_bus(15) else BUS_MISSING)
    if len(sys.argv) == 3 and sys.argv[1] == "headers":
        for name in headers(int(sys.argv[2]), 40):
            print(name)
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
