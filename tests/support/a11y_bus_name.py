#!/usr/bin/python3
"""Names an accessibility bus that is already running on the session bus, as at-spi-bus-launcher
does (org.a11y.Bus GetAddress, org.a11y.Status IsEnabled), without owning that bus: the test
keeps the accessibility bus when it takes the session bus away, which the launcher would end.
Usage: a11y_bus_name.py ADDRESS. Prints "named" once it owns the name (asking the bus before that
would start the launcher); ends with the session bus, or when killed."""

import sys

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.a11y.Bus"><method name="GetAddress"><arg type="s" direction="out"/></method></interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>"""


def main(address):
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(XML)

    def call(connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def get(connection, sender, path, interface, name):
        return GLib.Variant("b", True)

    def acquired(connection, name):
        for interface in node.interfaces:
            connection.register_object("/org/a11y/bus", interface, call, get, None)
        print("named", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, acquired,
                     None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main(sys.argv[1])
