#!/usr/bin/python3
"""The embedded server on the session bus serves its first caller only: another connection is
refused, a status dialog on another connection is refused, unsafe document names are refused,
and the server ends when its caller leaves the bus. While its editor is open the bus is still
served (changing calls refused); without a display the editor is refused at once."""
import os
import subprocess
import sys
import time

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
