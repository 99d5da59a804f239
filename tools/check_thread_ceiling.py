#!/usr/bin/python3
"""A "/R" run under OPENBLAS_NUM_THREADS=1, or with the program's own "--threads=1", computes on
one thread: the process never holds a second one (no sweep worker, fill thread or BLAS thread,
nor the pool OpenBLAS starts for every core when it loads), sampled every millisecond while it
runs, and its CPU time stays within 5 % of its wall time (an idle BLAS worker spinning after a call
would add CPU time beyond it).
Usage: check_thread_ceiling.py <quelmar-run> <examples folder> <scratch folder>"""
import os
import shutil
import sys
import time


def run_once(program, project, env, options):
    start = time.monotonic()
    with open(os.devnull, "wb") as quiet:
        pid = os.fork()
        if pid == 0:
            os.dup2(quiet.fileno(), 2)
            os.execve(program, [program, project, "/R", *options], env)
    most = 0
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        try:
            most = max(most, len(os.listdir(f"/proc/{pid}/task")))
        except OSError:
            pass
        time.sleep(0.001)
    wall = time.monotonic() - start
    return os.waitstatus_to_exitcode(status), most, usage.ru_utime + usage.ru_stime, wall


def main():
    program, examples, scratch = sys.argv[1:4]
    failed = False
    cases = [
        ("OPENBLAS_NUM_THREADS=1", "open_stub_notch", {"OPENBLAS_NUM_THREADS": "1"}, []),
        ("--threads=1", "open_stub_notch", {}, ["--threads=1"]),
        ("--threads=1", "microstrip_through", {}, ["--threads=1"]),
    ]
    for name, example, extra, options in cases:
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        project = os.path.join(scratch, example + ".kvx")
        shutil.copy(os.path.join(examples, example + ".kvx"), project)
        env = dict(os.environ)
        for key in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"):
            env.pop(key, None)
        env.update(extra)
        status, most, cpu, wall = run_once(program, project, env, options)
        print(f"{example} under {name}: {most} thread(s) at most, CPU {cpu:.3f} s, wall {wall:.3f} s")
        if status != 0:
            print(f"  the run failed with status {status}")
            failed = True
        elif most > 1:
            print(f"  the run held {most} threads at once")
            failed = True
        # A small allowance covers the clocks' granularity on a short run.
        elif cpu > 1.05 * wall + 0.02:
            print("  the CPU time exceeds the wall time: another thread computed or spun")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
