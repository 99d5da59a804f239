#!/usr/bin/python3
"""Headless runs that fail part of what they were asked for: each must end with a non-zero status,
say what was not exported, and leave beside the project no file of numbers that were not computed
and no file of an earlier computation.

- A port on no mesh cell (a via 5 m tall in a box 8 m deep; mesh cells of 1 um), or a strip 1 m
  long in a box 10 mm wide: no frequency can be computed, and the run is refused before any fill.
  No results file of zeros is written and the project is not saved.
- A sweep an error ends (a layer value undefined from 4.5 GHz on, a conductivity that overflows the
  fill at 4 GHz only): the frequencies computed before it are saved with the project, every result
  file ends with a comment line naming those asked and not computed, the log names them, and
  opening the saved project names them again. A sweep of the user's own list cut short the same
  way keeps the list as asked, and the next run, the layer value mended, computes all of it.
- Two projects of one name, one after the other in one folder: the second's de-embedded results
  are refused (a stub with gain makes them active). Its raw results are saved with it, and the
  first one's de-embedded file goes.
- A through line whose left and right reference planes meet in the middle of the box: nothing is
  left to de-embed to. No standard is computed and nothing de-embedded is exported; the raw
  results are saved with the project.
- A substrate permeability of 0, for which the stack's fields are undefined: refused before the
  run, nothing written. The same value reached by an expression at 4 GHz only: that frequency
  fails by name, the other five are saved with the project, raw and de-embedded.
- A left reference plane 5e-10 m from its wall is the wall, as one at 0 is: the same results,
  exit 0. One that is not a number is refused before the run.

usage: check_failed_runs.py <quelmar-run> <examples folder> <work folder>
"""
import os
import shutil
import subprocess
import sys


def run(program, project, cwd, compute=True):
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    try:
        done = subprocess.run([program, project] + (["/R"] if compute else []), cwd=cwd, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    return done.returncode, done.stderr.decode(errors="replace")


def edited(source, changes):
    """The project text with lines replaced: {line index: new line}."""
    lines = source.split(b"\r\n")
    for index, line in changes.items():
        lines[index] = line
    return b"\r\n".join(lines)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def nothing_computed(program, examples, work, failures):
    off_the_mesh = "lies on no mesh cell"
    cases = [
        # Line 3: the box's z side; line 59: the via pad's extent along z.
        ("via 5 m", "via_two_layers", {3: b" 8.00000000000000E+0000", 59: b" 5.00000000000000E+0000"},
         off_the_mesh),
        # Lines 17 and 18: the line's cell sizes.
        ("1 um cells", "microstrip_through",
         {17: b" 1.00000000000000E-0006", 18: b" 1.00000000000000E-0006"}, off_the_mesh),
        # Line 11: the line's length along x, 1 m in a box 10 mm wide.
        ("strip 1 m", "microstrip_through", {11: b" 1.00000000000000E+0000"}, "shape 1 reaches beyond the box"),
    ]
    for name, example, changes, why in cases:
        folder = os.path.join(work, name.replace(" ", "_"))
        os.makedirs(folder)
        text = edited(read(os.path.join(examples, example + ".kvx")), changes)
        with open(os.path.join(folder, "p.kvx"), "wb") as f:
            f.write(text)
        status, errors = run(program, "p.kvx", folder)
        present = sorted(os.listdir(folder))
        if status in (None, 0) or why not in errors:
            failures.append("%s: status %s\n%s" % (name, status, errors))
        if why == off_the_mesh and "could not be computed" not in errors:
            failures.append("%s: the refusal does not say what it costs\n%s" % (name, errors))
        # Known once the mesh is made: no frequency is filled to find it out.
        if "Error while computing network parameters" in errors:
            failures.append("%s: frequencies were filled before the refusal\n%s" % (name, errors))
        if present != ["p.kvx"]:
            failures.append("%s: files written for results that were not computed: %s" % (name, present))
        if read(os.path.join(folder, "p.kvx")) != text:
            failures.append("%s: the project was saved" % name)


def refused_after_good(program, examples, work, failures):
    folder = os.path.join(work, "two_projects")
    os.makedirs(folder)
    project = os.path.join(folder, "p.kvx")
    good = read(os.path.join(examples, "open_stub_notch.kvx"))
    with open(project, "wb") as f:
        f.write(good)
    status, errors = run(program, "p.kvx", folder)
    if status != 0 or not os.path.exists(os.path.join(folder, "DeembYp.y2p")):
        failures.append("good project: status %s, files %s\n%s" % (status, sorted(os.listdir(folder)), errors))
        return
    first_raw = read(os.path.join(folder, "Yp.Y2p"))
    # Line 70: the stub's sheet resistivity, negative: the stub hands out power.
    with open(project, "wb") as f:
        f.write(edited(good, {70: b" -1.00000000000000E-0005"}))
    status, errors = run(program, "p.kvx", folder)
    present = sorted(os.listdir(folder))
    removed = "The result file DeembYp.y2p of an earlier computation has been removed"
    if status in (None, 0) or removed not in errors or "have not been exported in DeembYp.y2p" not in errors:
        failures.append("refused project: status %s\n%s" % (status, errors))
    if present != ["DLYp.y2p", "DRYp.y2p", "Yp.Y2p", "p.dat", "p.kvx"]:
        failures.append("refused project: files %s" % present)
    elif read(os.path.join(folder, "Yp.Y2p")) == first_raw:
        failures.append("refused project: its raw results were not saved")


def planes_meet(program, examples, work, failures):
    folder = os.path.join(work, "planes_meet")
    os.makedirs(folder)
    # Lines 120 and 121: the left and right reference planes, 5 mm each in a box 10 mm wide.
    text = edited(read(os.path.join(examples, "microstrip_through.kvx")),
                  {119: b"/DEMBL= 5.00000000000000E-0003", 120: b"/DEMBR= 5.00000000000000E-0003"})
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(text)
    status, errors = run(program, "p.kvx", folder)
    present = sorted(os.listdir(folder))
    meet = "the reference planes of the left and right sides meet"
    if status in (None, 0) or "Error: " + meet not in errors or \
            "have not been exported in DeembYp.y2p: " + meet not in errors:
        failures.append("planes meet: status %s\n%s" % (status, errors))
    if present != ["Yp.Y2p", "p.dat", "p.kvx"]:
        failures.append("planes meet: files %s" % present)


def frequencies(path):
    """The frequencies of a Touchstone file's data lines."""
    with open(path) as f:
        return [float(line.split()[0]) for line in f if line.strip() and line[0] not in "!#"]


def undefined_layer_values(program, examples, work, failures):
    source = read(os.path.join(examples, "microstrip_through.kvx"))
    # Line 92: the substrate's permeability.
    folder = os.path.join(work, "mu_zero")
    os.makedirs(folder)
    text = edited(source, {91: b"mu2= 0.00000000000000E+0000"})
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(text)
    status, errors = run(program, "p.kvx", folder)
    if status in (None, 0) or \
            "Unable to start computation: the relative permeability of layer 2 is 0" not in errors:
        failures.append("mu 0: status %s\n%s" % (status, errors))
    if sorted(os.listdir(folder)) != ["p.kvx"] or read(os.path.join(folder, "p.kvx")) != text:
        failures.append("mu 0: files %s, or the project was saved" % sorted(os.listdir(folder)))

    folder = os.path.join(work, "mu_zero_at_4_GHz")
    os.makedirs(folder)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(edited(source, {91: b"mu2= 1-floor(f/4e9)*floor(4e9/f)"}))
    status, errors = run(program, "p.kvx", folder)
    if status in (None, 0) or "the relative permeability of layer 2 is 0 at 4 GHz" not in errors or \
            "the network parameters at 4 GHz could not be computed" not in errors:
        failures.append("mu 0 at 4 GHz: status %s\n%s" % (status, errors))
    for name in ("Yp.Y2p", "DeembYp.y2p"):
        path = os.path.join(folder, name)
        got = frequencies(path) if os.path.exists(path) else None
        if got != [1, 2, 3, 5, 6]:
            failures.append("mu 0 at 4 GHz: %s holds %s" % (name, got))


def plane_near_wall(program, examples, work, failures):
    source = read(os.path.join(examples, "microstrip_through.kvx"))
    # Line 120: the left reference plane.
    results = {}
    for name, value in (("at 0", b"0.00000000000000E+0000"), ("at 5e-10 m", b"5.00000000000000E-0010")):
        folder = os.path.join(work, "plane " + name)
        os.makedirs(folder)
        with open(os.path.join(folder, "p.kvx"), "wb") as f:
            f.write(edited(source, {119: b"/DEMBL= " + value}))
        status, errors = run(program, "p.kvx", folder)
        if status != 0:
            failures.append("left plane %s: status %s\n%s" % (name, status, errors))
        results[name] = [read(os.path.join(folder, f)) if os.path.exists(os.path.join(folder, f)) else None
                         for f in ("Yp.Y2p", "DeembYp.y2p")]
    if None in results["at 0"] or results["at 0"] != results["at 5e-10 m"]:
        failures.append("a left plane at 5e-10 m is not taken as one at its wall")

    folder = os.path.join(work, "plane_nan")
    os.makedirs(folder)
    text = edited(source, {119: b"/DEMBL= NaN"})
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write(text)
    status, errors = run(program, "p.kvx", folder)
    if status in (None, 0) or "the de-embedding length of the left side must be a number" not in errors:
        failures.append("left plane NaN: status %s\n%s" % (status, errors))
    if sorted(os.listdir(folder)) != ["p.kvx"] or read(os.path.join(folder, "p.kvx")) != text:
        failures.append("left plane NaN: files %s, or the project was saved" % sorted(os.listdir(folder)))


def sweep_cut_short(program, examples, work, failures):
    cases = [
        # Line 90: the substrate's permittivity, undefined from 4.5 GHz on: 1 to 4 GHz are computed.
        ("undefined from 4.5 GHz", {90: b"eps2=10.2+0*sqrt(4.5e9-f)"}, 4, "5, 6 GHz"),
        # Line 92: its conductivity, 1e300 S/m at 4 GHz only: the fill overflows there.
        ("overflow at 4 GHz", {92: b"sigma2= 1e300*floor(f/4e9)*floor(4e9/f)"}, 3, "4, 5, 6 GHz"),
    ]
    for name, changes, kept, missing in cases:
        folder = os.path.join(work, name.replace(" ", "_"))
        os.makedirs(folder)
        text = edited(read(os.path.join(examples, "microstrip_through.kvx")), changes)
        with open(os.path.join(folder, "p.kvx"), "wb") as f:
            f.write(text)
        status, errors = run(program, "p.kvx", folder)
        present = sorted(os.listdir(folder))
        if status in (None, 0) or \
                "the network parameters at %s were not computed" % missing not in errors or \
                "the project is saved with those of the other frequencies" not in errors:
            failures.append("%s: status %s\n%s" % (name, status, errors))
            continue
        if present != ["DLYp.y2p", "DRYp.y2p", "DeembYp.y2p", "Yp.Y2p", "p.dat", "p.kvx"]:
            failures.append("%s: files %s" % (name, present))
            continue
        note = "! Asked and not computed: %s; this file holds the other frequencies" % missing
        for result in ["DLYp.y2p", "DRYp.y2p", "DeembYp.y2p", "Yp.Y2p"]:
            lines = read(os.path.join(folder, result)).decode().splitlines()
            points = [l for l in lines if l.strip() and l.lstrip()[0] not in "!#"]  # one line each: 2 ports
            if lines[-1] != note or len(points) != kept:
                failures.append("%s: %s holds %d frequencies and ends with %r" % (name, result, len(points),
                                                                                 lines[-1]))
        if "exported" in errors.replace("have not been exported", ""):
            failures.append("%s: a result of a sweep cut short is said to be exported\n%s" % (name, errors))
        # Opening the saved project tells it again.
        status, errors = run(program, "p.kvx", folder, compute=False)
        told = "the stored results hold %d of the 6 frequencies of the project's sweep: the network " \
               "parameters at %s were asked and not computed" % (kept, missing)
        if told not in errors:
            failures.append("%s: reopened, status %s\n%s" % (name, status, errors))


def listed_sweep_cut_short(program, examples, work, failures):
    """The user's own list, 1 to 6 GHz, swept by a run an error cuts short at 4.5 GHz."""
    folder = os.path.join(work, "listed_sweep_cut_short")
    os.makedirs(folder)
    listed = b"".join(b"/F= %d.00000000000000E+0000\r\n" % f for f in range(1, 7))
    source = read(os.path.join(examples, "microstrip_through.kvx"))
    text = edited(source, {90: b"eps2=10.2+0*sqrt(4.5e9-f)"}).replace(
        b"//VER=", listed + b"//USELISTOFFREQ=\r\n//VER=")
    project = os.path.join(folder, "p.kvx")
    with open(project, "wb") as f:
        f.write(text)
    status, errors = run(program, "p.kvx", folder)
    saved = read(project)
    if status in (None, 0) or saved.count(b"\r\n/F=") != 6 or listed not in saved:
        failures.append("listed sweep cut short: status %s, the list saved is not the one asked\n%s" %
                        (status, errors))
    status, errors = run(program, "p.kvx", folder, compute=False)
    told = "the stored results hold 4 of the 6 frequencies of the project's sweep: the network " \
           "parameters at 5, 6 GHz were asked and not computed"
    if told not in errors:
        failures.append("listed sweep cut short: reopened, status %s\n%s" % (status, errors))
    # Mended, the next run computes the six.
    mended = read(project).replace(b"eps2=10.2+0*sqrt(4.5e9-f)", source.split(b"\r\n")[90])
    with open(project, "wb") as f:
        f.write(mended)
    status, errors = run(program, "p.kvx", folder)
    got = frequencies(os.path.join(folder, "Yp.Y2p"))
    if status != 0 or got != [1, 2, 3, 4, 5, 6]:
        failures.append("listed sweep cut short: mended, status %s, Yp.Y2p holds %s\n%s" %
                        (status, got, errors))


def main():
    program, examples, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    nothing_computed(program, examples, work, failures)
    refused_after_good(program, examples, work, failures)
    planes_meet(program, examples, work, failures)
    undefined_layer_values(program, examples, work, failures)
    plane_near_wall(program, examples, work, failures)
    sweep_cut_short(program, examples, work, failures)
    listed_sweep_cut_short(program, examples, work, failures)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
