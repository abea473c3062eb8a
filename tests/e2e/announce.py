#!/usr/bin/python3
"""What a screen reader hears from the strip: walks the AT-SPI tree of the running program and
checks each control's role, name, description and whether it can be pressed, while the watch is
idle, running and stopped. The buttons are pressed through AT-SPI, as a screen reader user would;
so is the date label's mode switch, with its key binding. Roles are compared by their value: the
names pyatspi shows for them are a display matter."""

import subprocess
import sys
import time

import pyatspi

FAILURES = []


def wait_for(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == "ZELTAK":
            return child
    return None


def window(application, prefix):
    for i in range(application.childCount):
        child = application.getChildAtIndex(i)
        if child is not None and child.name.startswith(prefix):
            return child
    return None


def controls(strip):
    return [strip.getChildAtIndex(i) for i in range(strip.childCount)]


def announced(control):
    states = control.getState()
    # By the role itself: its display name changed ("push button" became "button" in
    # at-spi2-core 2.56), its number did not.
    return (control.getRole(), control.name,
            states.contains(pyatspi.STATE_SENSITIVE))


BUTTONS = ["履歴表示", "履歴クリア", "スタート", "ストップ"]


def expected(reset_name, start, stop, reset):
    button = pyatspi.ROLE_PUSH_BUTTON
    return [(button, "履歴表示", True), (button, "履歴クリア", True),
            (button, "スタート", start), (button, "ストップ", stop),
            (button, reset_name, reset), (button, "終了", True)]


def check_state(strip, label, want):
    def matches():
        return [announced(c) for c in controls(strip)[2:]] == want
    if not wait_for(matches, 5):
        FAILURES.append(f"{label}: buttons announce {[announced(c) for c in controls(strip)[2:]]},"
                        f" expected {want}")
    for c in controls(strip):
        enabled = "enabled" if c.getState().contains(pyatspi.STATE_SENSITIVE) else "disabled"
        print(f"  {label:8} {c.getRoleName():12} {c.name!r:24} {enabled:9} {c.description!r}")
        if not c.description:
            FAILURES.append(f"{label}: {c.getRoleName()} {c.name!r} has no description")


def press(strip, name):
    for c in controls(strip):
        if c.name == name:
            action = c.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "Press":
                    action.doAction(i)
                    return
    FAILURES.append(f"no pressable button named {name!r}")


def strip_framed():
    """Whether the strip has its title bar (move mode), as the window manager says."""
    ids = subprocess.run(["xdotool", "search", "--name", "^ZELTAK - 0"], capture_output=True,
                         text=True).stdout.split()
    if not ids:
        return None
    extents = subprocess.run(["xprop", "-id", ids[0], "_NET_FRAME_EXTENTS"], capture_output=True,
                             text=True).stdout
    if "=" not in extents:
        return None
    return any(int(v) > 0 for v in extents.split("=")[1].split(","))


def switch_mode(label):
    """The date label's mode switch, done through AT-SPI: to dock mode and back."""
    action = label.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in names:
        FAILURES.append(f"the date label offers the actions {names}, no Toggle")
        return
    i = names.index("Toggle")
    # Qt 6.4's bridge answers no GetLocalizedName: the description is what the user hears.
    print(f"  label    action {action.getName(i)!r} {action.getKeyBinding(i)!r}"
          f" {action.getDescription(i)!r}")
    if action.getKeyBinding(i) != "Ctrl+D":
        FAILURES.append(f"the mode switch's key binding is {action.getKeyBinding(i)!r}")
    if not action.getDescription(i):
        FAILURES.append("the mode switch has no description for the user")
    if not wait_for(lambda: strip_framed() is True, 5):
        FAILURES.append("the strip has no title bar before the switch")
        return
    action.doAction(i)
    if not wait_for(lambda: strip_framed() is False, 5):
        FAILURES.append("the label's Toggle did not dock the strip (it kept its title bar)")
        return
    action.doAction(i)
    if not wait_for(lambda: strip_framed() is True, 5):
        FAILURES.append("a second Toggle did not bring the title bar back")


def main():
    application = wait_for(app, 20)
    if not application:
        print("FAIL: the program does not show on the accessibility bus", file=sys.stderr)
        return 1
    strip = wait_for(lambda: window(application, "ZELTAK - 0"), 10)
    if not strip:
        print("FAIL: no strip window in the accessibility tree", file=sys.stderr)
        return 1

    if strip.getRole() != pyatspi.ROLE_FRAME:
        FAILURES.append(f"the strip is a {strip.getRoleName()} ({int(strip.getRole())}), not a frame")
    label, box = controls(strip)[:2]
    if (label.getRole(), box.getRole()) != (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT):
        FAILURES.append(f"first controls are {label.getRoleName()}, {box.getRoleName()}")
    if not label.name.startswith("日付と時刻 "):
        FAILURES.append(f"the date label announces {label.name!r}")
    if box.name != "経過時間":
        FAILURES.append(f"the time box announces {box.name!r}")

    check_state(strip, "idle", expected("ラップ", True, False, False))
    press(strip, "スタート")
    check_state(strip, "running", expected("ラップ", False, True, True))
    text = box.queryText()
    running_text = text.getText(0, text.characterCount)
    if not running_text.startswith("00:00:"):
        FAILURES.append(f"the time box reads {running_text!r}")
    press(strip, "ストップ")
    check_state(strip, "stopped", expected("リセット", True, False, True))
    press(strip, "リセット")
    check_state(strip, "reset", expected("リセット", True, False, False))

    switch_mode(label)

    press(strip, "履歴表示")
    log = wait_for(lambda: window(application, "ZELTAK - LogView"), 10)
    if not log:
        FAILURES.append("the log window did not appear in the accessibility tree")
    else:
        def log_box():
            for acc in pyatspi.findAllDescendants(log, lambda a: a.getRole() == pyatspi.ROLE_TEXT):
                return acc
            return None
        found = wait_for(log_box, 5)
        if not found or found.name != "履歴" or not found.description:
            FAILURES.append(f"the log box announces {found.name if found else None!r}")
        else:
            print(f"  log      {found.getRoleName():12} {found.name!r:28} {found.description!r}")

    for failure in FAILURES:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
