#!/usr/bin/python3
"""Runs PROGRAM ARGS... with the standard streams passed through, then writes the program's peak
resident set size in KiB, the kernel's own high-water mark as wait4 reports it, to the file named
by --report. Exits with the program's status (128 + N when signal N ended it)."""
import ctypes
import os
import signal
import sys

PR_SET_PDEATHSIG = 1


def main():
    if len(sys.argv) < 4 or sys.argv[1] != "--report":
        sys.exit("usage: peak_rss.py --report FILE PROGRAM [ARGS...]")
    report, program = sys.argv[2], sys.argv[3:]
    child = os.fork()
    if child == 0:
        try:
            # Killed with this wrapper, so a test that gives up on it leaves nothing running.
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(signal.SIGKILL))
            os.execv(program[0], program)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(child, 0)
    with open(report, "w") as out:
        out.write("%d\n" % usage.ru_maxrss)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
