#!/usr/bin/python3
"""The automation client's Y matrices, from "quelmar -EMBEDDING" over the session bus, against the
Touchstone output of the same structure saved as a project and computed by quelmar-run /R; and a
project whose de-embedding /R refuses fails the host's Simulate as it fails /R."""
import glob
import os
import shutil
import stat
import subprocess
import sys

client, program, run, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
project = os.path.join(work, "line.kvx")
out = subprocess.run([client, "--program", program, "--save-project", project], check=True,
                     capture_output=True, text=True, timeout=600)
hosted = [[float(v) for v in line.split()] for line in out.stdout.splitlines() if line.strip()]
assert len(hosted) == 3 and all(len(row) == 9 for row in hosted), out.stdout + out.stderr

subprocess.run([run, project, "/R"], check=True, timeout=600)
# De-embedding is on and both walls carry ports: the host gets the de-embedded matrices.
touchstone = [f for f in glob.glob(os.path.join(work, "DeembY*")) if f.lower().endswith(".y2p")]
assert len(touchstone) == 1, touchstone
numbers = []
with open(touchstone[0]) as f:
    for line in f:
        if line.startswith("#"):
            assert "RI" in line.upper(), line
            continue
        if line.startswith("!"):
            continue
        numbers += [float(v) for v in line.split()]
assert len(numbers) == 27, numbers

for k, row in enumerate(hosted):
    ref = numbers[9 * k:9 * k + 9]
    assert abs(row[0] - ref[0] * 1e9) <= 1e-6 * row[0], (row[0], ref[0])
    for i in range(4):
        h = complex(row[1 + 2 * i], row[2 + 2 * i])
        r = complex(ref[1 + 2 * i], ref[2 + 2 * i])
        assert abs(h - r) <= 1e-9 * abs(r), (k, i, h, r)
print("hosted Y equals the unattended run's at", len(hosted), "frequencies")

# The example with both reference planes at 5 mm in its 10 mm box: they meet, and nothing is left to
# de-embed to. "/R" keeps the raw results and exits 1; the host is told as much: the client's
# Simulate fails, and the host's log ends with the verdict and its reason, not "Done".
examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
with open(os.path.join(examples, "microstrip_through.kvx"), "rb") as f:
    lines = f.read().split(b"\r\n")
lines[119] = b"/DEMBL= 5.00000000000000E-0003"
lines[120] = b"/DEMBR= 5.00000000000000E-0003"
meet = os.path.join(work, "meet.kvx")
with open(meet, "wb") as f:
    f.write(b"\r\n".join(lines))
hosted = subprocess.run([client, "--program", program, "--load-project", meet, "--frequencies", "1e9,2e9,3e9"],
                        capture_output=True, text=True, timeout=600)
log = [l[len("host dialog: "):] for l in hosted.stderr.splitlines() if l.startswith("host dialog: ")]
reason = "the de-embedded results have not been exported: the reference planes of the left and right sides meet"
assert hosted.returncode != 0 and "Simulate failed" in hosted.stderr, (hosted.returncode, hosted.stderr)
assert log[-2:] == ["Ended with errors", reason], log
assert hosted.stdout == "", hosted.stdout
unattended = subprocess.run([run, meet, "/R"], capture_output=True, text=True, timeout=600)
assert unattended.returncode == 1, (unattended.returncode, unattended.stderr)
print("planes that meet: the host's Simulate fails with the reason, as /R exits 1")

# --save-project onto what no writer replaces: the client fails, says why, and the node stays as it
# was. The device is a twin of /dev/full made in the scratch folder (root only), never the real one.
def identity(path):
    st = os.lstat(path)
    return (stat.S_IFMT(st.st_mode), st.st_rdev, st.st_ino)

kinds = [("FIFO", lambda p: os.mkfifo(p)), ("folder", lambda p: os.mkdir(p)),
         ("device twin", lambda p: os.mknod(p, 0o666 | stat.S_IFCHR, os.makedev(1, 7)))]
for kind, make in kinds:
    target = os.path.join(work, "node.kvx")
    try:
        make(target)
    except OSError as e:
        print("%s skipped: %s (mknod needs root)" % (kind, e))
        continue
    before = identity(target)
    refused = subprocess.run([client, "--program", program, "--save-project", target],
                             capture_output=True, text=True, timeout=600)
    assert refused.returncode != 0, (kind, refused.stdout, refused.stderr)
    assert target + " is not a regular file" in refused.stderr, (kind, refused.stderr)
    assert identity(target) == before, kind
    os.rmdir(target) if kind == "folder" else os.unlink(target)
    print("--save-project onto a", kind, "refused and left as it was")
