#!/usr/bin/env python3
"""Peak memory of korvalen-read while an RFC 2217 server floods its line.

tests/serial/flood_peer.py sends one kind of Telnet traffic as fast as the connection takes it:
escaped data (0xFF doubled), modem-state notifications or option requests. For each kind
korvalen-read reads a server that floods from its first byte and has no printer behind it (the
read must end as a silent line does, status 3); then the notifications go between korvalen-emu's
answers (the read must give the whole export, status 0). Each row prints the status, the wall
time and the peak resident set size as the kernel counts it (wait4, as /usr/bin/time -v does).
--load N keeps N busy processes running beside it, for a loaded machine. Fails when a peak is
above --limit MiB or a read ends otherwise than it should.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..")
PEER = os.path.join(SOURCE, "tests", "serial", "flood_peer.py")
FIXTURE = "fp700-small"


def start_listening(command):
    """Starts a server that prints its address or port on its first line; returns both."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    first = process.stdout.readline().strip()
    return process, first


def measured(command, out):
    """Runs korvalen-read; returns its status, wall time and peak RSS in KiB."""
    started = time.monotonic()
    with open(os.devnull, "w") as quiet:
        child = subprocess.Popen(command + ["--out", out], stdout=quiet, stderr=quiet)
        _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, time.monotonic() - started, usage.ru_maxrss


def flood_read(paths, work, flood, through_emulator):
    emulator = None
    peer_command = [sys.executable, PEER, "--flood", flood]
    if through_emulator:
        emulator, address = start_listening([paths["emu"], "--fixture", FIXTURE, "--baud", "0"])
        peer_command += ["--upstream", address.split("//", 1)[1]]
    else:
        peer_command += ["--from-start"]
    peer, listening = start_listening(peer_command)
    try:
        port = listening.split(":")[-1].strip()
        out = os.path.join(work, f"{flood}-{int(through_emulator)}.log")
        status, wall, peak = measured([paths["read"], "--model", "fp700", "--port",
                                       f"rfc2217://127.0.0.1:{port}"], out)
    finally:
        peer.kill()
        peer.wait()
        if emulator:
            emulator.kill()
            emulator.wait()
    exported = through_emulator and status == 0 and filecmp.cmp(
        out, os.path.join(SOURCE, "emulator", "fixtures", FIXTURE + ".export"), shallow=False)
    return status, wall, peak, exported


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--limit", type=int, default=64, help="highest peak allowed, MiB")
    parser.add_argument("--load", type=int, default=0, help="busy processes beside the reads")
    parser.add_argument("--runs", type=int, default=1, help="reads of each kind")
    args = parser.parse_args()
    paths = {"emu": os.path.join(args.build, "app", "korvalen-emu"),
             "read": os.path.join(args.build, "app", "korvalen-read")}

    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(args.load)]
    cases = [("data", False, 3), ("notifications", False, 3), ("negotiations", False, 3),
             ("notifications", True, 0)]
    ok = True
    try:
        with tempfile.TemporaryDirectory() as work:
            print(f"{'flood':<14} {'printer':<8} {'status':>6} {'time':>7} {'peak RSS':>10}"
                  f"  export", flush=True)
            for flood, through_emulator, expected in cases:
                for _ in range(args.runs):
                    status, wall, peak, exported = flood_read(paths, work, flood,
                                                              through_emulator)
                    good = status == expected and peak <= args.limit * 1024 and (
                        exported or not through_emulator)
                    ok = ok and good
                    print(f"{flood:<14} {'yes' if through_emulator else 'no':<8} {status:>6}"
                          f" {wall:>6.1f}s {peak / 1024:>7.1f} MiB"
                          f"  {('identical' if exported else 'DIFFERS') if through_emulator else '-'}"
                          f"{'' if good else '  FAILED'}", flush=True)
    finally:
        for process in busy:
            process.kill()
            process.wait()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
