#!/usr/bin/python3
# The desktop's file chooser portal (org.freedesktop.portal.FileChooser) on the test's private
# session bus. Each OpenFile or SaveFile call is written as a line of JSON to RECORD, then
# answered, as the portal does, by a Response signal on the call's request object: the URI read
# from ANSWER at that moment, or "cancelled" when ANSWER is empty.
# Usage: portal_filechooser.py RECORD ANSWER
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

RECORD, ANSWER = sys.argv[1], sys.argv[2]
PORTAL = "org.freedesktop.portal.FileChooser"


def plain(value):
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    return str(value)


def write(entry):
    with open(RECORD, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        self.remove_from_connection()


class FileChooser(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.count = 0

    def choose(self, method, parent, title, options, sender):
        self.count += 1
        token = str(options.get("handle_token", "pravento%d" % self.count))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        write({"method": method, "parent": str(parent), "title": str(title), "options": plain(options)})
        with open(ANSWER, encoding="utf-8") as f:
            uri = f.read().strip()

        def respond():
            if uri:
                request.Response(dbus.UInt32(0), dbus.Dictionary({"uris": dbus.Array([uri], signature="s")},
                                                                 signature="sv"))
            else:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            return False

        # After the reply: the caller listens on the request's path once it knows it.
        GLib.timeout_add(200, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method(PORTAL, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self.choose("OpenFile", parent, title, options, sender)

    @dbus.service.method(PORTAL, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self.choose("SaveFile", parent, title, options, sender)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        write({"method": "Get", "name": str(name)})
        if interface == PORTAL and name == "version":
            return dbus.UInt32(3)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        write({"method": "GetAll"})
        return dbus.Dictionary({"version": dbus.UInt32(3)} if interface == PORTAL else {}, signature="sv")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
chooser = FileChooser(session)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", session)
print("ready", flush=True)
GLib.MainLoop().run()
