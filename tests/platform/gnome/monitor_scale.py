#!/usr/bin/python3
"""Sets the scales of the shell's monitors through Mutter's DisplayConfig, as the Settings
panel does, and waits until the shell reports them:

    monitor_scale.py SCALE...      # one per monitor, in the shell's order: 1, 1.25, 1.5, 2 ...

The monitors keep their modes and are laid out left to right, the first one primary; each
takes its mode's supported scale nearest to the one asked (Mutter lists only scales that give
whole logical pixels). Prints "x y width height scales x11-scale" once they are in place: the
rectangle of the whole layout in the stage's coordinates, the scales taken (comma-separated),
and the scale the shell asks X11 clients to draw at, as GNOME's settings daemon reads it
(Xft.dpi is 96 times that). Exits with 1 when the shell does not offer a scale or does not
take it."""

import sys
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(method, args=None):
    return bus.call_sync('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
                         'org.gnome.Mutter.DisplayConfig', method, args, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def current_mode(monitor):
    return next(m for m in monitor[1] if m[6].get('is-current'))


def x11_ui_scale(props):
    # Mutter 47 and later say it on org.gnome.Mutter.X11, older ones in the monitors' state.
    try:
        reply = bus.call_sync('org.gnome.Mutter.X11', '/org/gnome/Mutter/X11',
                              'org.freedesktop.DBus.Properties', 'Get',
                              GLib.Variant('(ss)', ('org.gnome.Mutter.X11', 'UiScalingFactor')),
                              GLib.VariantType('(v)'), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]
    except GLib.Error:
        return props.get('legacy-ui-scaling-factor', 1)


def stage_extent(mode, scale, layout):
    # Layout mode 1 is "logical" (scale-monitor-framebuffer), 2 "physical".
    if layout == 1:
        return round(mode[1] / scale), round(mode[2] / scale)
    return mode[1], mode[2]


def main():
    wanted = [float(s) for s in sys.argv[1:]]
    serial, monitors, _logical, props = call('GetCurrentState')
    if len(monitors) != len(wanted):
        print(f'the shell has {len(monitors)} monitors, not {len(wanted)}', file=sys.stderr)
        sys.exit(1)
    layout = props.get('layout-mode', 1)
    config, scales, x = [], [], 0
    for monitor, want in zip(monitors, wanted):
        mode = current_mode(monitor)
        scale = min(mode[5], key=lambda s, w=want: abs(s - w))
        if abs(scale - want) > 0.05:
            print(f'the mode {mode[0]} offers the scales {mode[5]}, not {want}', file=sys.stderr)
            sys.exit(1)
        config.append((x, 0, scale, 0, not config, [(monitor[0][0], mode[0], {})]))
        scales.append(scale)
        x += stage_extent(mode, scale, layout)[0]
    call('ApplyMonitorsConfig',
         GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})', (serial, 1, config, {})))
    for _ in range(100):
        _serial, monitors, logical, props = call('GetCurrentState')
        taken = sorted((lm[0], lm[2]) for lm in logical)
        if [round(s, 6) for _x, s in taken] == [round(s, 6) for s in scales]:
            height = max(stage_extent(current_mode(m), s, layout)[1]
                         for m, s in zip(monitors, scales))
            print(0, 0, x, height, ','.join(f'{s:g}' for s in scales), x11_ui_scale(props))
            return
        time.sleep(0.05)
    print(f'the shell did not take the scales {scales}', file=sys.stderr)
    sys.exit(1)


main()
