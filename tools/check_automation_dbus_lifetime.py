#!/usr/bin/python3
"""The embedded server's life on the session bus ends with its host's, and leaves nothing behind.

- A host that dies while its Simulate runs: the run stops and the server ends, its working folder
  removed.
- SIGTERM ends a server normally: its working folder goes with it.
- A server ends with the process that started it (a shell killed with SIGTERM, which it does not
  pass on).
- A folder that a killed server left is removed when the next server starts; a folder of a server
  still running stays.

usage: check_automation_dbus_lifetime.py <quelmar> <quelmar-automation-client> <work folder>
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

import dbus

program, client, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work, mode=0o700)
env = dict(os.environ, XDG_RUNTIME_DIR=work)
bus = dbus.SessionBus(private=True)


def folders():
    return sorted(glob.glob(os.path.join(work, "quelmar-automation-*")))


def wait_for(condition, what, seconds=120):
    for _ in range(seconds * 20):
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(what)


def servers():
    return [str(n) for n in bus.list_names() if str(n).startswith("org.quelmar.Orlix.p")]


# A server that a SIGKILL ended leaves its folder; one still running keeps its own.
ended = subprocess.Popen(["true"])
ended.wait()
stale = os.path.join(work, "quelmar-automation-%d-Ab12Cd" % ended.pid)
alive = os.path.join(work, "quelmar-automation-%d-Ab12Cd" % os.getpid())
for folder in (stale, alive):
    os.makedirs(os.path.join(folder, "sub"))

# SIGTERM: the server ends by itself, its folder removed, the stale one swept at its start.
server = subprocess.Popen([program, "-EMBEDDING"], env=env)
name = "org.quelmar.Orlix.p%d" % server.pid
wait_for(lambda: bus.name_has_owner(name), name + " never appeared")
orlix = dbus.Interface(bus.get_object(name, "/Orlix"), "org.quelmar.Orlix")
assert orlix.SetDocName("kept") == 0
own = [f for f in folders() if "-%d-" % server.pid in f]
assert len(own) == 1, folders()
assert not os.path.exists(stale), "the folder of a dead server is still there"
assert os.path.isdir(alive), "the folder of a running process was removed"
server.send_signal(signal.SIGTERM)
assert server.wait(timeout=60) == 0
assert not os.path.exists(own[0]), "SIGTERM left the working folder"

# The host dies in the middle of a long run: the server stops the run and ends.
many = ",".join("%g" % (1e9 + k * 1e6) for k in range(3000))
host = subprocess.Popen([client, "--program", program, "--frequencies", many], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
for line in host.stderr:
    if "Filling Green Matrix" in line:
        break
else:
    raise AssertionError("the run never started")
running = servers()
assert len(running) == 1, running
pid = int(running[0].rsplit(".p", 1)[1])
own = [f for f in folders() if "-%d-" % pid in f]
assert len(own) == 1, folders()
host.kill()
host.wait()
# The server, a child of the host, may be reaped by nobody: its leaving the bus tells its end.
wait_for(lambda: not bus.name_has_owner(running[0]), "the server outlived its host")
wait_for(lambda: not os.path.exists(own[0]), "the server left its working folder")
assert folders() == [alive], folders()

# A shell started the server and is ended by SIGTERM, which it does not pass on: the server ends
# with the process that started it, normally, its folder removed.
shell = subprocess.Popen(["/bin/sh", "-c", '"$0" -EMBEDDING; exit $?', program], env=env)
wait_for(lambda: len(servers()) == 1, "the shell's server never appeared")
started = servers()[0]
shell.send_signal(signal.SIGTERM)
shell.wait()
wait_for(lambda: not bus.name_has_owner(started), "the server outlived the shell that started it")
wait_for(lambda: folders() == [alive], "the server left its working folder")
print("servers end with their host, with the process that started them or on SIGTERM, and leave no "
      "folder behind")
