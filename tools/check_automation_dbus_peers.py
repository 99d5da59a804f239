#!/usr/bin/python3
"""The embedded server on the session bus serves its first caller only: another connection is
refused, a status dialog on another connection is refused, unsafe document names are refused,
and the server ends when its caller leaves the bus."""
import subprocess
import sys
import time

import dbus

program = sys.argv[1]
E_ACCESSDENIED = -2147024891
E_INVALIDARG = -2147024809


def start():
    server = subprocess.Popen([program, "-EMBEDDING"])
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


server, name = start()
owner = dbus.SessionBus(private=True)
other = dbus.SessionBus(private=True)
hr, version = orlix(owner, name).GetVerNumber()
assert (hr, version) == (0, 9), (hr, version)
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
print("the server answers its first caller only and ends with it")
