#!/usr/bin/env python3
"""Reads in a row through korvalen-emu with a share of its answers corrupted.

A clean read of a generated memory gives the reference export; then, for each corruption rate,
one korvalen-emu answers --reads reads in a row with that share of its answers sent with a
flipped bit, and every export must be identical to the reference. Prints one line per rate:
reads, identical exports, retransmissions (host frames that repeat the one before, from the
emulator's frame log) and the time the reads took. Exits non-zero when an export differs or a
read fails.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile
import time


def retransmissions(log):
    hosts = []
    with open(log) as lines:
        for line in lines:
            parts = line.split()
            if len(parts) >= 4 and parts[1] == "host":
                hosts.append(parts[3])
    return sum(1 for a, b in zip(hosts, hosts[1:]) if a == b)


def run_reads(args, paths, work, rate, reads, reference=None):
    log = os.path.join(work, f"frames-{rate}.log")
    emu = subprocess.Popen([paths["emu"], "--model", args.model, "--generate", str(args.z),
                            "--baud", str(args.baud), "--corrupt", str(rate),
                            "--noise-seed", str(args.seed), "--frame-log", log],
                           stdout=subprocess.PIPE, text=True)
    identical = 0
    failed = 0
    started = time.monotonic()
    try:
        address = emu.stdout.readline().strip()
        for n in range(reads):
            out = os.path.join(work, f"export-{rate}-{n}.log")
            done = subprocess.run([paths["read"], "--model", args.model, "--port", address,
                                   "--out", out], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            if done.returncode != 0:
                failed += 1
            elif reference is None or filecmp.cmp(out, reference, shallow=False):
                identical += 1
            if reference is not None and os.path.exists(out):
                os.remove(out)
    finally:
        emu.terminate()
        emu.wait()
    return {"rate": rate, "reads": reads, "identical": identical, "failed": failed,
            "retransmissions": retransmissions(log), "time": time.monotonic() - started}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--reads", type=int, default=100, help="reads per corruption rate")
    parser.add_argument("--z", type=int, default=30, help="Z reports of the generated memory")
    parser.add_argument("--model", default="fp700")
    parser.add_argument("--baud", type=int, default=38400)
    parser.add_argument("--rates", default="0.05,0.20", help="corruption rates, comma separated")
    parser.add_argument("--seed", type=int, default=1, help="seed of the corruption")
    args = parser.parse_args()
    paths = {"emu": os.path.join(args.build, "app", "korvalen-emu"),
             "read": os.path.join(args.build, "app", "korvalen-read")}

    with tempfile.TemporaryDirectory() as work:
        clean = run_reads(args, paths, work, 0, 1)
        reference = os.path.join(work, "export-0-0.log")
        if clean["failed"] or not os.path.exists(reference):
            print("the clean read failed", file=sys.stderr)
            return 1
        print(f"{args.z} Z reports ({args.model}) at {args.baud} bit/s, clean read"
              f" {clean['time']:.1f} s")
        print(f"{'corrupted':>9} {'reads':>6} {'identical':>9} {'failed':>6}"
              f" {'retransmissions':>15} {'time':>9}")
        ok = True
        for rate in (float(r) for r in args.rates.split(",")):
            row = run_reads(args, paths, work, rate, args.reads, reference)
            print(f"{100 * rate:>8.0f}% {row['reads']:>6} {row['identical']:>9} {row['failed']:>6}"
                  f" {row['retransmissions']:>15} {row['time']:>8.1f}s", flush=True)
            ok = ok and row["identical"] == row["reads"]
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
