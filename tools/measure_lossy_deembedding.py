#!/usr/bin/python3
"""Measures how far the lossy de-embedding caution is from what the de-embedding is off by.

The same 6 mm of microstrip (examples/microstrip_through.kvx) is de-embedded four ways through
"/R": a 6 mm long box with its planes at the walls (the automatic standard), and 8, 10 and 14 mm
boxes with planes 1, 2 and 4 mm from the walls. Each row of the table varies the box's width
across the line, the strip's width, the substrate's conductivity or loss tangent, its
permittivity, its height and the air above it. Per row and frequency it reports the largest difference in S
between two ways that do not warn there, the largest between any two, the largest share of the
sum of their two expected errors a difference takes (between ways that do not warn, and between
any two), and per way the feed's attenuation (from the left standard's file, as the run reads
it), the error the run expects (its loss, and the box's lowest mode along the feed carried over
the piece, recomputed from the standard's file and the row's stack) and whether it warned. A row passes when every two
ways that do not warn differ by no more than the sum of their expected errors.

usage: measure_lossy_deembedding.py <quelmar-run> <examples folder> <work folder> [--jobs=N]
       [--steps=N] [--fmax=GHz] [--rows=<pattern>,<pattern>...] [--detail]
Prints a table (one line per row) and, with --detail, one line per row and frequency.
"""
import cmath
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys

from check_lossy_deembedding import expected_error, feed_mode, read_y as read_touchstone, real, s_of

WAYS = [(6, 0), (8, 1), (10, 2), (14, 4)]  # box length and plane distance [mm]
BUDGET = 0.03
STEPS = 6  # frequencies from 1 to 6 GHz; --steps=N for a finer sweep
FMAX = 6  # [GHz] the sweep from 1 GHz; --fmax=12 for the wider one


def make_project(examples, folder, length_mm, plane_mm, row):
    """row: dict of width (box across the line), strip, sigma, tand, eps, substrate and air
    (the heights) [mm, S/m]."""
    with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    lines[2] = real(length_mm * 1e-3)
    lines[3] = real(row["width"] * 1e-3)
    shape = lines.index("Rectangle")
    lines[shape + 2] = real((row["width"] - row["strip"]) / 2 * 1e-3)
    lines[shape + 3] = real(length_mm * 1e-3)
    lines[shape + 4] = real(row["strip"] * 1e-3)
    for i, line in enumerate(lines):
        if line.startswith("sigma2="):
            lines[i] = "sigma2=" + real(row["sigma"])
        elif line.startswith("tand2="):
            lines[i] = "tand2=" + real(row["tand"])
        elif line.startswith("eps2="):
            lines[i] = "eps2=" + real(row["eps"])
        elif line.startswith("h2="):
            lines[i] = "h2=" + real(row["substrate"] * 1e-3)
        elif line.startswith("h4="):
            lines[i] = "h4=" + real(row["air"] * 1e-3)
        elif line.startswith(("/DEMBL=", "/DEMBR=")):
            lines[i] = line[:7] + real(plane_mm * 1e-3)
        elif line.startswith("NSTEP="):
            lines[i] = "NSTEP=%d" % row["steps"]
        elif line.startswith("FMAX="):
            lines[i] = "FMAX=" + real(row["fmax"])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "p.kvx"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))


def attenuation(yd):
    """The piece's image attenuation [Np], as PieceAttenuation reads it."""
    y11, y22, y21 = yd[0][0], yd[1][1], yd[1][0]
    if y21 == 0:
        return math.inf
    return cmath.acosh(cmath.sqrt(y11 * y22) / y21).real


def logged_warnings(log):
    """The frequencies the log's warnings list (their count, as the log elides a long list) and
    the largest error they give."""
    listed, more, said = set(), 0, 0.0
    for m in re.finditer(r"Warning: the de-embedding standard of the (left|right) side: .*? the de-embedded "
                         r"results at ([0-9., ]+?) GHz(?: and (\d+) more frequencies from [0-9.]+ to [0-9.]+ GHz)? "
                         r"may be off by up to about ([0-9.eE+-]+)", log):
        if m.group(1) == "left":
            listed |= {round(float(f), 9) for f in m.group(2).split(",")}
            more = int(m.group(3) or 0)
        said = max(said, float(m.group(4)))
    return listed, len(listed) + more, said


def run_way(program, examples, work, name, row, way):
    length, plane = way
    folder = os.path.join(work, name, "b%d" % length)
    shutil.rmtree(folder, ignore_errors=True)
    make_project(examples, folder, length, plane, row)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    r = subprocess.run([program, "p.kvx", "/R", "--threads=1"], cwd=folder, capture_output=True, text=True,
                       timeout=3600, env=env)
    log = r.stdout + r.stderr
    result = {"way": way, "rc": r.returncode, "refused": "loses too much" in log}
    listed, count, result["said"] = logged_warnings(log)
    deemb = os.path.join(folder, "DeembYp.y2p")
    result["s"] = {f: s_of(y) for f, y in read_touchstone(deemb).items()} if os.path.exists(deemb) else {}
    std = os.path.join(folder, "DLYp.y2p")
    pieces = read_touchstone(std) if os.path.exists(std) else {}
    result["a"] = {f: attenuation(y) for f, y in pieces.items()}
    # The left side's warning, recomputed from its standard by the rule the program follows; where
    # the log lists its frequencies (or only their count) the two must agree.
    modes = {f: feed_mode(f, row["width"], row["substrate"], row["eps"], row["sigma"], row["air"], row["tand"])
             for f in pieces}
    result["ratio"] = {f: m["ratio"] for f, m in modes.items()}
    result["e"] = {f: expected_error(y, modes[f], f, plane if plane else length / 2, length)
                   for f, y in pieces.items()}
    result["warned"] = {f for f, e in result["e"].items() if e > BUDGET}
    if result["s"] and (not listed <= result["warned"] or count != len(result["warned"])):
        result["mismatch"] = "log warns at %s (%d), the standards' files at %s" % (sorted(listed), count,
                                                                               sorted(result["warned"]))
    return result


def spread(s1, s2):
    return max(abs(s1[r][c] - s2[r][c]) for r in range(2) for c in range(2))


def row_table():
    base = {"width": 8, "strip": 0.6, "sigma": 0, "tand": 0, "eps": 10.2, "air": 3, "substrate": 0.635,
            "steps": STEPS, "fmax": FMAX}
    rows = []
    for width in (6, 8, 12, 16):
        for strip in (0.6, 1.2):
            for sigma in (0, 10, 20, 30, 60, 100):
                rows.append(("w%g_s%g_c%g" % (width, strip, sigma), dict(base, width=width, strip=strip, sigma=sigma)))
    for width in (8, 16):
        for tand in (0.3, 3, 6):
            rows.append(("w%g_s0.6_tand%g" % (width, tand), dict(base, width=width, tand=tand)))
        for sigma in (0, 10, 20):
            rows.append(("w%g_s0.6_c%g_air1.5" % (width, sigma), dict(base, width=width, sigma=sigma, air=1.5)))
            rows.append(("w%g_s0.6_c%g_air6" % (width, sigma), dict(base, width=width, sigma=sigma, air=6)))
            rows.append(("w%g_s0.6_c%g_eps4" % (width, sigma), dict(base, width=width, sigma=sigma, eps=4.0)))
            rows.append(("w%g_s0.3_c%g" % (width, sigma), dict(base, width=width, strip=0.3, sigma=sigma)))
    for sigma in (0, 5, 15, 25, 40):
        rows.append(("w16_s0.6_c%g_air1" % sigma, dict(base, width=16, sigma=sigma, air=1)))
    for sigma in (15, 40):
        rows.append(("w16_s0.6_c%g" % sigma, dict(base, width=16, sigma=sigma)))
    # Small losses, where the ways warn last; the thick substrate in the widest boxes; the low lid
    # over a lossy line.
    for width in (8, 12, 16):
        for sigma in (3, 5):
            rows.append(("w%g_s0.6_c%g" % (width, sigma), dict(base, width=width, sigma=sigma)))
    rows.append(("w8_s1.2_c5", dict(base, strip=1.2, sigma=5)))
    for width in (12, 16):
        for sigma in (0, 5, 10):
            rows.append(("w%g_s1.2_c%g_sub1.27" % (width, sigma), dict(base, width=width, strip=1.2, sigma=sigma,
                                                                       substrate=1.27)))
    for sigma in (10, 20):
        rows.append(("w16_s0.6_c%g_air1" % sigma, dict(base, width=16, sigma=sigma, air=1)))
    for width in (10, 14):
        for sigma in (0, 10, 20):
            rows.append(("w%g_s0.6_c%g" % (width, sigma), dict(base, width=width, sigma=sigma)))
            rows.append(("w%g_s0.6_c%g_eps2.2" % (width, sigma), dict(base, width=width, sigma=sigma, eps=2.2)))
            rows.append(("w%g_s0.6_c%g_sub0.254" % (width, sigma), dict(base, width=width, sigma=sigma,
                                                                        substrate=0.254)))
            rows.append(("w%g_s1.2_c%g_sub1.27" % (width, sigma), dict(base, width=width, strip=1.2, sigma=sigma,
                                                                       substrate=1.27)))
    return rows


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in argv if a.startswith("--") and "=" in a)
    detail = "--detail" in argv
    if len(args) != 3:
        sys.exit(__doc__)
    program, examples, work = args
    jobs = int(opts.get("jobs", "3"))
    global STEPS, FMAX
    STEPS = int(opts.get("steps", STEPS))
    FMAX = float(opts.get("fmax", FMAX))
    rows = row_table()
    if "rows" in opts and opts["rows"] != "all":
        wanted = opts["rows"].split(",")
        rows = [r for r in rows if any(re.fullmatch(w, r[0]) for w in wanted)]
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {(name, way): pool.submit(run_way, program, examples, work, name, row, way)
                   for name, row in rows for way in WAYS}
        print("%-24s %7s %7s %6s %6s %5s %7s  %s" % ("row", "quiet", "all", "quiet/", "all/", "GHz", "caution",
                                                      "per way at the worst frequency: a[dB]:expected(warned/refused)"))
        failing = 0
        for name, row in rows:
            results = [futures[(name, way)].result() for way in WAYS]
            for r in results:
                if "mismatch" in r:
                    print("%s, %d mm box: %s" % (name, r["way"][0], r["mismatch"]))
            freqs = sorted(set().union(*(r["s"].keys() for r in results)) | set().union(*(r["a"].keys() for r in results)))
            worst_quiet, worst_all, at = 0.0, 0.0, None
            share_quiet, share_all = 0.0, 0.0
            lines = []
            for f in freqs:
                have = [r for r in results if f in r["s"]]
                quiet = [r for r in have if f not in r["warned"]]
                q = max((spread(x["s"][f], y["s"][f]) for i, x in enumerate(quiet) for y in quiet[i + 1:]), default=0)
                al = max((spread(x["s"][f], y["s"][f]) for i, x in enumerate(have) for y in have[i + 1:]), default=0)
                for i, x in enumerate(have):
                    for y in have[i + 1:]:
                        share = spread(x["s"][f], y["s"][f]) / (x["e"][f] + y["e"][f])
                        share_all = max(share_all, share)
                        if x in quiet and y in quiet:
                            share_quiet = max(share_quiet, share)
                ways = " ".join("%4.1f:%.3f%s" % (8.685889638 * r["a"].get(f, math.nan), r["e"].get(f, math.nan),
                                                 "R" if f not in r["s"] else ("W" if f in r["warned"] else "-"))
                                for r in results)
                lines.append("   %5g GHz quiet %.4f all %.4f  %s" % (f, q, al, ways))
                if q > worst_quiet or at is None:
                    worst_quiet, at, at_ways = q, f, ways
                worst_all = max(worst_all, al)
            said = max(r["said"] for r in results)
            mark = " FAIL" if share_quiet > 1 else ""
            failing += bool(mark)
            print("%-24s %7.4f %7.4f %6.3f %6.3f %5g %7.3g  %s%s" % (name, worst_quiet, worst_all, share_quiet, share_all,
                                                                  at or 0, said, at_ways if at else "", mark), flush=True)
            if detail:
                print("\n".join(lines), flush=True)
        print("rows where ways that do not warn differ by more than the sum of their expected errors: %d of %d"
              % (failing, len(rows)))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
