#!/usr/bin/python3
"""De-embedding through the lines of a conducting substrate, end to end through "/R".

The same 6 mm of microstrip (examples/microstrip_through.kvx, 0.6 mm on 0.635 mm of eps 10.2, in
a box 8 mm wide) is computed four ways: a 6 mm box with its planes at the walls, and 8, 10 and
14 mm boxes with planes 1, 2 and 4 mm from them. With a substrate of 10 to 30 S/m the lines lose
up to 26 dB between wall and plane, which multiplies every error of a standard up to 370-fold; in
wider boxes, over thicker substrates and at higher frequencies the box's lowest mode along the feed
nears its cutoff and carries coupling past the line. The rule the program warns by (its expected
error, recomputed here from each standard's file and the row's stack) must be the one it follows,
a run whose figure reaches 1 must refuse its de-embedding naming that figure, and at every frequency the de-embedded S of two runs that do not warn there must differ by no more
than the sum of their expected errors; a warning names the side and its cause, and the export's
line and its file say it too. The rows: the example's line to 30 S/m, boxes 12 and 16 mm wide and
a strip of 1.2 mm to 6 GHz, and to 12 GHz the rows that come nearest their bound. Lossless, the
example's line warns at no frequency to 6 GHz and its four ways agree within 0.01 there. At 100 S/m
4 mm of line lose 33 dB: the de-embedding is refused (non-zero exit, nothing de-embedded written),
the raw results kept. A 16 mm box at 12 GHz, where the mode propagates, warns with the mode.

usage: check_lossy_deembedding.py <quelmar-run> <examples folder> <work folder>
"""
import cmath
import math
import os
import re
import shutil
import subprocess
import sys

CASES = [(6, 0), (8, 1), (10, 2), (14, 4)]  # box and plane distance [mm]
Z0 = 50.0

# The example's line: the box across it, the strip, the substrate's conductivity and height [mm,
# S/m], the sweep from 1 GHz to fmax in `steps` frequencies.
ROW = {"across": 8, "strip": 0.6, "sigma": 0, "substrate": 0.635, "air": 3, "fmax": 6, "steps": 6}
ROWS_TO_12_GHZ = [dict(row, fmax=12, steps=12) for row in (
    {}, {"sigma": 5}, {"strip": 1.2}, {"across": 16, "air": 1},
    {"across": 12, "strip": 1.2, "substrate": 1.27}, {"across": 10, "strip": 1.2, "substrate": 1.27, "sigma": 10})]
# Its losses to 30 S/m, the boxes and strips beside it where the box's modes couple more, and the
# rows that come nearest their bound to 12 GHz: the example's line lossless and at 5 S/m, the thick
# substrate's wide strip, the widest box.
ROWS = ([{"sigma": s} for s in (0, 10, 20, 30)] +
        [{"across": a, "strip": w, "sigma": s} for a, w in ((16, 0.6), (12, 0.6), (8, 1.2), (16, 1.2))
         for s in (0, 10, 20)] +
        ROWS_TO_12_GHZ)


def real(value):
    """The width-23 real of the project file: " 1.00000000000000E-0003"."""
    mantissa, exponent = ("%.14E" % value).split("E")
    e = int(exponent)
    return " %sE%s%04d" % (mantissa, "-" if e < 0 else "+", abs(e))


def make_project(examples, folder, box_mm, plane_mm, row):
    with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    across_mm, strip_mm = row["across"], row["strip"]
    lines[2] = real(box_mm * 1e-3)  # the box along x
    lines[3] = real(across_mm * 1e-3)  # and across the line
    shape = lines.index("Rectangle")
    lines[shape + 2] = real((across_mm - strip_mm) / 2 * 1e-3)  # the line in the middle
    lines[shape + 3] = real(box_mm * 1e-3)  # the line's length: wall to wall
    lines[shape + 4] = real(strip_mm * 1e-3)
    for i, line in enumerate(lines):
        if line.startswith("sigma2="):
            lines[i] = "sigma2=" + real(row["sigma"])
        elif line.startswith("h2="):
            lines[i] = "h2=" + real(row["substrate"] * 1e-3)
        elif line.startswith("h4="):
            lines[i] = "h4=" + real(row["air"] * 1e-3)
        elif line.startswith("FMAX="):
            lines[i] = "FMAX=" + real(row["fmax"])
        elif line.startswith("NSTEP="):
            lines[i] = "NSTEP=%d" % row["steps"]
        elif line.startswith(("/DEMBL=", "/DEMBR=")):
            lines[i] = line[:7] + real(plane_mm * 1e-3)
    os.makedirs(folder)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))


def feed_mode(f_ghz, width_mm, substrate_mm, eps, sigma, air_mm, tand=0.0):
    """The box's lowest mode along the feed (FeedMode): the TM0 mode of the substrate and the air
    between the covers, standing once across the width. Its decay ratio (1 far below the cutoff, 0
    at and above it), its propagation constant along the feed beta - j alpha [1/m], its tangential
    share and the stack's electric height |sum(h / eps)| [m]."""
    omega = 2 * math.pi * f_ghz * 1e9
    k0sq = (omega / 299792458.0) ** 2
    layers = [(substrate_mm * 1e-3, complex(eps, -sigma / (omega * 8.854187817e-12) - eps * tand)),
              (air_mm * 1e-3, 1.0)]
    height = sum(h for h, _ in layers)

    def step(h, e, x):
        g2 = k0sq * e - x
        t = cmath.sqrt(g2) * h
        sc = 1 - t * t / 6 if abs(t) < 1e-6 else cmath.sin(t) / t
        return cmath.cos(t), 1j * g2 / e * h * sc, 1j * e * h * sc

    def resonance(x):
        a, b, c, d = 1, 0, 0, 1
        for h, e in layers:
            cs, zs, sz = step(h, e, x)
            a, b, c, d = a * cs + b * sz, a * zs + b * cs, c * cs + d * sz, c * zs + d * cs
        return b / height

    across = sum(h / e for h, e in layers)
    start = k0sq * height / across
    x0, x1 = start, start * 1.001
    f0, f1 = resonance(x0), resonance(x1)
    found = False
    for _ in range(60):
        if f1 == f0:
            break
        x0, f0, x1 = x1, f1, x1 - f1 * (x1 - x0) / (f1 - f0)
        f1 = resonance(x1)
        if abs(x1 - x0) <= 1e-12 * abs(x1):
            found = True
            break
    kt2 = x1 if found and abs(x1 - start) < abs(start) else start
    kw = math.pi / (width_mm * 1e-3)
    below = cmath.sqrt(kw * kw - kt2)
    v, i, vmax, imax = 0, 1, 0.0, 1.0
    for h, e in reversed(layers):
        cs, zs, sz = step(h, e, kt2)
        v, i = v * cs + i * zs, v * sz + i * cs
        vmax, imax = max(vmax, abs(v)), max(imax, abs(i))
    return {"ratio": min(1.0, max(0.0, below.real / kw)), "along": complex(abs(below.imag), -below.real),
            "share": vmax / (imax * math.sqrt(abs(kt2))), "height": abs(across)}


def feed_decay_ratio(f_ghz, width_mm, substrate_mm, eps, sigma, air_mm, tand=0.0):
    """How far below its cutoff the box's lowest mode along the feed is (FeedModeDecayRatio)."""
    return feed_mode(f_ghz, width_mm, substrate_mm, eps, sigma, air_mm, tand)["ratio"]


def near_cutoff(ratio):
    """NearCutoff: (1 - r^2) / r, infinite at and above the cutoff."""
    return (1 - ratio * ratio) / ratio if ratio > 0 else math.inf


def box_resonance(phase):
    """BoxResonance: 1 / |sin(phase)| from a quarter wave on, else 1."""
    if not abs(phase.real) >= math.pi / 2:
        return 1.0
    s = abs(cmath.sin(phase))
    return max(1.0, 1 / s) if s > 0 else math.inf


def expected_error(yd, mode, f_ghz, piece_mm, box_mm):
    """The rule the run states its figure by (ExpectedDeembeddingError with CarriedModeError): the
    standard's error, amplified by its piece's loss (the part the mode near its cutoff adds only by
    what the loss adds), plus the larger of a floor and what the box's mode carries over the piece:
    0.048 m share^2 |Yc| 50 ohm / height min(1, beta l) e^(-alpha l), amplified by the mode's
    resonance in the structure's and the standard's box and by the piece's line near half a
    wavelength. yd: the piece's stored 2 x 2 matrix."""
    a = attenuation(yd)
    c = yd[1][1] / yd[1][0]
    gl = cmath.acosh(c)
    radians, nepers, admittance = abs(gl.imag), gl.real, abs(yd[1][0] * cmath.sqrt(c * c - 1))
    piece = piece_mm * 1e-3
    least = 2 * math.pi * f_ghz * 1e9 / 299792458.0 * piece
    share = mode["share"]
    coupling = min(1.0, share / 1e-3)
    box = max(box_resonance(mode["along"] * box_mm * 1e-3), box_resonance(mode["along"] * 2 * piece))
    line = 1.0
    if max(radians, least) >= math.pi / 2:
        s = abs(cmath.sin(complex(radians, -nepers)))
        line = max(1.0, 1 / s) if s > 0 else math.inf
    amp_line = math.exp(2 * max(0.0, nepers))
    admittance = (admittance * 50 + amp_line - 1) / amp_line
    carried = (0.048 * share * share * admittance / mode["height"] * min(1.0, max(radians, least)) *
               math.exp(min(0.0, mode["along"].imag) * piece) * (box if coupling >= 1 else 1.0) * line)
    amp = math.exp(2 * a)
    grown = 10 * coupling * min(1.0, near_cutoff(mode["ratio"])) * (amp - 1)
    return 2.5e-3 * (amp + grown) + max(0.015, carried)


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
    """The frequencies the warnings list (their count, as a long list is elided)."""
    found, more = set(), 0
    for m in re.finditer(r"Warning: the de-embedding standard of the (left|right) side: .*? the de-embedded "
                         r"results at ([0-9., ]+?) GHz(?: and (\d+) more frequencies from [0-9.]+ to [0-9.]+ GHz)? "
                         r"may be off by up to about", log):
        if m.group(1) == "left":
            found |= {round(float(f), 9) for f in m.group(2).split(",")}
            more = int(m.group(3) or 0)
    return found, len(found) + more


def attenuation(yd):
    """The piece's image attenuation [Np], as PieceAttenuation reads it."""
    y11, y22, y21 = yd[0][0], yd[1][1], yd[1][0]
    return math.inf if y21 == 0 else cmath.acosh(cmath.sqrt(y11 * y22) / y21).real


def refused_with_its_figure(log):
    """The run refused its de-embedding naming a figure of 1 or more, the one its caution would
    state (the loss's and the box's mode alike)."""
    m = re.search(r"Error: the de-embedding standard of the (?:left|right) side (?:loses too much|cannot stand for "
                  r"its line) at .*?(?:about ([0-9.eE+-]+), is as large as S itself|may be off by up to about "
                  r"([0-9.eE+-]+) in S; .*an error as large as S itself)", log)
    return bool(m) and float(m.group(1) or m.group(2)) >= 1


def check_four(program, examples, work, row, failures):
    """The four ways of one row: the files and lines agree on the warning, the warning follows the
    standard's loss and the box's mode as the rule gives them, a lossless line of the example's
    kind is silent up to 6 GHz and agrees within 0.01 there, and every two ways that do not warn
    at a frequency differ there by no more than the sum of their expected errors."""
    runs = []
    for box, plane in CASES:
        tag = "w%g_s%g_c%g_sub%g_air%g_f%g_b%d" % (row["across"], row["strip"], row["sigma"], row["substrate"],
                                                  row["air"], row["fmax"], box)
        folder = os.path.join(work, tag)
        make_project(examples, folder, box, plane, row)
        rc, log = run(program, folder)
        name = "%g S/m, %g mm strip on %g mm under %g mm of air, box %d by %g mm, planes at %d mm, to %g GHz" % (
            row["sigma"], row["strip"], row["substrate"], row["air"], box, row["across"], plane, row["fmax"])
        deemb = os.path.join(folder, "DeembYp.y2p")
        if rc != 0 and not os.path.exists(deemb) and refused_with_its_figure(log):
            continue  # the figure it would state reaches 1: refused, and nothing to compare
        if rc != 0 or not os.path.exists(deemb):
            failures.append("%s: exit %d, de-embedded file %s\n%s" % (name, rc, os.path.exists(deemb), log))
            continue
        warned, count = warned_frequencies(log)
        text = open(deemb).read()
        said = "! These de-embedded results may be off by up to about" in text
        exported = re.search(r"De-embeddded Results( \(possibly off by up to about [^)]*\))? have been exported in", log)
        if bool(count) != said or not exported or bool(count) != bool(exported.group(1)):
            failures.append("%s: the warning (%s), the file's comment (%s) and the export line (%s) disagree"
                            % (name, sorted(warned), said, exported.group(0) if exported else None))
        expected = {}
        for f, y in read_y(os.path.join(folder, "DLYp.y2p")).items():
            mode = feed_mode(f, row["across"], row["substrate"], 10.2, row["sigma"], row["air"])
            expected[f] = expected_error(y, mode, f, plane if plane else box / 2, box)
        by_rule = {f for f, e in expected.items() if e > 0.03}
        if not warned <= by_rule or count != len(by_rule):
            failures.append("%s: warns at %s (%d), the rule at %s" % (name, sorted(warned), count, sorted(by_rule)))
        if row["sigma"] == 0 and (row["across"], row["strip"], row["substrate"], row["air"]) == (8, 0.6, 0.635, 3):
            if any(f <= 6 for f in by_rule | warned):
                failures.append("%s: a lossless line warns below 6 GHz\n%s" % (name, log))
        # The frequencies the run warned at, where its log lists them all; else the rule's.
        runs.append((name, {f: s_of(y) for f, y in read_y(deemb).items()}, warned if count == len(warned) else by_rule,
                     expected))
    if len(runs) < 2:  # the others failed (said above) or were refused
        return
    for f in sorted(runs[0][1]):
        quiet = [(name, s[f], e[f]) for name, s, warned, e in runs if f not in warned]
        for i in range(len(quiet)):
            for j in range(i + 1, len(quiet)):
                d = max(abs(quiet[i][1][r][c] - quiet[j][1][r][c]) for r in range(2) for c in range(2))
                bound = quiet[i][2] + quiet[j][2]
                if row["sigma"] == 0 and (row["across"], row["strip"], row["air"]) == (8, 0.6, 3) and f <= 6:
                    bound = 0.01
                if d > bound:
                    failures.append("%g GHz: %s and %s differ by %.4f in S, more than %.4f, and neither warns"
                                    % (f, quiet[i][0], quiet[j][0], d, bound))


def check_refused(program, examples, work, failures):
    folder = os.path.join(work, "w8_s0.6_c100_b14")
    make_project(examples, folder, 14, 4, dict(ROW, sigma=100))
    rc, log = run(program, folder)
    if rc == 0 or os.path.exists(os.path.join(folder, "DeembYp.y2p")):
        failures.append("100 S/m, planes at 4 mm: the de-embedding through 33 dB of line is not refused\n" + log)
    if not re.search(r"Error: the de-embedding standard of the left side loses too much at .*: its line "
                     r"attenuates by up to [0-9.]+ dB from the wall to the reference plane", log):
        failures.append("100 S/m, planes at 4 mm: the refusal does not name the loss\n" + log)
    if not os.path.exists(os.path.join(folder, "Yp.Y2p")):
        failures.append("100 S/m, planes at 4 mm: the raw results are not kept")


def check_box_caution(program, examples, work, failures):
    """The lossless line in a 16 mm box at 12 GHz, where the box's lowest mode propagates along the
    feed: the warning names the box's mode, not a loss."""
    folder = os.path.join(work, "w16_s0.6_c0_f12_b8")
    make_project(examples, folder, 8, 1, dict(ROW, across=16, fmax=12, steps=2))
    rc, log = run(program, folder)
    if not re.search(r"Warning: the de-embedding standard of the left side: the box's lowest mode along its feed "
                     r"is at or above its cutoff: it propagates \(at 12 GHz\), so that the standard takes the coupling "
                     r"it carries past the line for line, and the de-embedded results at 12 GHz may be off by up to about [0-9.]+ in S; a "
                     r"narrower box, or a higher lid, keeps that mode farther below its cutoff", log):
        failures.append("16 mm box at 12 GHz: the warning does not name the box's mode\n" + log)
    if "attenuates" in log or rc != 0:
        failures.append("16 mm box at 12 GHz: exit %d, or a lossless line is said to lose\n%s" % (rc, log))


def main(program, examples, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    for row in ROWS:
        check_four(program, examples, work, dict(ROW, **row), failures)
    check_refused(program, examples, work, failures)
    check_box_caution(program, examples, work, failures)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
