#!/usr/bin/python3
"""How far de-embedded results are off an independent reference, and what the run said of it.

A row is a line across a box: the strip's width, the layers below and above it, the box's width
across the line and its top. The same 6 mm of line is de-embedded four ways through "/R": a 6 mm
box with its planes at the walls (the automatic standard) and 8, 10 and 14 mm boxes with planes
1, 2 and 4 mm from the walls. Every frequency is a run of its own, so that the log's warning names
that frequency alone and states its figure.

The reference is the line itself, taken from the raw results (no de-embedding) of the four boxes:
a line of length L between two wall ports reads Y21 = -Yc / sinh(gamma L), and the port's own
discontinuity adds a shunt admittance Yp to Y11 and Y22. The two shortest boxes give gamma and Yc,
and each of the others is predicted from them: where a prediction misses its raw results by more
than REFERENCE_TOLERANCE in S (the box's own modes show in that box), the row names it, and where
the two shortest disagree with the third gamma comes from Kirschning-Jansen's dispersion of the
low-frequency line instead. Each way is judged against the ideal 6 mm line of that Yc and gamma,
in S referred to 50 ohm.

usage: deembedding_reference.py <quelmar-run> <examples folder> <work folder> [--rows=<regex>,...]
       [--jobs=N] [--threads=N] [--detail] [--reuse]
       deembedding_reference.py <quelmar-run> <examples folder> <work folder> --check [--jobs=N]
       [--meshes=example,fine,coarse,poly,npoly,noborder]
The first prints per row the ways' counts (frequencies times ways, warned, warned though within
BUDGET of the reference), the worst silent error, the worst error over its stated figure, the
refusals, and each silent way past BUDGET and each figure under its error (GHz/box: error>figure).
The second runs the long test's rows (CHECKS).
"""
import cmath
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_lossy_deembedding import attenuation, read_y, real, s_of  # noqa: E402

WAYS = [(6, 0), (8, 1), (10, 2), (14, 4)]  # box length and plane distance [mm]
LINE = 6.0  # [mm] the line between the planes
BUDGET = 0.03
REFERENCE_TOLERANCE = 0.01
LOW_GHZ = 1.0  # the frequency the line's static permittivity is read at
REUSE = False  # --reuse: a run whose folder holds its log is read, not run again
C0 = 299792458.0


def row(name, width, strip, below, above, fmin, fmax, steps, top="closed", sigma=0.0):
    """below, above: (height [mm], permittivity) of the layer under and over the strip; sigma: the
    layer under it [S/m]; top: "closed" (a conductor on the layer over the strip) or "infinite"
    (that layer goes on without end)."""
    return {"name": name, "width": width, "strip": strip, "below": below, "above": above, "sigma": sigma,
            "top": top, "freqs": [fmin + (fmax - fmin) * i / (steps - 1) for i in range(steps)] if steps > 1
            else [fmin]}


ROWS = [
    # The held-back lossy line: its figure decides both the warning and the refusal.
    row("ms0.6_w12_c30", 12, 0.6, (0.635, 10.2), (3, 1), 1, 6, 6, sigma=30),
    # Near the box's feed-mode resonances (a 24 x 14 mm box at 11.7 GHz).
    row("ms2.4_eps2.2_w24", 24, 2.4, (0.787, 2.2), (3, 1), 11, 12.6, 9),
    row("ms3_eps4.4_w14", 14, 3.0, (1.57, 4.4), (5, 1), 12, 13.6, 9),
    # Thick substrates in 10-14 mm boxes.
    row("ms1.2_sub1.27_w10", 10, 1.2, (1.27, 10.2), (3, 1), 1, 6, 11),
    row("ms1.2_sub1.27_w12", 12, 1.2, (1.27, 10.2), (3, 1), 1, 6, 11),
    row("ms1.2_sub1.27_w14", 14, 1.2, (1.27, 10.2), (3, 1), 1, 6, 11),
    # Where the line does not couple: a centred stripline; and the example's line under a top that
    # goes on without end.
    row("sl0.8_eps2.2_w8", 8, 0.8, (0.5, 2.2), (0.5, 2.2), 1, 18, 18),
    row("ms0.6_w8_open", 8, 0.6, (0.635, 10.2), (3, 1), 1, 18, 18, top="infinite"),
    # The example's line, for comparison.
    row("ms0.6_w8", 8, 0.6, (0.635, 10.2), (3, 1), 1, 18, 18),
    # Rows of the earlier pairwise table, lossless, 1 to 12 GHz.
    row("ms1.2_w8", 8, 1.2, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w12", 12, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w16", 16, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w16_air1", 16, 0.6, (0.635, 10.2), (1, 1), 1, 12, 12),
    row("ms0.6_w8_air1.5", 8, 0.6, (0.635, 10.2), (1.5, 1), 1, 12, 12),
    row("ms0.6_w14_eps2.2", 14, 0.6, (0.635, 2.2), (3, 1), 1, 12, 12),
    row("ms0.6_w14_sub0.254", 14, 0.6, (0.254, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_sub1.27_w16", 16, 1.2, (1.27, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w8_c5", 8, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12, sigma=5),
    # The other lossless geometries of the pairwise tables, 1 to 12 GHz: boxes 6 to 16 mm wide,
    # strips of 0.3 to 1.2 mm, substrates of 0.254 to 1.27 mm and permittivity 2.2 to 10.2, lids of 1
    # to 6 mm.
    row("ms0.6_w6", 6, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_w6", 6, 1.2, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w10", 10, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w10_eps2.2", 10, 0.6, (0.635, 2.2), (3, 1), 1, 12, 12),
    row("ms0.6_w10_sub0.254", 10, 0.6, (0.254, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_w12", 12, 1.2, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w14", 14, 0.6, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_w16", 16, 1.2, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w8_air6", 8, 0.6, (0.635, 10.2), (6, 1), 1, 12, 12),
    row("ms0.6_w8_eps4", 8, 0.6, (0.635, 4.0), (3, 1), 1, 12, 12),
    row("ms0.3_w8", 8, 0.3, (0.635, 10.2), (3, 1), 1, 12, 12),
    row("ms0.6_w8_air1", 8, 0.6, (0.635, 10.2), (1, 1), 1, 12, 12),
    row("ms1.2_w8_air1.5", 8, 1.2, (0.635, 10.2), (1.5, 1), 1, 12, 12),
    row("ms0.6_w16_air1.5", 16, 0.6, (0.635, 10.2), (1.5, 1), 1, 12, 12),
    row("ms0.6_w16_air6", 16, 0.6, (0.635, 10.2), (6, 1), 1, 12, 12),
    row("ms0.6_w16_eps4", 16, 0.6, (0.635, 4.0), (3, 1), 1, 12, 12),
    row("ms0.3_w16", 16, 0.3, (0.635, 10.2), (3, 1), 1, 12, 12),
    # The thick substrate to 12 GHz, and in an 8 mm box.
    row("ms1.2_sub1.27_w8", 8, 1.2, (1.27, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_sub1.27_w10_12", 10, 1.2, (1.27, 10.2), (3, 1), 1, 12, 12),
    row("ms1.2_sub1.27_w14_12", 14, 1.2, (1.27, 10.2), (3, 1), 1, 12, 12),
    # Wide boxes, where the mode propagates at low frequencies: the strip barely takes it up there.
    row("ms0.6_w24", 24, 0.6, (0.635, 10.2), (3, 1), 2, 8, 13),
    row("ms0.6_w40", 40, 0.6, (0.635, 10.2), (3, 1), 1, 6, 11),
    row("ms1.2_sub1.27_w40", 40, 1.2, (1.27, 10.2), (3, 1), 1, 6, 11),
    row("ms0.6_w100", 100, 0.6, (0.635, 10.2), (3, 1), 0.5, 3, 11),
]


def make_project(examples, folder, length_mm, plane_mm, r, f):
    with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as fh:
        lines = fh.read().decode("latin-1").split("\r\n")
    lines[2] = real(length_mm * 1e-3)
    lines[3] = real(r["width"] * 1e-3)
    shape = lines.index("Rectangle")
    lines[shape + 2] = real((r["width"] - r["strip"]) / 2 * 1e-3)
    lines[shape + 3] = real(length_mm * 1e-3)
    lines[shape + 4] = real(r["strip"] * 1e-3)
    # The mesh: the cell length along and across the line [m], and the border lines.
    lines[shape + 9] = lines[shape + 10] = real(r.get("cell", 4e-4))
    lines[shape + 13] = lines[shape + 14] = "1" if r.get("border", True) else "0"
    if r.get("polygon"):
        # The strip as a polygon meshed on a uniform grid of about the cell length along the line
        # and three cells across it (the standards take the polygon's own grid lines).
        x0, z0, z1 = 0.0, (r["width"] - r["strip"]) / 2 * 1e-3, (r["width"] + r["strip"]) / 2 * 1e-3
        x1 = length_mm * 1e-3
        corners = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
        lines[shape] = "Polygon"
        lines[shape + 15:shape + 15] = (["4"] + ["%s %s" % (real(x), real(z)) for x, z in corners] +
                                        [""] * (2 * len(corners)))
        tail = shape + 15 + 1 + 3 * len(corners)
        lines[tail + 28] = "1" if r.get("uniform", True) else "0"  # else meshed by its own outline
        lines[tail + 29] = "%d" % max(1, round(length_mm * 1e-3 / r.get("cell", 4e-4)))
        lines[tail + 30] = "3"
    values = {"eps2": r["below"][1], "h2": r["below"][0] * 1e-3, "sigma2": r["sigma"], "eps4": r["above"][1],
              "h4": r["above"][0] * 1e-3, "eps5": r["above"][1], "FMIN": f, "FMAX": f}
    for i, line in enumerate(lines):
        key = line.split("=", 1)[0]
        if key in values:
            lines[i] = key + "=" + real(values[key])
        elif key == "NSTEP":
            lines[i] = "NSTEP=1"
        elif key in ("/DEMBL", "/DEMBR"):
            lines[i] = key + "=" + real(plane_mm * 1e-3)
        elif key == "//Options" and r["top"] == "infinite":
            lines[i] = "//Options= %d" % (int(line.split("=")[1]) | 1)  # the top: not closed, not open
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "p.kvx"), "wb") as fh:
        fh.write("\r\n".join(lines).encode("latin-1"))


WARNING = re.compile(r"Warning: the de-embedding standard of the (left|right) side: .*? may be off by up to about "
                     r"([0-9.eE+-]+) in S")
REFUSAL = re.compile(r"Error: the de-embedding standard of the (left|right) side .*?(?:about|up to about) "
                     r"([0-9.eE+-]+)")


def run_one(program, examples, work, r, way, f, threads):
    length, plane = way
    folder = os.path.join(work, r["name"], "b%d" % length, "f%g" % f)
    done = os.path.join(folder, "run.log")
    if not (REUSE and os.path.exists(done)):
        shutil.rmtree(folder, ignore_errors=True)
        make_project(examples, folder, length, plane, r, f)
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
        p = subprocess.run([program, "p.kvx", "/R", "--threads=%d" % threads], cwd=folder, capture_output=True,
                           text=True, timeout=3600, env=env)
        with open(done, "w") as fh:
            fh.write("%d\n%s" % (p.returncode, p.stdout + p.stderr))
    rc, log = open(done).read().split("\n", 1)
    out = {"rc": int(rc), "log": log, "said": 0.0, "refused": None}
    for m in WARNING.finditer(log):
        out["said"] = max(out["said"], float(m.group(2)))
    m = REFUSAL.search(log)
    if m:
        out["refused"] = float(m.group(2))
    raw = os.path.join(folder, "Yp.Y2p")
    out["raw"] = next(iter(read_y(raw).values())) if os.path.exists(raw) else None
    deemb = os.path.join(folder, "DeembYp.y2p")
    out["s"] = s_of(next(iter(read_y(deemb).values()))) if os.path.exists(deemb) else None
    std = os.path.join(folder, "DLYp.y2p")
    out["a"] = attenuation(next(iter(read_y(std).values()))) if os.path.exists(std) else math.nan
    return out


def ideal_s(yc, gamma, length_m):
    """S of a line of admittance yc and propagation gamma [1/m], length_m long, referred to 50 ohm."""
    t = gamma * length_m
    y11, y21 = yc / cmath.tanh(t), -yc / cmath.sinh(t)
    return s_of([[y11, y21], [y21, y11]])


def line_gamma(ya, la, yb, lb, guess):
    """gamma [1/m] with sinh(gamma lb) / sinh(gamma la) = Y21(la) / Y21(lb): the line between two
    wall ports whose own discontinuity is a shunt admittance, which Y21 does not see. Newton from
    guess."""
    ratio = ya[1][0] / yb[1][0]
    la, lb = la * 1e-3, lb * 1e-3
    g = guess
    for _ in range(100):
        fa, fb = cmath.sinh(g * la), cmath.sinh(g * lb)
        h = fb / fa - ratio
        dh = (lb * cmath.cosh(g * lb) * fa - la * cmath.cosh(g * la) * fb) / (fa * fa)
        step = h / dh
        g -= step
        if abs(step) < 1e-13 * abs(g):
            break
    return g


def kj_eps_eff(f_ghz, eps0, r, scale=1.0):
    """Kirschning-Jansen's dispersion of a microstrip's effective permittivity from its static
    value; scale multiplies its P(f) (1: as published, for an open line)."""
    eps, h = r["below"][1], r["below"][0]
    u, fn = r["strip"] / h, f_ghz * h
    p1 = 0.27488 + (0.6315 + 0.525 / (1 + 0.0157 * fn) ** 20) * u - 0.065683 * math.exp(-8.7513 * u)
    p2 = 0.33622 * (1 - math.exp(-0.03442 * eps))
    p3 = 0.0363 * math.exp(-4.6 * u) * (1 - math.exp(-((fn / 38.7) ** 4.97)))
    p4 = 1 + 2.751 * (1 - math.exp(-((eps / 15.916) ** 8)))
    p = p1 * p2 * ((0.1844 + p3 * p4) * fn) ** 1.5763
    return eps - (eps - eps0) / (1 + scale * p)


def fit_dispersion(points, r):
    """eps0 and the scale of P(f) that best give the line's own permittivities where the boxes
    agree (least squares over a grid of scales, eps0 solved for each)."""
    best = None
    for k in range(1, 401):
        scale = k / 100.0
        eps0 = sum(e for _, e in points) / len(points)
        for _ in range(50):
            eps0 += sum(e - kj_eps_eff(f, eps0, r, scale) for f, e in points) / len(points)
        cost = sum((e - kj_eps_eff(f, eps0, r, scale)) ** 2 for f, e in points)
        if best is None or cost < best[0]:
            best = (cost, eps0, scale)
        if len(points) < 3:
            return eps0, 1.0
    return best[1], best[2]


def spread(a, b):
    return max(abs(a[i][j] - b[i][j]) for i in range(2) for j in range(2))


def reference(r, runs):
    """Per frequency: (S of the ideal 6 mm line, how it was found, the miss of the shunt port model
    at each box, yc, eps_eff). gamma from the 6 and 8 mm boxes' Y21 where the 6 and 10 mm boxes
    give the same line (within 0.01 rad over the 6 mm); elsewhere the line's own dispersion:
    Kirschning-Jansen's curve through the permittivities of the frequencies where the boxes agree
    (and of LOW_GHZ), its static value and the scale of its frequency term fitted to them (a covered
    line disperses otherwise than an open one); none for a homogeneous stack. yc from the 6 mm
    box's Y21."""
    out = {}
    homogeneous = r["below"][1] == r["above"][1] and r["top"] == "closed"
    found = {}
    low = runs.get("low")
    if low and low.get(6) and low.get(14):
        k0 = 2 * math.pi * LOW_GHZ * 1e9 / C0
        g = line_gamma(low[6], 6, low[14], 14, 1j * k0 * math.sqrt(r["below"][1]))
        found[LOW_GHZ] = (g, True)
    guess, prev_f = None, None
    for f in r["freqs"]:
        raws = {w[0]: runs[(w, f)]["raw"] for w in WAYS if runs[(w, f)]["raw"] is not None}
        if len(raws) < 3:
            continue
        k0 = 2 * math.pi * f * 1e9 / C0
        if guess is None:
            guess = found[LOW_GHZ][0] * f / LOW_GHZ if LOW_GHZ in found else 1j * k0 * math.sqrt(r["below"][1])
        else:
            guess = guess.real + 1j * guess.imag * f / prev_f
        g = line_gamma(raws[6], 6, raws[8], 8, guess)
        g2 = line_gamma(raws[6], 6, raws[10], 10, g)
        found[f] = (g, abs(g2 - g) * LINE * 1e-3 <= 0.01)
        guess, prev_f = g, f
    points = [(f, -((g / (2 * math.pi * f * 1e9 / C0)) ** 2).real) for f, (g, clean) in found.items() if clean]
    eps0, scale = fit_dispersion(points, r) if points and r["sigma"] == 0 else (None, 1.0)
    for f in r["freqs"]:
        if f not in found:
            continue
        raws = {w[0]: runs[(w, f)]["raw"] for w in WAYS if runs[(w, f)]["raw"] is not None}
        k0 = 2 * math.pi * f * 1e9 / C0
        g, clean = found[f]
        how = "raw 6,8 mm"
        if not clean and r["sigma"] == 0 and eps0:
            e = r["below"][1] if homogeneous else kj_eps_eff(f, eps0, r, scale)
            g = 1j * k0 * math.sqrt(e)
            how = "TEM" if homogeneous else "KJx%.2f" % scale
        yc = -raws[6][1][0] * cmath.sinh(g * 6e-3)
        yp = raws[6][0][0] - yc / cmath.tanh(g * 6e-3)
        miss = {}
        for length, y in raws.items():
            t = g * length * 1e-3
            model = [[yc / cmath.tanh(t) + yp, -yc / cmath.sinh(t)], [-yc / cmath.sinh(t), yc / cmath.tanh(t) + yp]]
            miss[length] = spread(s_of(model), s_of(y))
        out[f] = (ideal_s(yc, g, LINE * 1e-3), how, miss, yc, -(g / k0) ** 2)
    return out


def measure(program, examples, work, rows, jobs, threads):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {(r["name"], w, f): pool.submit(run_one, program, examples, work, r, w, f, threads)
                   for r in rows for w in WAYS for f in r["freqs"]}
        lows = {(r["name"], w): pool.submit(run_one, program, examples, work, r, w, LOW_GHZ, threads)
                for r in rows for w in (WAYS[0], WAYS[3])}
        for r in rows:
            runs = {(w, f): futures[(r["name"], w, f)].result() for w in WAYS for f in r["freqs"]}
            runs["low"] = {w[0]: lows[(r["name"], w)].result()["raw"] for w in (WAYS[0], WAYS[3])}
            yield r, runs, reference(r, runs)


def judge(r, runs, ref):
    """Per way and frequency: (error against the reference, the figure the run stated, refused)."""
    rows = []
    for f in r["freqs"]:
        if f not in ref:
            continue
        for w in WAYS:
            x = runs[(w, f)]
            err = spread(x["s"], ref[f][0]) if x["s"] is not None else math.nan
            rows.append((f, w, err, x["said"], x["refused"], x["a"]))
    return rows


def summary(judged):
    """silent rows over the budget, stated figures below their error, warned rows, false alarms."""
    silent_over = [j for j in judged if j[3] == 0 and j[4] is None and j[2] > BUDGET]
    under = [j for j in judged if j[3] > 0 and j[2] > j[3]]
    warned = [j for j in judged if j[3] > 0]
    false_alarms = [j for j in warned if j[2] < BUDGET]
    refused = [j for j in judged if j[4] is not None]
    worst_silent = max((j[2] for j in judged if j[3] == 0 and j[4] is None), default=0.0)
    worst_ratio = max((j[2] / j[3] for j in warned), default=0.0)
    return silent_over, under, warned, false_alarms, refused, worst_silent, worst_ratio


# The long test's rows: the worst of the table, at the frequencies where they come nearest.
# SILENT: rows whose line does not couple to the box's mode, where a warning is a false alarm.
SILENT = {"sl0.8_eps2.2_w8"}
# Each row on the example's mesh (cells of 0.4 mm, border lines), a finer and a coarser one, the
# strip as a polygon on a uniform grid and meshed by its outline (on the coarser cells), and
# without border lines.
MESHES = {"": {}, "@fine": {"cell": 2e-4}, "@coarse": {"cell": 8e-4}, "@poly": {"polygon": True},
          "@npoly": {"polygon": True, "uniform": False, "cell": 8e-4}, "@noborder": {"border": False}}
CHECKS = {
    "ms0.6_w12_c30": [6.0],
    "ms2.4_eps2.2_w24": [11.0, 11.6, 12.4],
    "ms3_eps4.4_w14": [12.0, 13.2, 13.6],
    "sl0.8_eps2.2_w8": [8.0, 13.0, 18.0],
    "ms0.6_w8_open": [12.0],
    # The thick substrate in 10 to 14 mm boxes, where planes 2 and 4 mm in were silent and 0.047 and
    # 0.064 off; the wide strip under a low lid and the thick substrate in an 8 mm box, where a plane
    # 1 mm in and the automatic standard were off by more than they said.
    "ms1.2_sub1.27_w10": [5.5, 6.0],
    "ms1.2_sub1.27_w12": [5.5, 6.0],
    "ms1.2_sub1.27_w14": [5.5, 6.0],
    "ms1.2_w8_air1.5": [8.0, 12.0],
    "ms1.2_sub1.27_w8": [8.0, 12.0],
    # The example's line where its 6 mm calibration box nears a wavelength (refused at 18 GHz).
    "ms0.6_w8": [14.0, 18.0],
}


def check(program, examples, work, jobs, meshes):
    """Every way of every row above: a refusal names a figure of 1 or more and its cause, an export
    states a figure below 1, a silent way is within BUDGET of the reference and a stated figure is
    at least the way's error (lossless rows: the reference needs a line that does not lose)."""
    # The row's own frequencies give its reference (the line's dispersion is fitted where the boxes
    # agree); the checked ones are judged.
    rows = [dict(r, name=r["name"] + mesh, **variant) for r in ROWS if r["name"] in CHECKS
            for mesh, variant in MESHES.items() if mesh in meshes]
    failures = []
    for r, runs, ref in measure(program, examples, work, rows, jobs, 1):
        for f in CHECKS[r["name"].split("@")[0]]:
            for w in WAYS:
                x = runs[(w, f)]
                name = "%s, %d mm box, %g GHz" % (r["name"], w[0], f)
                if x["refused"] is not None:
                    if x["refused"] < 1 or x["rc"] == 0 or x["s"] is not None:
                        failures.append("%s: refused with a figure of %g, exit %d, de-embedded file %s\n%s"
                                        % (name, x["refused"], x["rc"], x["s"] is not None, x["log"]))
                    if "cannot stand for its line" in x["log"] and "resonates" not in x["log"] \
                            and "propagates" not in x["log"] and "dies by only" not in x["log"]:
                        failures.append("%s: the refusal names no cause\n%s" % (name, x["log"]))
                    continue
                if x["s"] is None or x["rc"] != 0:
                    failures.append("%s: exit %d, no de-embedded results and no refusal\n%s" % (name, x["rc"], x["log"]))
                    continue
                if x["said"] and r["name"].split("@")[0] in SILENT:
                    failures.append("%s: warns (%g) though its line does not couple to the box's mode"
                                    % (name, x["said"]))
                if x["said"] >= 1:
                    failures.append("%s: exported with a stated figure of %g" % (name, x["said"]))
                if r["sigma"] or f not in ref:
                    continue
                err = spread(x["s"], ref[f][0])
                if x["said"] == 0 and err > BUDGET:
                    failures.append("%s: silent and %.3f off the reference" % (name, err))
                if x["said"] and err > x["said"]:
                    failures.append("%s: %.3f off the reference, stated %g" % (name, err, x["said"]))
    for failure in failures:
        print("FAIL: " + failure)
    total = sum(len(CHECKS[r["name"].split("@")[0]]) * len(WAYS) for r in rows)
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in argv if a.startswith("--") and "=" in a)
    if len(args) != 3:
        sys.exit(__doc__)
    program, examples, work = args
    if "--check" in argv:
        shutil.rmtree(work, ignore_errors=True)
        meshes = opts.get("meshes", "all")
        return check(program, examples, work, int(opts.get("jobs", "2")),
                     list(MESHES) if meshes == "all" else ["@" + m if m != "example" else "" for m in meshes.split(",")])
    global REUSE
    REUSE = "--reuse" in argv
    rows = ROWS
    if "rows" in opts:
        wanted = opts["rows"].split(",")
        rows = [r for r in rows if any(re.fullmatch(w, r["name"]) for w in wanted)]
    print("%-20s %5s %5s %5s %6s %6s %6s %s" % ("row", "rows", "warn", "false", "silent", "err/fig", "refused",
                                               "silent over 0.03 / figures under their error"))
    for r, runs, ref in measure(program, examples, work, rows, int(opts.get("jobs", "2")),
                                int(opts.get("threads", "1"))):
        judged = judge(r, runs, ref)
        silent_over, under, warned, false_alarms, refused, worst_silent, worst_ratio = summary(judged)
        print("%-20s %5d %5d %5d %6.3f %6.2f %6d  %s" % (
            r["name"], len(judged), len(warned), len(false_alarms), worst_silent, worst_ratio, len(refused),
            " ".join("%g/%d:%.3f%s" % (j[0], j[1][0], j[2], "" if j[3] == 0 else ">%.3g" % j[3])
                     for j in silent_over + under)), flush=True)
        if "--detail" in argv:
            for f in r["freqs"]:
                if f not in ref:
                    print("   %5g GHz: no reference" % f)
                    continue
                s, how, miss, yc, eps_eff = ref[f]
                ways = "  ".join("%d:%.4f%s" % (w[0], spread(runs[(w, f)]["s"], s) if runs[(w, f)]["s"] else math.nan,
                                                 "" if runs[(w, f)]["refused"] is None and not runs[(w, f)]["said"]
                                                 else ("R%.3g" % runs[(w, f)]["refused"] if runs[(w, f)]["refused"]
                                                       is not None else "W%.3g" % runs[(w, f)]["said"]))
                                 for w in WAYS)
                print("   %5g GHz %-12s Zc %.2f eps %.3f miss %s | %s" % (
                    f, how, 1 / yc.real if yc.real else math.nan, eps_eff.real,
                    ",".join("%d:%.3f" % (k, v) for k, v in sorted(miss.items())), ways), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
