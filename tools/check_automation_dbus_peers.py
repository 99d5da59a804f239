#!/usr/bin/python3
"""The embedded server on the session bus serves its first caller only: another connection is
refused, a status dialog on another connection is refused, unsafe document names are refused,
and the server ends when its caller leaves the bus. While its editor is open the bus is still
served (changing calls refused); without a display the editor is refused at once."""
import os
import subprocess
import sys
import time
from xml.etree import ElementTree

import dbus
import dbus.lowlevel

program = sys.argv[1]
E_ACCESSDENIED = -2147024891
E_INVALIDARG = -2147024809
E_FAIL = -2147467259
RPC_E_CALL_REJECTED = -2147418111


def start(env=None):
    server = subprocess.Popen([program, "-EMBEDDING"], env=env)
    name = "org.quelmar.Orlix.p%d" % server.pid
    probe = dbus.SessionBus(private=True)
    for _ in range(600):
        if probe.name_has_owner(name):
            break
        assert server.poll() is None, "the server ended early"
        time.sleep(0.05)
    else:
        raise AssertionError(name + " never appeared")
    probe.close()
    return server, name


def orlix(bus, name):
    return dbus.Interface(bus.get_object(name, "/Orlix"), "org.quelmar.Orlix")


def methods(bus, name, path, interface):
    """The methods of `interface` as the object's own introspection data lists them, each with
    the signatures of its in and out arguments."""
    xml = bus.get_object(name, path).Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")
    for node in ElementTree.fromstring(str(xml)).iter("interface"):
        if node.get("name") == interface:
            return {m.get("name"): ("".join(a.get("type") for a in m.iter("arg") if a.get("direction", "in") == "in"),
                                    "".join(a.get("type") for a in m.iter("arg") if a.get("direction") == "out"))
                    for m in node.iter("method")}
    raise AssertionError(interface + " is not described at " + path)


def check_interfaces(owner, other, name):
    """The interfaces describe themselves; the property page is an object of its own that
    only the owner may use."""
    server = methods(owner, name, "/Orlix", "org.quelmar.Orlix")
    for method, signature in {"GetVerNumber": ("", "ii"), "ProvaMyEMSimulator": ("", "i"),
                              "GetInfoCLSID": ("", "ias"), "Open": ("", "ii"),
                              "SetFrequencies": ("iad", "i"), "GetFrequencies": ("", "iiad"),
                              "Simulate": ("so", "i"), "GetYMatrix": ("ii", "iad"),
                              "Save": ("b", "iay"), "Load": ("ay", "i"), "Release": ("", "i"),
                              "AddPlanarShape": ("iiaiiaiai", "ii"), "StructureDefinitionEnd": ("", "i")}.items():
        assert server.get(method) == signature, (method, server.get(method))
    assert len(server) == 45, sorted(server)
    hr, pages = orlix(owner, name).GetInfoCLSID()
    assert hr == 0 and len(pages) == 1, (hr, pages)
    path = "/PropertyPages/" + pages[0].strip("{}").replace("-", "_")
    assert methods(owner, name, path, "org.quelmar.IPropertyPage") == {
        "GetTexts": ("", "issss"), "UpdateObject": ("", "i"), "UpdatePropertyPage": ("", "i")}
    page = dbus.Interface(owner.get_object(name, path), "org.quelmar.IPropertyPage")
    hr, product, version, url, email = page.GetTexts()
    assert (hr, version) == (0, "Version 12.1.0") and product and url.startswith("https://") and "@" in email
    assert page.UpdateObject() == 0 and page.GetTexts()[2] == "updating"
    assert page.UpdatePropertyPage() == 0 and page.GetTexts()[2] == "test"
    stranger = dbus.Interface(other.get_object(name, path), "org.quelmar.IPropertyPage")
    assert stranger.GetTexts()[0] == E_ACCESSDENIED
    assert stranger.UpdateObject() == E_ACCESSDENIED


def check_factory():
    """A host that knows only the factory's name: the bus starts the installed program for it, the
    first caller binds that server, and the next host asking for the name gets a server of its
    own."""
    hosts, servers = [], []
    for _ in range(2):
        host = dbus.SessionBus(private=True)
        proxy = host.get_object("org.quelmar.Orlix", "/Orlix")  # started, then its unique name
        assert dbus.Interface(proxy, "org.quelmar.Orlix").GetVerNumber(timeout=60) == (0, 9)
        hosts.append(host)
        servers.append(proxy.bus_name)
    assert servers[0] != servers[1], servers
    assert all(s.startswith(":") for s in servers), servers
    daemon = dbus.Interface(hosts[0].get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                            "org.freedesktop.DBus")
    pids = [int(daemon.GetConnectionUnixProcessID(s)) for s in servers]
    assert dbus.Interface(hosts[0].get_object(servers[1], "/Orlix"), "org.quelmar.Orlix").GetVerNumber()[0] \
        == E_ACCESSDENIED
    for host, server in zip(hosts, servers):
        assert dbus.Interface(host.get_object(server, "/Orlix"), "org.quelmar.Orlix").Release() == 0
    for pid in pids:
        for _ in range(600):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        else:
            raise AssertionError("server %d did not end" % pid)
    print("each host asking for the factory's name gets a server of its own")


if len(sys.argv) > 2 and sys.argv[2] == "--factory":
    check_factory()
    sys.exit(0)

server, name = start()
owner = dbus.SessionBus(private=True)
other = dbus.SessionBus(private=True)
hr, version = orlix(owner, name).GetVerNumber()
assert (hr, version) == (0, 9), (hr, version)
check_interfaces(owner, other, name)
assert orlix(other, name).GetVerNumber()[0] == E_ACCESSDENIED
assert orlix(other, name).SetDocName("x") == E_ACCESSDENIED
assert orlix(owner, name).Simulate(other.get_unique_name(), "/StatusDialog") == E_ACCESSDENIED
for bad in ["../x", "/tmp/x", "a/b", ""]:
    assert orlix(owner, name).SetDocName(bad) == E_INVALIDARG, bad
assert orlix(owner, name).SetDocName("ok name") == 0
owner.close()  # the host leaves the bus: the server ends by itself
assert server.wait(timeout=60) == 0

server, name = start()
owner = dbus.SessionBus(private=True)
assert orlix(owner, name).Release() == 0
assert server.wait(timeout=60) == 0

# The editor open (a display): Open waits for the user, and the host's calls are answered
# meanwhile, those that would change the structure refused.
server, name = start()
owner = dbus.SessionBus(private=True)
assert orlix(owner, name).GetVerNumber()[0] == 0
owner.send_message(dbus.lowlevel.MethodCallMessage(name, "/Orlix", "org.quelmar.Orlix", "Open"))
for _ in range(400):
    if orlix(owner, name).SetDocName("waiting") == RPC_E_CALL_REJECTED:
        break
    time.sleep(0.05)
else:
    raise AssertionError("Open never started")
assert orlix(owner, name).GetVerNumber() == (0, 9)
assert orlix(owner, name).SetFrequencies(1, [1e9]) == RPC_E_CALL_REJECTED
assert orlix(owner, name).Release() == 0
assert server.wait(timeout=60) == 0

# No display: the editor cannot be shown, and Open says so at once.
headless = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
server, name = start(headless)
owner = dbus.SessionBus(private=True)
hr, changed = orlix(owner, name).Open(timeout=30)
assert hr == E_FAIL, hr
assert orlix(owner, name).SetDocName("after") == 0
assert orlix(owner, name).Release() == 0
assert server.wait(timeout=60) == 0
print("the server answers its first caller only and ends with it")
