#!/usr/bin/python3
"""A "/R" run under OPENBLAS_NUM_THREADS=1 computes on one thread: the process never holds a
second one (no sweep worker, fill thread or BLAS thread), sampled every millisecond while it runs.
Usage: check_thread_ceiling.py <quelmar-run> <examples folder> <scratch folder>"""
import os
import shutil
import subprocess
import sys
import time


def main():
    program, examples, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    project = os.path.join(scratch, "open_stub_notch.kvx")
    shutil.copy(os.path.join(examples, "open_stub_notch.kvx"), project)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    env.pop("OMP_NUM_THREADS", None)
    run = subprocess.Popen([program, project, "/R"], env=env, stderr=subprocess.DEVNULL)
    most = 0
    while run.poll() is None:
        try:
            most = max(most, len(os.listdir(f"/proc/{run.pid}/task")))
        except OSError:
            pass
        time.sleep(0.001)
    if run.returncode != 0:
        print(f"the run failed with status {run.returncode}")
        return 1
    if most > 1:
        print(f"the run held {most} threads at once under OPENBLAS_NUM_THREADS=1")
        return 1
    print("one thread throughout")
    return 0


if __name__ == "__main__":
    sys.exit(main())
