#!/usr/bin/python3
"""Headless runs of projects that would exhaust the machine, block, fill the disk or stretch names.

- Mesh cells of 1e-12 m, an asymptotic mode count of 2147483647 and a sweep of 2e9 frequencies
  are refused before anything is allocated: non-zero exit within seconds, the reason on stderr,
  the project unchanged.
- A stop frequency of 1e300 GHz is beyond the highest any run computes: refused the same way.
- A sweep that a numerical fault stops after its first frequency (a substrate conductivity of
  1e300 S/m from 2 GHz on): non-zero exit, the frequencies not computed named, and the project
  saved with its first frequency only.
- A FIFO named as the project is refused at once instead of blocking the run.
- A disk that fills while the results are written (a small tmpfs in a private mount namespace,
  skipped where that cannot be made): non-zero exit, the failure on stderr, the project unchanged
  and no results file or temporary file left behind.
- A project name of 238 characters computes and saves every result file, the standards included.
- A project that says "no matrix" gets no results file.
- Hidden temporaries that a killed run of the project left beside it are removed by the next run;
  those of another project in the folder stay.

usage: check_hostile_runs.py <quelmar-run> <examples folder> <work folder>
"""
import os
import shutil
import stat
import subprocess
import sys

EXAMPLE = "microstrip_through"


def run(program, args, cwd, seconds=60):
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    try:
        done = subprocess.run([program] + args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=seconds)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    return done.returncode, done.stderr.decode(errors="replace")


def refused_inputs(program, source, work, failures):
    cases = [
        ("cell", b"\r\n 4.00000000000000E-0004\r\n 4.00000000000000E-0004\r\n",
         b"\r\n 1.00000000000000E-0012\r\n 1.00000000000000E-0012\r\n", "The mesh options ask for about"),
        ("modes", b"\r\nNSTEP=6\r\n", b"\r\nNSTEP=6\r\n/NMAXAPP=2147483647\r\n", "The mode count NMAXAPP=2147483647"),
        ("sweep", b"\r\nNSTEP=6\r\n", b"\r\nNSTEP=2000000000\r\n", "A sweep of 2000000000 frequencies"),
        ("frequency", b"\r\nFMAX= 6.00000000000000E+0000\r\n", b"\r\nFMAX= 1.00000000000000E+0300\r\n",
         "the stop frequency must not be above 100000 GHz"),
        ("fault", b"\r\nsigma2= 0.00000000000000E+0000\r\n", b"\r\nsigma2= 1e300*floor(f/2e9)\r\n",
         "the sweep ended in an error at 2 GHz"),
    ]
    for name, old, new, reason in cases:
        assert source.count(old) >= 1, name
        text = source.replace(old, new, 1)
        project = os.path.join(work, "bomb_%s.kvx" % name)
        with open(project, "wb") as f:
            f.write(text)
        status, errors = run(program, [project, "/R"], work)
        if status in (None, 0) or reason not in errors:
            failures.append("%s: status %s\n%s" % (name, status, errors))
        saved = open(project, "rb").read()
        if name == "fault":
            # What was computed before the fault is kept: the first frequency, and no other.
            if saved.count(b"\r\n/F=") != 1 or b"\r\n/F= 1.00000000000000E+0000\r\n" not in saved:
                failures.append("%s: the project was not saved with its first frequency" % name)
        elif saved != text:
            failures.append("%s: the project was saved over" % name)


def fifo_project(program, work, failures):
    pipe = os.path.join(work, "pipe.kvx")
    os.mkfifo(pipe)
    status, errors = run(program, [pipe, "/R"], work, seconds=20)
    if status in (None, 0) or "not a regular file" not in errors:
        failures.append("fifo: status %s\n%s" % (status, errors))


def full_disk(program, source, work, failures):
    disk = os.path.join(work, "disk")
    os.makedirs(disk)
    # Room for the project and the Touchstone files, not for the results file.
    script = ('mount -t tmpfs -o size=16k tmpfs "$1" || exit 77; cp "$2" "$1/p.kvx"; '
              'cd "$1"; OPENBLAS_NUM_THREADS=1 "$3" p.kvx /R; status=$?; ls -a "$1"; cat p.kvx > "$4"; exit $status')
    project = os.path.join(work, "full_source.kvx")
    with open(project, "wb") as f:
        f.write(source)
    after = os.path.join(work, "full_after.kvx")
    try:
        done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", disk,
                               project, program, after], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("full disk: skipped (%s)" % e)
        return
    if done.returncode == 77 or b"unshare failed" in done.stderr:
        print("full disk: skipped (no private tmpfs here)")
        return
    listing = done.stdout.decode(errors="replace").split()
    errors = done.stderr.decode(errors="replace")
    if done.returncode == 0 or "could not be written" not in errors:
        failures.append("full disk: status %d\n%s" % (done.returncode, errors))
    if open(after, "rb").read() != source:
        failures.append("full disk: the project was saved over")
    left = [n for n in listing if n not in (".", "..", "p.kvx") and not n.endswith(("2p", ".gos"))]
    if left:
        failures.append("full disk: files left behind: %s" % ", ".join(left))


def long_name(program, source, work, failures):
    name = "n" * 238
    folder = os.path.join(work, "long")
    os.makedirs(folder)
    with open(os.path.join(folder, name + ".kvx"), "wb") as f:
        f.write(source)
    status, errors = run(program, [name + ".kvx", "/R"], folder)
    present = set(os.listdir(folder))
    wanted = ["Y%s.Y2p" % name, "DeembY%s.y2p" % name, "DLY%s.y2p" % name, "DRY%s.y2p" % name, name + ".dat"]
    missing = [w for w in wanted if w not in present]
    if status != 0 or missing:
        failures.append("long name: status %s, missing %s\n%s" % (status, missing, errors))


def no_matrix(program, source, work, failures):
    folder = os.path.join(work, "nomatrix")
    os.makedirs(folder)
    text = source.replace(b"\r\nsave matrix\r\n", b"\r\nno matrix\r\n", 1)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(text)
    status, errors = run(program, ["p.kvx", "/R"], folder)
    present = sorted(os.listdir(folder))
    if status != 0 or "p.dat" in present or any(n.startswith(".") for n in present):
        failures.append("no matrix: status %s, files %s\n%s" % (status, present, errors))


def leftovers(program, source, work, failures):
    folder = os.path.join(work, "leftovers")
    os.makedirs(folder)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(source)
    left = [".p.tmp.~run-quelmar-ab12cd34", ".Yp.Y2p.~-quelmar-ab12cd34", ".p.kvx.~-quelmar-ab12cd34",
            "..DeembYp.y2p.~-quelmar-ab12cd34.~-quelmar-ef56gh78", ".TmpDLYp.Y2p.~run-quelmar-ab12cd34"]
    # Another project's, and the user's own hidden files shaped like temporaries but without the mark.
    kept = [".q.tmp.~run-quelmar-ab12cd34", ".p.des.~backup01", ".p.gos.~12345678", ".p.kvx.~old2024v001",
            ".Yp.Y2p.~ab12cd34"]
    for name in left + kept:
        open(os.path.join(folder, name), "wb").close()
    status, errors = run(program, ["p.kvx", "/R"], folder)
    hidden = sorted(n for n in os.listdir(folder) if n.startswith("."))
    if status != 0 or hidden != sorted(kept):
        failures.append("leftovers: status %s, hidden files %s\n%s" % (status, hidden, errors))


def main():
    program, examples, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(examples, EXAMPLE + ".kvx"), "rb") as f:
        source = f.read()
    failures = []
    refused_inputs(program, source, work, failures)
    fifo_project(program, work, failures)
    full_disk(program, source, work, failures)
    long_name(program, source, work, failures)
    no_matrix(program, source, work, failures)
    leftovers(program, source, work, failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
