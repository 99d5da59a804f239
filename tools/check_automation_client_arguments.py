#!/usr/bin/python3
"""The automation client refuses a command line it does not take before it calls anything: an entry
of --frequencies that is not a positive number of Hz (an empty one, a word, 0, negative, not
finite), an unknown option, an option without its value. Each ends with status 2 and a message
naming what was refused; none reaches the bus (which this check leaves unreachable on purpose).

usage: check_automation_client_arguments.py <quelmar-automation-client>
"""
import os
import subprocess
import sys

CASES = [
    (["--frequencies", ","], 'entry 1 ("")'),
    (["--frequencies", "1e9,,2e9"], 'entry 2 ("")'),
    (["--frequencies", "abc"], 'entry 1 ("abc")'),
    (["--frequencies", "1e9,0"], 'entry 2 ("0")'),
    (["--frequencies", "-1e9"], 'entry 1 ("-1e9")'),
    (["--frequencies", "1e9,nan"], 'entry 2 ("nan")'),
    (["--frequencies", "inf"], 'entry 1 ("inf")'),
    (["--frequency", "1e9"], 'unknown option "--frequency"'),
    (["--save-project"], "--save-project needs a value"),
]


def main():
    client = sys.argv[1]
    # No bus: a command line taken by mistake fails there, with another status and message.
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/quelmar-no-bus")
    failures = []
    for args, words in CASES:
        done = subprocess.run([client, "--program", "/bin/false"] + args, env=env, capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 2 or words not in done.stderr or done.stdout:
            failures.append("%s: status %d\n%s%s" % (args, done.returncode, done.stdout, done.stderr))
    for failure in failures:
        print(failure)
    print("%d passed, %d failed" % (len(CASES) - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
