#!/usr/bin/env python3
"""Wall time of korvalen-read's image commands: a replay waits no real time, so it costs its frames.

Records the image of a generated fiscal memory (korvalen-emu --generate Z, unpaced, read by
korvalen-read --image), then makes from a smaller one the images a replay must refuse at once:
  - late copies: every exchange preceded by --copies copies of it whose answer carries another
    sequence number (checksum and SHA-256 made right again, as a careful forger would);
  - no transactions.
and times, median of --runs runs each:
  - --from-image of the big image (its one replay is its read, to the export);
  - --verify-image of the big image;
  - --verify-image of the late-copies image and of the empty one (both must exit 7);
  - --from-image of the big image --compare with a copy of itself (two replays: one file may
    not be named twice).
It fails when a command's exit code is not the one expected.
"""
import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def release_build(source):
    """Builds the two programs in release mode into build-bench/ and returns that folder."""
    build = os.path.join(source, "build-bench")
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "korvalen-emu",
                    "korvalen-read"], check=True, stdout=subprocess.DEVNULL)
    return build


def record_image(emu_path, read_path, z, path):
    """A live read of a generated memory of `z` Z reports, its image kept in `path`."""
    emu = subprocess.Popen([emu_path, "--model", "fp700", "--generate", str(z), "--baud", "0"],
                           stdout=subprocess.PIPE, text=True)
    try:
        address = emu.stdout.readline().strip()
        subprocess.run([read_path, "--model", "fp700", "--port", address, "--image", path,
                        "--out", path + ".log"], check=True, stderr=subprocess.DEVNULL)
    finally:
        emu.terminate()
        emu.wait()


def rehashed(image):
    """The image's file with its SHA-256 over the canonical form (sorted, compact JSON)."""
    content = {k: v for k, v in image.items() if k != "sha256"}
    canonical = json.dumps(content, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    content["sha256"] = hashlib.sha256(canonical.encode("utf-8")).hexdigest()
    return json.dumps(content, indent=4)


def other_sequence(answer_hex):
    """The answer frame with its sequence number (byte 8) changed and its checksum made right."""
    frame = bytearray.fromhex(answer_hex)
    frame[7] ^= 0x40
    checksum = 0
    for byte in frame[:-1]:
        checksum ^= byte
    frame[-1] = checksum
    return frame.hex()


def with_late_copies(image, copies):
    for transaction in image["transactions"]:
        exchanges = []
        for exchange in transaction["exchanges"]:
            for _ in range(copies):
                exchanges.append(dict(exchange, answer=other_sequence(exchange["answer"])))
            exchanges.append(exchange)
        transaction["exchanges"] = exchanges
    return image


def timed(command, expected_exit, runs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True)
        times.append(time.monotonic() - start)
        if done.returncode != expected_exit:
            sys.exit(f"{' '.join(command)}: exit {done.returncode}, expected {expected_exit}\n"
                     f"{done.stderr}")
    return statistics.median(times), done.stderr.strip().splitlines()[-1:] or [""]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", help="a build folder with app/korvalen-emu and "
                        "app/korvalen-read (default: a release build in build-bench/)")
    parser.add_argument("--z", type=int, default=2000, help="Z reports of the big image")
    parser.add_argument("--small-z", type=int, default=60,
                        help="Z reports of the memory the refused images are made from")
    parser.add_argument("--copies", type=int, default=3, help="late copies before each exchange")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = args.build or release_build(source)
    emu_path = os.path.join(build, "app", "korvalen-emu")
    read_path = os.path.join(build, "app", "korvalen-read")

    with tempfile.TemporaryDirectory() as work:
        big = os.path.join(work, "big.image")
        record_image(emu_path, read_path, args.z, big)
        small = os.path.join(work, "small.image")
        record_image(emu_path, read_path, args.small_z, small)
        with open(small) as f:
            late = with_late_copies(json.load(f), args.copies)
        late_path = os.path.join(work, "late.image")
        with open(late_path, "w") as f:
            f.write(rehashed(late))
        with open(small) as f:
            empty = json.load(f)
        empty["transactions"] = []
        empty_path = os.path.join(work, "empty.image")
        with open(empty_path, "w") as f:
            f.write(rehashed(empty))

        out = os.path.join(work, "export.log")
        copy = os.path.join(work, "copy.image")
        shutil.copyfile(big, copy)
        rows = [
            (f"--from-image, {args.z} Z ({os.path.getsize(big) / 1e6:.2f} MB)",
             [read_path, "--from-image", big, "--out", out], 0),
            (f"--verify-image, {args.z} Z",
             [read_path, "--verify-image", big], 0),
            (f"--from-image --compare a copy of itself, {args.z} Z",
             [read_path, "--from-image", big, "--compare", copy, "--out", out], 0),
            (f"--verify-image, {args.small_z} Z with {args.copies} late copies per frame "
             f"({os.path.getsize(late_path) / 1e3:.0f} kB)",
             [read_path, "--verify-image", late_path], 7),
            ("--verify-image, no transactions",
             [read_path, "--verify-image", empty_path], 7),
        ]
        print(f"median of {args.runs} runs, wall time")
        for legend, command, expected in rows:
            seconds, last = timed(command, expected, args.runs)
            note = f"  [{last[0]}]" if expected != 0 else ""
            print(f"{legend:<62} exit {expected}  {seconds:7.3f} s{note}")


if __name__ == "__main__":
    main()
