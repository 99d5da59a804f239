# check_inductor.py <Y1p file>: the one-port's input impedance Z = 1/Y11 must be inductive
# (positive reactance) at every frequency of the sweep and its reactance must rise with frequency,
# as the reactance of any lossless one-port does below its first self-resonance.
import sys

rows = []
with open(sys.argv[1]) as f:
    for line in f:
        line = line.split("!")[0].strip()
        if not line or line.startswith("#"):
            continue
        values = [float(v) for v in line.split()]
        rows.append((values[0], complex(values[1], values[2])))
if len(rows) < 2:
    sys.exit("fewer than two frequencies in " + sys.argv[1])
reactance = [(f, (1 / y).imag) for f, y in rows]
for f, x in reactance:
    print("f = %g: X = %.4g ohm" % (f, x))
if any(x <= 0 for _, x in reactance):
    sys.exit("the spiral is not inductive")
if any(b[1] <= a[1] for a, b in zip(reactance, reactance[1:])):
    sys.exit("the reactance does not rise with frequency")
