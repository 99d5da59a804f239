#!/usr/bin/python3
"""De-embedding through the lines of a conducting substrate, end to end through "/R".

The same 6 mm of microstrip (examples/microstrip_through.kvx, 0.6 mm on 0.635 mm of eps 10.2, in
a box 8 mm wide) is computed four ways: a 6 mm box with its planes at the walls, and 8, 10 and
14 mm boxes with planes 1, 2 and 4 mm from them. With a substrate of 10 to 30 S/m the lines lose
up to 26 dB between wall and plane, which multiplies every error of a standard up to 370-fold: at
every frequency the de-embedded S of the runs that do not warn there must agree within 0.03, and
a warning names the side, its loss and the frequencies; the export's line and its file say it
too. So also in boxes 12 and 16 mm wide and with a strip of 1.2 mm, where the box's own modes
carry more of the coupling past the line (the same line lossless differs by up to 0.024 there).
At 100 S/m 4 mm of line lose 33 dB: the de-embedding is refused (non-zero exit, nothing
de-embedded written), the raw results kept. Lossless, nothing warns and the four agree within 0.01
in the 8 mm box.

usage: check_lossy_deembedding.py <quelmar-run> <examples folder> <work folder>
"""
import os
import re
import shutil
import subprocess
import sys

CASES = [(6, 0), (8, 1), (10, 2), (14, 4)]  # box and plane distance [mm]
Z0 = 50.0


def real(value):
    """The width-23 real of the project file: " 1.00000000000000E-0003"."""
    mantissa, exponent = ("%.14E" % value).split("E")
    e = int(exponent)
    return " %sE%s%04d" % (mantissa, "-" if e < 0 else "+", abs(e))


# The box across the line and the strip's width [mm]: the example's, and those beside it where the
# box's modes couple more.
GEOMETRIES = [(8, 0.6), (16, 0.6), (12, 0.6), (8, 1.2), (16, 1.2)]


def make_project(examples, folder, box_mm, plane_mm, sigma, across_mm=8, strip_mm=0.6):
    with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    lines[2] = real(box_mm * 1e-3)  # the box along x
    lines[3] = real(across_mm * 1e-3)  # and across the line
    shape = lines.index("Rectangle")
    lines[shape + 2] = real((across_mm - strip_mm) / 2 * 1e-3)  # the line in the middle
    lines[shape + 3] = real(box_mm * 1e-3)  # the line's length: wall to wall
    lines[shape + 4] = real(strip_mm * 1e-3)
    for i, line in enumerate(lines):
        if line.startswith("sigma2="):
            lines[i] = "sigma2=" + real(sigma)
        elif line.startswith(("/DEMBL=", "/DEMBR=")):
            lines[i] = line[:7] + real(plane_mm * 1e-3)
    os.makedirs(folder)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))


def read_y(path):
    """Two-port Y per frequency [GHz] of a Touchstone file as the program writes it (11 21 12 22)."""
    numbers = []
    for line in open(path):
        line = line.split("!")[0].strip()
        if line and not line.startswith("#"):
            numbers.extend(float(x) for x in line.split())
    out = {}
    for k in range(0, len(numbers), 9):
        v = numbers[k + 1:k + 9]
        y = [complex(v[2 * i], v[2 * i + 1]) for i in range(4)]
        out[round(numbers[k], 9)] = [[y[0], y[2]], [y[1], y[3]]]
    return out


def s_of(y):
    """S = (I - z0 Y)(I + z0 Y)^-1 of a two-port."""
    a = [[(1 if i == j else 0) - Z0 * y[i][j] for j in range(2)] for i in range(2)]
    b = [[(1 if i == j else 0) + Z0 * y[i][j] for j in range(2)] for i in range(2)]
    det = b[0][0] * b[1][1] - b[0][1] * b[1][0]
    inv = [[b[1][1] / det, -b[0][1] / det], [-b[1][0] / det, b[0][0] / det]]
    return [[sum(a[i][k] * inv[k][j] for k in range(2)) for j in range(2)] for i in range(2)]


def run(program, folder):
    r = subprocess.run([program, "p.kvx", "/R"], cwd=folder, capture_output=True, text=True, timeout=600)
    return r.returncode, r.stdout + r.stderr


def warned_frequencies(log):
    found = set()
    for m in re.finditer(r"Warning: the de-embedding standard of the (?:left|right) side: .*? the de-embedded "
                         r"results at ([0-9., ]+?)(?: and \d+ more)? GHz may be off by up to about", log):
        found |= {round(float(f), 9) for f in m.group(1).split(",")}
    return found


def check_four(program, examples, work, sigma, failures, across=8, strip=0.6):
    runs = []
    for box, plane in CASES:
        folder = os.path.join(work, "w%g_s%g_c%g_b%d" % (across, strip, sigma, box))
        make_project(examples, folder, box, plane, sigma, across, strip)
        rc, log = run(program, folder)
        name = "%g S/m, %g mm strip, box %d by %g mm, planes at %d mm" % (sigma, strip, box, across, plane)
        deemb = os.path.join(folder, "DeembYp.y2p")
        if rc != 0 or not os.path.exists(deemb):
            failures.append("%s: exit %d, de-embedded file %s\n%s" % (name, rc, os.path.exists(deemb), log))
            continue
        warned = warned_frequencies(log)
        text = open(deemb).read()
        said = "! These de-embedded results may be off by up to about" in text
        exported = re.search(r"De-embeddded Results( \(possibly off by up to about [^)]*\))? have been exported in", log)
        if bool(warned) != said or not exported or bool(warned) != bool(exported.group(1)):
            failures.append("%s: the warning (%s), the file's comment (%s) and the export line (%s) disagree"
                            % (name, sorted(warned), said, exported.group(0) if exported else None))
        if sigma == 0 and warned:
            failures.append("%s: a lossless line warns\n%s" % (name, log))
        runs.append((name, {f: s_of(y) for f, y in read_y(deemb).items()}, warned))
    if len(runs) != len(CASES):
        return
    budget = 0.01 if sigma == 0 and (across, strip) == GEOMETRIES[0] else 0.03
    for f in sorted(runs[0][1]):
        quiet = [(name, s[f]) for name, s, warned in runs if f not in warned]
        for i in range(len(quiet)):
            for j in range(i + 1, len(quiet)):
                d = max(abs(quiet[i][1][r][c] - quiet[j][1][r][c]) for r in range(2) for c in range(2))
                if d > budget:
                    failures.append("%g GHz: %s and %s differ by %.4f in S and neither warns"
                                    % (f, quiet[i][0], quiet[j][0], d))


def check_refused(program, examples, work, failures):
    folder = os.path.join(work, "w8_s0.6_c100_b14")
    make_project(examples, folder, 14, 4, 100)
    rc, log = run(program, folder)
    if rc == 0 or os.path.exists(os.path.join(folder, "DeembYp.y2p")):
        failures.append("100 S/m, planes at 4 mm: the de-embedding through 33 dB of line is not refused\n" + log)
    if not re.search(r"Error: the de-embedding standard of the left side loses too much at .*: its line "
                     r"attenuates by up to [0-9.]+ dB from the wall to the reference plane", log):
        failures.append("100 S/m, planes at 4 mm: the refusal does not name the loss\n" + log)
    if not os.path.exists(os.path.join(folder, "Yp.Y2p")):
        failures.append("100 S/m, planes at 4 mm: the raw results are not kept")


def main(program, examples, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    for sigma in (0, 10, 20, 30):
        check_four(program, examples, work, sigma, failures)
    for across, strip in GEOMETRIES[1:]:
        for sigma in (0, 10, 20):
            check_four(program, examples, work, sigma, failures, across, strip)
    check_refused(program, examples, work, failures)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
