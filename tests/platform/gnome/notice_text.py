#!/usr/bin/python3
"""Prints what a screen reader reads in the program's message box titled "ZELTAK": every
accessible name in it, one a line, or nothing while there is none.

Usage: notice_text.py PID"""

import sys

import pyatspi


def names(node, depth=0):
    if node is None or depth > 8:
        return
    yield node.name or ""
    for i in range(node.childCount):
        yield from names(node.getChildAtIndex(i), depth + 1)


def main(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name == "ZELTAK":
                print("\n".join(names(window)))


if __name__ == "__main__":
    main(int(sys.argv[1]))
