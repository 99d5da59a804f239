#!/usr/bin/python3
"""The program installed under a prefix chosen at install time is what the session bus starts for
the automation factory's name: the activation file names the program under that prefix (and under
DESTDIR stages it without entering the path), and a bus that knows only the installed activation
files starts the installed program for a host.

usage: check_automation_install_prefix.py <cmake> <build folder> <dbus-run-session> <work folder>
"""
import os
import shutil
import subprocess
import sys

SERVICE = "share/dbus-1/services/org.quelmar.Orlix.service"


def exec_line(path):
    with open(path) as f:
        lines = [line.strip() for line in f if line.startswith("Exec=")]
    assert len(lines) == 1, lines
    return lines[0]


def activate(prefix):
    """On the private bus: a host asks for the factory's name and gets the installed program."""
    import dbus
    host = dbus.SessionBus()
    proxy = host.get_object("org.quelmar.Orlix", "/Orlix")
    orlix = dbus.Interface(proxy, "org.quelmar.Orlix")
    assert orlix.GetVerNumber(timeout=120) == (0, 9)
    daemon = dbus.Interface(host.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                            "org.freedesktop.DBus")
    pid = int(daemon.GetConnectionUnixProcessID(proxy.bus_name))
    started = os.path.realpath("/proc/%d/exe" % pid)
    assert started.startswith(os.path.realpath(prefix) + "/"), started
    assert orlix.Release() == 0


if sys.argv[1] == "--activate":
    activate(sys.argv[2])
    sys.exit(0)

cmake, build, run_session, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
prefix = os.path.join(work, "prefix")
subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
program = os.path.join(prefix, "bin", "quelmar")
assert os.access(program, os.X_OK), program
assert exec_line(os.path.join(prefix, SERVICE)) == "Exec=%s -EMBEDDING" % program

# A staged install: the file lands under DESTDIR and names the final place.
stage = os.path.join(work, "stage")
subprocess.run([cmake, "--install", build, "--prefix", "/opt/orlix"], check=True, stdout=subprocess.DEVNULL,
               env=dict(os.environ, DESTDIR=stage))
assert exec_line(os.path.join(stage, "opt/orlix", SERVICE)) == "Exec=/opt/orlix/bin/quelmar -EMBEDDING"

config = os.path.join(work, "session.conf")
with open(config, "w") as f:
    f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%s</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%s</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""" % (work, os.path.dirname(os.path.join(prefix, SERVICE))))
subprocess.run([run_session, "--config-file=" + config, "--", sys.executable, os.path.abspath(__file__),
                "--activate", prefix], check=True, timeout=300)
print("the bus starts the program installed under", prefix)
shutil.rmtree(work)  # two installed copies of the program
