#!/usr/bin/python3
"""The through line at low frequencies, end to end through "/R".

examples/microstrip_through.kvx (10 mm of 0.6 mm strip on 0.635 mm of eps 10.2) is a near short at
low frequency: a series inductance, Im Y falling as 1/f. It is computed at one frequency a run from
1 Hz to 1 MHz with three cell sizes, in its box 8 mm across and in one 16 mm across. Below the
limit of its finest cells the fill loses the inductance in double precision (at 1 Hz the line came
back a capacitor with exit 0, at 10 kHz "not passive"): each frequency must either be refused with
that limit named (non-zero exit, no result file) or give the raw and the de-embedded Y11 and Y21
within 1 % of 1/f times those of 1 MHz, which every mesh computes.

usage: check_low_frequency_limit.py <quelmar-run> <examples folder> <work folder>
"""
import os
import re
import shutil
import subprocess
import sys

FREQUENCIES_HZ = [1, 10, 100, 1e3, 1e4, 3e4, 7e4, 1e5, 2e5, 1e6]
CELLS_MM = [0.2, 0.4, 0.8]  # the shape's target cell; the mesh's finest cells are 0.1 to 0.2 mm
ACROSS_MM = [8, 16]  # the box across the line
TOLERANCE = 0.01


def real(value):
    """The width-23 real of the project file: " 1.00000000000000E-0003"."""
    mantissa, exponent = ("%.14E" % value).split("E")
    e = int(exponent)
    return " %sE%s%04d" % (mantissa, "-" if e < 0 else "+", abs(e))


def make_project(examples, folder, f_hz, cell_mm, across_mm, strip_mm=0.6):
    with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    lines[3] = real(across_mm * 1e-3)  # the box across the line
    shape = lines.index("Rectangle")
    lines[shape + 2] = real((across_mm - strip_mm) / 2 * 1e-3)  # the line in the middle
    cell = shape + 5
    while not lines[cell].strip():
        cell += 1
    lines[cell] = lines[cell + 1] = real(cell_mm * 1e-3)  # the target cell along x and z
    for i, line in enumerate(lines):
        if line.startswith(("FMIN=", "FMAX=")):
            lines[i] = line[:5] + real(f_hz * 1e-9)
        elif line.startswith("NSTEP="):
            lines[i] = "NSTEP=1"
    os.makedirs(folder)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))


def read_y(path):
    """Y11 and Y21 of the one frequency of a two-port Touchstone file (11 21 12 22, RI)."""
    numbers = []
    for line in open(path):
        line = line.split("!")[0].strip()
        if line and not line.startswith("#"):
            numbers.extend(float(x) for x in line.split())
    return [complex(numbers[1], numbers[2]), complex(numbers[3], numbers[4])]


def main():
    run, examples, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    for cell in CELLS_MM:
        for across in ACROSS_MM:
            reference = None
            for f in sorted(FREQUENCIES_HZ, reverse=True):
                name = "cell%g_across%g_f%g" % (cell, across, f)
                folder = os.path.join(work, name)
                make_project(examples, folder, f, cell, across)
                p = subprocess.run([run, os.path.join(folder, "p.kvx"), "/R"], capture_output=True, text=True)
                out = p.stdout + p.stderr
                files = [os.path.join(folder, n) for n in ("Yp.Y2p", "DeembYp.y2p")]
                limit = re.search(r"\(([0-9.E+-]+) GHz\) is below ([0-9.E+-]+) GHz \([0-9.]+ k?M?Hz\), the lowest "
                                  r"frequency this structure can be computed at", out)
                if limit:
                    ok = p.returncode != 0 and not any(os.path.exists(n) for n in files) and \
                        float(limit.group(2)) * 1e9 > f and abs(float(limit.group(1)) * 1e9 / f - 1) < 1e-9
                    print("%s: refused below %s GHz" % (name, limit.group(2)))
                    if not ok:
                        failures.append("%s: refused, but exit %d, files or limit wrong" % (name, p.returncode))
                    continue
                if p.returncode != 0 or not all(os.path.exists(n) for n in files):
                    failures.append("%s: neither refused with the limit nor computed (exit %d): %s" %
                                    (name, p.returncode, out.strip()[-400:]))
                    continue
                y = [read_y(n) for n in files]
                if reference is None:
                    reference = (f, y)
                    print("%s: reference" % name)
                    continue
                scale = reference[0] / f
                worst = max(abs(v.imag / (w.imag * scale) - 1) for got, want in zip(y, reference[1])
                            for v, w in zip(got, want))
                print("%s: computed, %.2g from the 1/f scaling" % (name, worst))
                if not worst <= TOLERANCE:
                    failures.append("%s: computed %.3g away from the 1/f scaling of 1 MHz" % (name, worst))
            if reference is None or reference[0] != max(FREQUENCIES_HZ):
                failures.append("cell %g mm, box %g mm: 1 MHz was not computed" % (cell, across))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
