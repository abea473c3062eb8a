#!/usr/bin/python3
"""Sets the scale of the shell's only monitor through Mutter's DisplayConfig, as the Settings
panel does, and waits until the shell reports it:

    monitor_scale.py SCALE      # 1, 1.25, 1.5, 2 ...

The monitor keeps its mode; the scale taken is the mode's supported one nearest to SCALE
(Mutter lists only scales that give whole logical pixels). Prints the logical monitor's
"x y width height scale" in the stage's coordinates once it is in place, and the scale the
shell asks X11 clients to draw at, as GNOME's settings daemon reads it (Xft.dpi is 96 times
that); exits with 1 when the shell does not offer the scale or does not take it."""

import sys
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(method, args=None, reply=None):
    return bus.call_sync('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
                         'org.gnome.Mutter.DisplayConfig', method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def state():
    serial, monitors, logical, props = call('GetCurrentState')
    return serial, monitors, logical, props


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


def logical_size(monitors, logical):
    (x, y, scale, _transform, _primary, _specs, _props) = logical[0]
    mode = next(m for m in monitors[0][1] if m[6].get('is-current'))
    width, height = mode[1], mode[2]
    props = state()[3]
    layout = props.get('layout-mode', 1)
    # Layout mode 1 is "logical" (scale-monitor-framebuffer), 2 "physical".
    if layout == 1:
        width, height = round(width / scale), round(height / scale)
    return x, y, width, height, scale, x11_ui_scale(props)


def main():
    wanted = float(sys.argv[1])
    serial, monitors, logical, _props = state()
    if abs(logical[0][2] - wanted) < 0.05:
        print(*logical_size(monitors, logical))
        return
    (connector, _vendor, _product, _serial), modes = monitors[0][0], monitors[0][1]
    mode = next(m for m in modes if m[6].get('is-current'))
    scale = min(mode[5], key=lambda s: abs(s - wanted))
    if abs(scale - wanted) > 0.05:
        print(f'the mode {mode[0]} offers the scales {mode[5]}, not {wanted}', file=sys.stderr)
        sys.exit(1)
    x, y, _scale, transform, _primary, _specs, _lprops = logical[0]
    config = [(x, y, scale, transform, True, [(connector, mode[0], {})])]
    call('ApplyMonitorsConfig',
         GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})', (serial, 1, config, {})))
    for _ in range(100):
        _serial, monitors, logical, _props = state()
        if abs(logical[0][2] - scale) < 1e-6:
            print(*logical_size(monitors, logical))
            return
        time.sleep(0.05)
    print(f'the shell did not take the scale {scale}', file=sys.stderr)
    sys.exit(1)


main()
