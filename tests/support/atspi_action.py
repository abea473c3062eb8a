#!/usr/bin/python3
"""Performs an action on a control of a running program through AT-SPI, as a screen reader
would: the way the windowed tests drive the strip where a compositor lets no synthetic input
reach its clients (headless KWin 6.7 and XWayland), and the same way everywhere else.

Usage: atspi_action.py PID WINDOW CONTROL ACTION
  PID      the program's process
  WINDOW   the start of the top-level window's name ("ZELTAK - 0" for the strip)
  CONTROL  the start of the control's name; alternatives separated by "|"
  ACTION   the action's name ("Press", "Toggle")
Waits up to 10 s for the window and the control; exits 1 with a message when either or the
action is missing."""

import sys
import time

import pyatspi


def wait_for(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except Exception:  # an object can go away while it is looked at
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def main(pid, window_name, control_names, action_name):
    prefixes = control_names.split("|")

    def window():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.get_process_id() != pid:
                continue
            for j in range(app.childCount):
                child = app.getChildAtIndex(j)
                if child is not None and child.name.startswith(window_name):
                    return child
        return None

    def control():
        top = window()
        if top is None:
            return None
        return pyatspi.findDescendant(
            top, lambda a: a is not None and any(a.name.startswith(p) for p in prefixes))

    found = wait_for(control)
    if found is None:
        print(f"atspi_action: no control {control_names!r} in a window {window_name!r} of"
              f" process {pid}", file=sys.stderr)
        return 1
    action = found.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names:
        print(f"atspi_action: {found.name!r} offers {names}, no {action_name!r}", file=sys.stderr)
        return 1
    if not action.doAction(names.index(action_name)):
        print(f"atspi_action: {found.name!r} refused {action_name!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]))
