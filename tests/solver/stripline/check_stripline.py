# check_stripline.py <de-embedded Y2p file>...: each file holds the de-embedded Y of a 6 mm piece
# of a TEM stripline (relative permittivity 2.2, Cohn's Z0 55.72 ohm). From the line's ABCD
# matrix, cos(beta l) = -(Y11 + Y22) / (2 Y21) and Z0 = 1 / sqrt(Y11 Y22 - Y12 Y21): the effective
# permittivity must be 2.2 within 0.5 % at every frequency, and Z0 within 2 % of Cohn's (the
# strip's mesh makes it about 1 % high) and flat over frequency within 0.5 %.
import cmath
import math
import sys

LENGTH = 6e-3  # [m] between the two reference planes
C0 = 299792458.0
failed = False
for name in sys.argv[1:]:
    rows = []
    with open(name) as f:
        for line in f:
            line = line.split("!")[0].strip()
            if not line or line.startswith("#"):
                continue
            v = [float(x) for x in line.split()]
            rows.append((v[0], [complex(v[1 + 2 * k], v[2 + 2 * k]) for k in range(4)]))
    if len(rows) < 2:
        sys.exit("fewer than two frequencies in " + name)
    z0s = []
    for f, (y11, y12, y21, y22) in rows:
        beta_l = cmath.acos(-(y11 + y22) / (2 * y21)).real
        eps_eff = (beta_l / (2 * math.pi * f * 1e9 / C0 * LENGTH)) ** 2
        z0 = abs(1 / cmath.sqrt(y11 * y22 - y12 * y21))
        z0s.append(z0)
        print("%s: f = %g GHz: eps_eff = %.4f, Z0 = %.2f ohm" % (name, f, eps_eff, z0))
        if abs(eps_eff / 2.2 - 1) > 0.005:
            print("  eps_eff is off 2.2 by more than 0.5 %")
            failed = True
        if abs(z0 / 55.72 - 1) > 0.02:
            print("  Z0 is off 55.72 ohm by more than 2 %")
            failed = True
    if max(z0s) / min(z0s) - 1 > 0.005:
        print("  Z0 varies by more than 0.5 % over frequency")
        failed = True
sys.exit(1 if failed else 0)
