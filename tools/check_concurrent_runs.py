#!/usr/bin/python3
"""Several headless runs of different projects at once, from one working folder.

Each project is an example with its own sweep. All runs start together with the folder as their
working directory and the projects named relative to it. Afterwards every project must own its
results: its ".dat" carries the stamp the project names and holds exactly its frequencies and
ports, its raw Touchstone file holds its frequencies, a reopening rebuilds the results without a
complaint, and no temporary file of any run is left behind.

Then three runs of one and the same project start together: each either computes and saves, or
is refused at once because another run holds the project (non-zero exit, said on stderr); at
least one computes, and the project owns its results afterwards.

usage: check_concurrent_runs.py <quelmar-run> <examples folder> <work folder>
"""
import os
import re
import shutil
import struct
import subprocess
import sys

EXAMPLES = ["microstrip_through", "open_stub_notch", "via_two_layers"]
STEPS = [2, 3]


def make_projects(examples, work):
    projects = []
    for example in EXAMPLES:
        with open(os.path.join(examples, example + ".kvx"), "rb") as f:
            text = f.read()
        for steps in STEPS:
            name = "%s_%d" % (example, steps)
            changed, count = re.subn(rb"\r\nNSTEP=\d+\r\n", b"\r\nNSTEP=%d\r\n" % steps, text)
            assert count == 1, example
            with open(os.path.join(work, name + ".kvx"), "wb") as f:
                f.write(changed)
            projects.append((name, steps))
    return projects


def check_project(work, name, steps, failures):
    kvx = open(os.path.join(work, name + ".kvx"), "rb").read()
    stamp = re.search(rb"\r\n//RESULTSSTAMP=(\d+)\r\n", kvx)
    dat = os.path.join(work, name + ".dat")
    if not stamp or not os.path.exists(dat):
        failures.append("%s: no results file named by the project" % name)
        return
    data = open(dat, "rb").read()
    unknowns, version, ports, file_stamp = struct.unpack("<4d", data[:32])
    if int(file_stamp) != int(stamp.group(1)):
        failures.append("%s: the results file belongs to another run" % name)
    if len(data) != 32 + 16 * int(unknowns) * int(ports) * steps:
        failures.append("%s: the results file does not hold %d frequencies" % (name, steps))
    raw = open(os.path.join(work, "Y%s.Y2p" % name), "rb").read().split(b"\r\n")
    if len([line for line in raw if line and not line.startswith((b"#", b"!"))]) != steps:
        failures.append("%s: the raw Touchstone file does not hold %d frequencies" % (name, steps))


def same_project(run, work, env, failures):
    name, steps = "microstrip_through_2", 2
    running = [subprocess.Popen([run, name + ".kvx", "/R"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE) for _ in range(3)]
    computed = 0
    for process in running:
        _, errors = process.communicate()
        text = errors.decode(errors="replace")
        if process.returncode == 0:
            computed += 1
        elif "is being computed by another run" not in text:
            failures.append("%s run beside others: exit %d\n%s" % (name, process.returncode, text))
    if computed == 0:
        failures.append("%s: no run of the project computed it" % name)
    check_project(work, name, steps, failures)


def main():
    run, examples, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    projects = make_projects(examples, work)
    # One BLAS thread per run, so that all of them really overlap on a shared machine.
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    running = [
        (name, steps, subprocess.Popen([run, name + ".kvx", "/R"], cwd=work, env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
        for name, steps in projects
    ]
    failures = []
    for name, steps, process in running:
        _, errors = process.communicate()
        if process.returncode != 0:
            failures.append("%s: exit %d\n%s" % (name, process.returncode, errors.decode(errors="replace")))
    for name, steps, _ in running:
        check_project(work, name, steps, failures)
    # Reopening rebuilds each project's results from its own files.
    for name, _, _ in running:
        reopened = subprocess.run([run, name + ".kvx"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        text = reopened.stderr.decode(errors="replace")
        if reopened.returncode != 0 or "not loaded" in text or "does not belong" in text or "missing" in text:
            failures.append("%s: reopening complained\n%s" % (name, text))
    same_project(run, work, env, failures)
    left = [entry for entry in os.listdir(work) if entry.startswith(".") or entry.startswith("TmpD")]
    if left:
        failures.append("temporary files left: %s" % ", ".join(sorted(left)))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
