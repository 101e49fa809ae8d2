#!/usr/bin/env python3
"""Read time of a whole fiscal memory through korvalen-emu on a paced RFC 2217 line.

Starts korvalen-emu with a generated memory, runs korvalen-read against it and reports, from the
emulator's frame log:
  - the read time, from the first byte of the host's opening frame of the port check to the
    answer of the last closing frame, against the wire time of every byte of the frames in
    between at the line speed (goals: at most 1.02 at 500 Z and 1.015 at 1,000 Z), and the
    floor: the wire time plus the one-tick pause before each line claim. A pause ends on the
    second tick boundary (55 ms ticks) after it begins, so after the port check every line
    claim starts on a boundary and each transaction with its pause takes a whole number of
    ticks: the floor is the read with no turnaround at all, timed that way. For the longest
    transaction it prints the turnaround it took and how much the goal allows it, in all and
    per exchange: the turnaround that fits before its pause runs one tick longer, plus the
    whole ticks the goal leaves over the floor;
  - the host turnaround per exchange: from an answer's last byte to the first byte of the next
    host frame of the same transaction (median, 99th percentile, max);
  - the retransmissions: host frames that repeat the one before;
  - korvalen-read's CPU time over that same read only (not the connect and its settle), from the
    kernel's run-time accounting of its threads, against the read's wall time (goal: at most 1%),
    and per exchange.
With --adapter-latency MS the emulator's answers pass through an emulated USB-serial adapter with
that latency timer (62-byte packets, or MS after the first byte held: FTDI's 16 ms default, 1 ms
in low-latency mode); the log times an answer when the host has it, so the hold-back shows in the
read time and the printer's turnaround.
It fails when a read is measured shorter than its wire time: the log or the pacing is wrong.
With --runs N the read is repeated and the medians are printed as well.
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

TICK = 0.055
OPENING_FRAME_SIZE = 9  # header, length, fixed bytes, sequence 1 and checksum: no control field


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
                           "hex": parts[3], "cmd": parts[4] if len(parts) > 4 else ""})
    return frames


def is_host(frame):
    return frame["dir"] == "host"


def read_window(frames):
    """Indices of the port check's first host frame and of the last closing frame's answer."""
    check = next(i for i, f in enumerate(frames) if is_host(f) and f["cmd"].startswith("wF"))
    first = check
    # Back over the opening frame's answer to the opening frame and its repeats.
    while first > 0 and not (is_host(frames[first]) and frames[first]["n"] == OPENING_FRAME_SIZE):
        first -= 1
    while first > 0 and is_host(frames[first - 1]) and frames[first - 1]["hex"] == frames[first]["hex"]:
        first -= 1
    last = max(i for i, f in enumerate(frames) if is_host(f) and f["cmd"].startswith("r."))
    answer = next(i for i in range(last + 1, len(frames)) if not is_host(frames[i]))
    return first, answer


def transactions(window):
    """The window's frames cut into transactions, each beginning with its opening frame."""
    cut = []
    previous_host = None
    for frame in window:
        opens = is_host(frame) and frame["n"] == OPENING_FRAME_SIZE and frame["hex"] != previous_host
        if opens or not cut:
            cut.append([])
        cut[-1].append(frame)
        if is_host(frame):
            previous_host = frame["hex"]
    return cut


def tick_floor(wires):
    """The read with no turnaround: each transaction but the last, with the pause after it,
    takes whole ticks up to the second boundary after its end."""
    whole = sum(TICK * (int(wire // TICK) + 2) for wire in wires[:-1])
    return whole + wires[-1]


def retransmissions(frames):
    hosts = [f["hex"] for f in frames if is_host(f)]
    return sum(1 for a, b in zip(hosts, hosts[1:]) if a == b)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def measure(frames, baud):
    byte_time = 10.0 / baud
    first, answer = read_window(frames)
    window = frames[first:answer + 1]
    start = window[0]["t"] - window[0]["n"] * byte_time  # its first byte on the line
    end = window[-1]["t"]
    wire = sum(f["n"] for f in window) * byte_time
    # Line claims inside the window: the port check's own pause comes before its first frame.
    hosts = [f for f in window if is_host(f)]
    claims = sum(1 for before, f in zip(hosts, hosts[1:])
                 if f["n"] == OPENING_FRAME_SIZE and f["hex"] != before["hex"])
    turnarounds = []
    previous_host = None
    for before, frame in zip(window, window[1:]):
        if is_host(frame) and not is_host(before) and frame["n"] != OPENING_FRAME_SIZE \
                and frame["hex"] != previous_host:
            turnarounds.append(frame["t"] - frame["n"] * byte_time - before["t"])
        if is_host(frame):
            previous_host = frame["hex"]
    # The printer's side: a host frame's last byte in, the answer's first byte out.
    answers = [frame["t"] - frame["n"] * byte_time - before["t"]
               for before, frame in zip(window, window[1:]) if is_host(before) and not is_host(frame)]
    # The gap before each line claim's opening frame: release, the pause and the claim.
    claim_gaps = [frame["t"] - frame["n"] * byte_time - before["t"]
                  for before, frame in zip(window, window[1:])
                  if is_host(frame) and not is_host(before) and frame["n"] == OPENING_FRAME_SIZE]
    cut = transactions(window)
    wires = [sum(f["n"] for f in t) * byte_time for t in cut]
    # Turnaround a transaction may add before its pause ends one tick later.
    slack = [TICK * (int(w // TICK) + 1) - w for w in wires]
    spans = [t[-1]["t"] - (t[0]["t"] - t[0]["n"] * byte_time) for t in cut]
    exchanges = sum(1 for i, f in enumerate(window)
                    if is_host(f) and (i + 1 < len(window) and not is_host(window[i + 1])))
    return {"elapsed": end - start, "wire": wire, "frames": len(window), "claims": claims,
            "turnarounds": turnarounds, "answers": answers, "claim_gaps": claim_gaps, "exchanges": exchanges,
            "retransmissions": retransmissions(window), "floor": tick_floor(wires),
            "slack": slack, "spans": spans, "wires": wires,
            "longest_exchanges": max(sum(1 for f in t if is_host(f)) for t in cut),
            "bytes": sum(f["n"] for f in window)}


def cpu_seconds(pid):
    """Run time of every thread of `pid` so far (0 once it has gone)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as stat:
                total += int(stat.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def read_once(args, emu_path, read_path, work):
    log = os.path.join(work, "frames.log")
    emu = subprocess.Popen([emu_path, "--model", args.model, "--generate", str(args.z),
                            "--baud", str(args.baud), "--adapter-latency",
                            str(args.adapter_latency), "--frame-log", log],
                           stdout=subprocess.PIPE, text=True)
    try:
        address = emu.stdout.readline().strip()
        reader = subprocess.Popen([read_path, "--model", args.model, "--port", address,
                                   "--out", os.path.join(work, "export.log")],
                                  stdout=subprocess.DEVNULL)
        # CPU is sampled as the frame log shows the read begin and end: one sample per new line.
        samples = []  # (lines in the log when sampled, CPU so far, monotonic time)
        lines = 0
        with open(log) as follow:
            while reader.poll() is None:
                grown = follow.readlines()
                lines += len(grown)
                samples.append((lines, cpu_seconds(reader.pid), time.monotonic()))
                time.sleep(0.01)
        returncode = reader.wait()
    finally:
        emu.terminate()
        emu.wait()
    if returncode != 0:
        raise RuntimeError(f"korvalen-read failed with {returncode}")
    frames = parse_log(log)
    result = measure(frames, args.baud)
    first, answer = read_window(frames)
    # The first sample that saw the line before the read's first frame, and the first that saw
    # the last answer.
    begin = next(s for s in reversed(samples) if s[0] <= first)
    end = next(s for s in samples if s[0] > answer)
    result["cpu"] = end[1] - begin[1]
    result["cpu_wall"] = end[2] - begin[2]
    return result


def report(args, r):
    ratio = r["elapsed"] / r["wire"]
    goal = 1.015 if args.z >= 1000 else 1.02
    t = [x * 1000 for x in r["turnarounds"]]
    longest = max(range(len(r["wires"])), key=lambda i: r["wires"][i])
    print(f"  read {r['elapsed']:.3f} s, wire {r['wire']:.3f} s, ratio {ratio:.4f} (goal <= {goal});"
          f" floor {r['floor']:.3f} s ({r['floor'] / r['wire']:.4f}), {r['claims']} line claims")
    # What the goal allows over the floor, in whole ticks, taken by the longest transaction.
    budget = goal * r["wire"] - r["floor"]
    allowed = r["slack"][longest] + TICK * max(0, int(budget // TICK)) if budget >= 0 else 0
    print(f"  longest transaction ({r['longest_exchanges']} exchanges):"
          f" {1000 * (r['spans'][longest] - r['wires'][longest]):.1f} ms of turnaround; the goal"
          f" allows about {1000 * allowed:.1f} ms"
          f" ({1e6 * allowed / r['longest_exchanges']:.0f} us per exchange)")
    if t:
        print(f"  host turnaround over {len(t)} exchanges: median {statistics.median(t):.2f} ms,"
              f" 99th percentile {percentile(t, 0.99):.2f} ms, max {max(t):.2f} ms")
    print(f"  sums: host turnaround {sum(t):.0f} ms, printer turnaround"
          f" {1000 * sum(r['answers']):.0f} ms, gaps before the line claims"
          f" {' '.join(f'{1000 * g:.0f}' for g in r['claim_gaps'])} ms")
    print(f"  retransmissions {r['retransmissions']}")
    print(f"  korvalen-read CPU {r['cpu'] * 1000:.1f} ms over {r['cpu_wall']:.3f} s of the read:"
          f" {100 * r['cpu'] / r['cpu_wall']:.2f}% (goal <= 1%),"
          f" {1000 * r['cpu'] / r['exchanges']:.3f} ms per exchange,"
          f" {1e6 * r['cpu'] / r['bytes']:.2f} us per byte on the line")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="a build folder with app/korvalen-emu and "
                        "app/korvalen-read, used as it is (default: a release build made in "
                        "build-bench/)")
    parser.add_argument("--z", type=int, default=1000)
    parser.add_argument("--model", default="fp700")
    parser.add_argument("--baud", type=int, default=38400)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--adapter-latency", type=int, default=0, metavar="MS",
                        help="korvalen-emu's emulated USB adapter latency timer, 0 to 255 ms"
                        " (default 0: no adapter)")
    args = parser.parse_args()

    build = args.build or release_build(os.path.dirname(here))
    emu_path = os.path.join(build, "app", "korvalen-emu")
    read_path = os.path.join(build, "app", "korvalen-read")
    adapter = f", adapter latency {args.adapter_latency} ms" if args.adapter_latency else ""
    print(f"{args.z} Z reports ({args.model}) at {args.baud} bit/s{adapter},"
          f" load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    results = []
    for run in range(args.runs):
        with tempfile.TemporaryDirectory() as work:
            try:
                r = read_once(args, emu_path, read_path, work)
            except RuntimeError as error:
                print(error, file=sys.stderr)
                return 1
        print(f"run {run + 1}: {r['frames']} frames, {r['exchanges']} exchanges")
        report(args, r)
        results.append(r)
        if r["elapsed"] < r["wire"]:
            print("  the read is shorter than its wire time: the log or the pacing is wrong",
                  file=sys.stderr)
            return 1
    if len(results) > 1:
        ratios = [r["elapsed"] / r["wire"] for r in results]
        shares = [100 * r["cpu"] / r["cpu_wall"] for r in results]
        per = [1000 * r["cpu"] / r["exchanges"] for r in results]
        per_byte = [1e6 * r["cpu"] / r["bytes"] for r in results]
        medians = [statistics.median(r["turnarounds"]) * 1000 for r in results]
        elapsed = [r["elapsed"] for r in results]
        print(f"median of {len(results)} runs: read {statistics.median(elapsed):.3f} s,"
              f" ratio {statistics.median(ratios):.4f},"
              f" CPU {statistics.median(shares):.2f}%, {statistics.median(per):.3f} ms per"
              f" exchange, {statistics.median(per_byte):.2f} us per byte, turnaround median"
              f" {statistics.median(medians):.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
