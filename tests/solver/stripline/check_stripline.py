# check_stripline.py <de-embedded Y file>...: each file holds the de-embedded Y of 6 mm of TEM
# stripline (relative permittivity 2.2 throughout): a single strip (two ports, Cohn's Z0 55.72 ohm)
# or a symmetric coupled pair (four ports, its even and odd modes). For each line or mode, from its
# two-port Y: cos(beta l) = -(Y11 + Y22) / (2 Y21) and Z0 = 1 / sqrt(Y11 Y22 - Y12 Y21). The
# effective permittivity of every line and mode must be 2.2 within 0.5 % at every frequency and its
# Z0 flat over frequency within 0.5 %; a single strip's Z0 must be Cohn's within 2 % (its mesh
# makes it about 1 % high). A strip drawn as a polygon with a uniform mesh is held to the same: its
# standards are meshed on the polygon's own grid.
import cmath
import math
import sys

LENGTH = 6e-3  # [m] between the two reference planes
C0 = 299792458.0
COHN_Z0 = 55.72


def frequencies(name):
    """(f [GHz], Y as a list of rows) of each frequency; Touchstone continues long rows."""
    numbers = []
    with open(name) as f:
        for line in f:
            line = line.split("!")[0].strip()
            if line and not line.startswith("#"):
                numbers += [float(x) for x in line.split()]
    ports = 4 if name.lower().endswith("4p") else 2
    width = 1 + 2 * ports * ports
    for k in range(0, len(numbers), width):
        v = numbers[k : k + width]
        flat = [complex(v[1 + 2 * i], v[2 + 2 * i]) for i in range(ports * ports)]
        yield v[0], [flat[r * ports : (r + 1) * ports] for r in range(ports)]


def lines(y):
    """The two-port (Y11, Y12, Y21, Y22) of each line or mode; ports are (left, right) per strip."""
    if len(y) == 2:
        return {"line": (y[0][0], y[0][1], y[1][0], y[1][1])}
    modes = {}
    for sign, mode in ((1, "even"), (-1, "odd")):
        modes[mode] = (y[0][0] + sign * y[0][2], y[0][1] + sign * y[0][3], y[1][0] + sign * y[1][2],
                       y[1][1] + sign * y[1][3])
    return modes


failed = False
for name in sys.argv[1:]:
    tolerance = 0.005
    z0s = {}
    for f, y in frequencies(name):
        for mode, (y11, y12, y21, y22) in lines(y).items():
            beta_l = cmath.acos(-(y11 + y22) / (2 * y21)).real
            eps_eff = (beta_l / (2 * math.pi * f * 1e9 / C0 * LENGTH)) ** 2
            z0 = abs(1 / cmath.sqrt(y11 * y22 - y12 * y21))
            z0s.setdefault(mode, []).append(z0)
            print("%s %s: f = %g GHz: eps_eff = %.4f, Z0 = %.2f ohm" % (name, mode, f, eps_eff, z0))
            if abs(eps_eff / 2.2 - 1) > tolerance:
                print("  eps_eff is off 2.2 by more than %g %%" % (100 * tolerance))
                failed = True
            if mode == "line" and abs(z0 / COHN_Z0 - 1) > 0.02:
                print("  Z0 is off %.2f ohm by more than 2 %%" % COHN_Z0)
                failed = True
    if not z0s:
        sys.exit("no frequency in " + name)
    for mode, values in z0s.items():
        if max(values) / min(values) - 1 > 0.005:
            print("%s %s: Z0 varies by more than 0.5 %% over frequency" % (name, mode))
            failed = True
sys.exit(1 if failed else 0)
