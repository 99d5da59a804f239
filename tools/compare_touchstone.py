#!/usr/bin/python3
"""Compares the Touchstone files a run wrote with the reference files kept for it.

Usage: compare_touchstone.py <reference folder> <run folder> [relative tolerance]

Every Touchstone file of the reference folder must be in the run folder, and the run folder may
hold no Touchstone file the references lack. Option lines ("#") must be equal; comment lines
("!") are not compared. The numbers of a frequency's data (its line and the lines that continue
it) must agree within the tolerance relative to the largest magnitude among that frequency's
parameters, the scale of the matrix the solve worked on, and the frequencies must be equal: the same build on the same machine writes
the same bits, but OpenBLAS picks its kernels by processor, and another kernel sums in another
order, which moves the last digits. The default, 5e-12, lets that round-off pass and nothing a
change to the numerics would do. A failure names the file, the frequency and the largest
difference.
"""
import os
import re
import sys

TOUCHSTONE = re.compile(r"\.[syz]\d+p$", re.IGNORECASE)


def frequencies(path):
    """The option lines and, per frequency, its numbers (the frequency first)."""
    options, points = [], []
    with open(path, encoding="latin-1") as f:
        for line in f:
            text = line.split("!", 1)[0].strip()
            if not text:
                continue
            if text.startswith("#"):
                options.append(" ".join(text.upper().split()))
                continue
            numbers = [float(v) for v in text.split()]
            # A line with an odd count of numbers opens a frequency: the frequency and its pairs.
            if len(numbers) % 2 == 1 or not points:
                points.append(numbers)
            else:
                points[-1].extend(numbers)
    return options, points


def compare(reference, produced, tolerance):
    """None when the two agree, else the reason."""
    ref_options, ref_points = frequencies(reference)
    options, points = frequencies(produced)
    if options != ref_options:
        return f"option line {options} differs from the reference's {ref_options}"
    if len(points) != len(ref_points):
        return f"{len(points)} frequencies where the reference has {len(ref_points)}"
    worst, where = 0.0, None
    for ref, got in zip(ref_points, points):
        if len(ref) != len(got):
            return f"at {ref[0]} {len(got)} numbers where the reference has {len(ref)}"
        if ref[0] != got[0]:
            return f"frequency {got[0]} where the reference has {ref[0]}"
        scale = max((abs(v) for v in ref[1:]), default=0.0) or 1.0
        for i, (a, b) in enumerate(zip(ref[1:], got[1:]), 1):
            difference = abs(a - b) / scale
            if difference > worst:
                worst, where = difference, (ref[0], i, a, b)
    if worst > tolerance:
        frequency, i, a, b = where
        return (f"largest relative difference {worst:.3g} (tolerance {tolerance:g}) at frequency "
                f"{frequency}, its number {i} after the frequency: {b!r} where the reference has {a!r}")
    return None


def touchstone_files(folder):
    return sorted(n for n in os.listdir(folder) if TOUCHSTONE.search(n))


def main():
    reference_folder, run_folder = sys.argv[1:3]
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 5e-12
    expected = touchstone_files(reference_folder)
    produced = touchstone_files(run_folder)
    failures = []
    if not expected:
        failures.append(f"{reference_folder}: no reference Touchstone file")
    for name in sorted(set(produced) - set(expected)):
        failures.append(f"{name}: written by the run, but there is no reference for it")
    for name in expected:
        if name not in produced:
            failures.append(f"{name}: not written by the run")
            continue
        reason = compare(os.path.join(reference_folder, name), os.path.join(run_folder, name),
                         tolerance)
        if reason:
            failures.append(f"{name}: {reason}")
        else:
            print(f"{name}: same as the reference within {tolerance:g}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
