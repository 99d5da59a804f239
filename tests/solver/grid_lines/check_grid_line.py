# check_grid_line.py <tolerance> <reference> <de-embedded Y file>...: each file holds the
# de-embedded two-port Y of 6 mm of line. At every frequency cos(beta l) = -(Y11 + Y22) / (2 Y21)
# gives the effective permittivity, which must be the reference within <tolerance> (relative): the
# reference is a number (a TEM line's relative permittivity) or another such file (the same line
# drawn otherwise, frequency by frequency). The largest singular value of S (50 ohm) must not
# exceed 1 + 1e-3 (a passive line). Prints one row per file: eps_eff and the largest singular value
# over the sweep.
import cmath
import math
import sys

LENGTH = 6e-3  # [m] between the two reference planes
C0 = 299792458.0
Z0 = 50.0


def frequencies(name):
    """(f [GHz], [[Y11, Y12], [Y21, Y22]]) of each frequency."""
    numbers = []
    with open(name) as f:
        for line in f:
            line = line.split("!")[0].strip()
            if line and not line.startswith("#"):
                numbers += [float(x) for x in line.split()]
    for k in range(0, len(numbers) - 8, 9):
        v = numbers[k : k + 9]
        y = [complex(v[1 + 2 * i], v[2 + 2 * i]) for i in range(4)]
        yield v[0], [[y[0], y[1]], [y[2], y[3]]]


def largest_singular_value(y):
    """Of S = (I + Z0 Y)^-1 (I - Z0 Y), from the trace and determinant of S^H S."""
    a = [[1 - Z0 * y[0][0], -Z0 * y[0][1]], [-Z0 * y[1][0], 1 - Z0 * y[1][1]]]
    b = [[1 + Z0 * y[0][0], Z0 * y[0][1]], [Z0 * y[1][0], 1 + Z0 * y[1][1]]]
    det = b[0][0] * b[1][1] - b[0][1] * b[1][0]
    inv = [[b[1][1] / det, -b[0][1] / det], [-b[1][0] / det, b[0][0] / det]]
    s = [[sum(inv[i][k] * a[k][j] for k in range(2)) for j in range(2)] for i in range(2)]
    t = sum(abs(s[i][j]) ** 2 for i in range(2) for j in range(2))
    d = abs(s[0][0] * s[1][1] - s[0][1] * s[1][0]) ** 2
    return math.sqrt((t + math.sqrt(max(t * t - 4 * d, 0))) / 2)


def line(name):
    """{f: (eps_eff, largest singular value of S)} of a file."""
    out = {}
    for f, y in frequencies(name):
        if not all(math.isfinite(abs(v)) for row in y for v in row):
            out[f] = (float("nan"), float("inf"))
            continue
        beta_l = cmath.acos(-(y[0][0] + y[1][1]) / (2 * y[1][0])).real
        out[f] = ((beta_l / (2 * math.pi * f * 1e9 / C0 * LENGTH)) ** 2, largest_singular_value(y))
    return out


tolerance = float(sys.argv[1])
try:
    reference = float(sys.argv[2])
    expected = lambda f: reference
except ValueError:
    reference_line = line(sys.argv[2])
    expected = lambda f: reference_line.get(f, (float("nan"),))[0]
failed = False
for name in sys.argv[3:]:
    points = line(name)
    eps = [e for e, _ in points.values()]
    sigma = [s for _, s in points.values()]
    bad = not points or any(not abs(e / expected(f) - 1) <= tolerance for f, (e, _) in points.items())
    active = any(not s <= 1 + 1e-3 for s in sigma)
    print("%-40s eps_eff %8.4f..%8.4f  largest singular value of S %.6f..%.6f%s%s" %
          (name, min(eps, default=0), max(eps, default=0), min(sigma, default=0), max(sigma, default=0),
           "  eps_eff off" if bad else "", "  not passive" if active else ""))
    failed = failed or bad or active
sys.exit(1 if failed else 0)
