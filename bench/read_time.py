#!/usr/bin/env python3
"""Read time of a whole fiscal memory through korvalen-emu on a paced RFC 2217 line.

Starts korvalen-emu with a generated memory, runs korvalen-read against it and reports
  - the read time from the port check's first frame to the answer of the last closing frame,
    as the emulator's frame log times them, divided by the wire time of every byte of those
    frames in both directions at the line speed (goal: at most 1.05);
  - korvalen-read's CPU time divided by its wall time over the whole run (goal: at most 2%).
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time


def release_build(source):
    """Builds the two programs in release mode into build-bench/ (a Debug build measures
    the wrong thing) and returns that folder."""
    build = os.path.join(source, "build-bench")
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "korvalen-emu",
                    "korvalen-read"], check=True, stdout=subprocess.DEVNULL)
    return build


def parse_log(path):
    frames = []
    with open(path) as log:
        for line in log:
            parts = line.split()
            if len(parts) < 4:
                continue
            frames.append({"t": float(parts[0]), "dir": parts[1], "n": int(parts[2]),
                           "cmd": parts[4] if len(parts) > 4 else ""})
    return frames


def measure(frames, baud):
    byte_time = 10.0 / baud
    check = next(i for i, f in enumerate(frames) if f["dir"] == "host" and f["cmd"].startswith("wF"))
    first = check - 1  # the opening frame of the port check's transaction
    last = max(i for i, f in enumerate(frames) if f["dir"] == "host" and f["cmd"].startswith("r."))
    answer = next(i for i in range(last + 1, len(frames)) if frames[i]["dir"] == "printer")
    window = frames[first:answer + 1]
    start = frames[first]["t"] - frames[first]["n"] * byte_time  # its first byte on the line
    end = frames[answer]["t"]
    wire = sum(f["n"] for f in window) * byte_time
    return end - start, wire, len(window)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", help="a build folder with app/korvalen-emu and "
                        "app/korvalen-read, used as it is (default: a release build made in "
                        "build-bench/)")
    parser.add_argument("--z", type=int, default=1000)
    parser.add_argument("--model", default="fp700")
    parser.add_argument("--baud", type=int, default=38400)
    args = parser.parse_args()

    build = args.build or release_build(os.path.dirname(here))
    emu_path = os.path.join(build, "app", "korvalen-emu")
    read_path = os.path.join(build, "app", "korvalen-read")
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "frames.log")
        emu = subprocess.Popen([emu_path, "--model", args.model, "--generate", str(args.z),
                                "--baud", str(args.baud), "--frame-log", log],
                               stdout=subprocess.PIPE, text=True)
        try:
            address = emu.stdout.readline().strip()
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            started = time.monotonic()
            reader = subprocess.run([read_path, "--model", args.model, "--port", address,
                                     "--out", os.path.join(work, "export.log")])
            wall = time.monotonic() - started
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
        finally:
            emu.terminate()
            emu.wait()
        if reader.returncode != 0:
            print(f"korvalen-read failed with {reader.returncode}", file=sys.stderr)
            return 1
        elapsed, wire, count = measure(parse_log(log), args.baud)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        print(f"{args.z} Z reports ({args.model}) at {args.baud} bit/s, {count} frames")
        print(f"read time {elapsed:.3f} s, wire time {wire:.3f} s, ratio {elapsed / wire:.4f}"
              f" (goal <= 1.05)")
        print(f"korvalen-read CPU {cpu:.3f} s over {wall:.3f} s wall: {100 * cpu / wall:.2f}%"
              f" (goal <= 2%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
