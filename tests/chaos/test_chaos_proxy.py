"""The chaos proxy's own parsing: the Telnet layer, frame cutting and the checksum guard."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import chaos_telnet as telnet  # noqa: E402
from chaos_frames import (HOST_HEADERS, PRINTER_HEADERS, ChecksumGuard,  # noqa: E402
                          FrameCutter, damageable_positions, frame_size, sequence_of, xor)
from chaos_proxy import FaultProxy  # noqa: E402
from chaos_schedule import Schedule  # noqa: E402


def parse_in_pieces(stream, cuts):
    parser = telnet.TelnetParser()
    events = []
    begin = 0
    for at in sorted(cuts) + [len(stream)]:
        events += parser.feed(stream[begin:at])
        begin = at
    return events


def data_and_commands(events):
    """Data joined, commands as raw bytes, in order."""
    merged = []
    for event in events:
        if event.kind == "data" and merged and isinstance(merged[-1], bytearray):
            merged[-1] += event.data
        elif event.kind == "data":
            merged.append(bytearray(event.data))
        else:
            merged.append(event.raw)
    return [bytes(m) if isinstance(m, bytearray) else ("command", m) for m in merged]


def frame(header, body):
    whole = header + bytes([(len(body) + 1) & 0xFF, (len(body) + 1) >> 8]) + body
    return whole + bytes([xor(whole)])


MODEM = telnet.notify_modem_state(0x30)


class TelnetParserTest(unittest.TestCase):
    CASES = [
        # (legend, stream, expected pieces)
        ("plain data", b"\xaa\x22\xfd", [b"\xaa\x22\xfd"]),
        ("IAC IAC is one data byte, not a command", b"\x01\xff\xff\x02", [b"\x01\xff\x02"]),
        ("NOP between data bytes", b"\x01\xff\xf1\x02",
         [b"\x01", ("command", b"\xff\xf1"), b"\x02"]),
        ("negotiation", b"\xff\xfb\x00\x05", [("command", b"\xff\xfb\x00"), b"\x05"]),
        ("subnegotiation with an escaped 0xFF in its value",
         b"\x07" + telnet.com_port_command(105, b"\xff") + b"\x08",
         [b"\x07", ("command", b"\xff\xfa\x2c\x69\xff\xff\xff\xf0"), b"\x08"]),
        ("modem state notification inside a frame", b"\xaa\x22" + MODEM + b"\xfd",
         [b"\xaa\x22", ("command", MODEM), b"\xfd"]),
        ("a subnegotiation that lost its SE ends at the next command",
         b"\xff\xfa\x2c\x07\x30\xff\xf1\x09",
         [("command", b"\xff\xfa\x2c\x07\x30"), ("command", b"\xff\xf1"), b"\x09"]),
    ]

    def test_every_split_gives_the_same_events(self):
        for legend, stream, expected in self.CASES:
            for cut in range(len(stream) + 1):
                with self.subTest(legend, cut=cut):
                    self.assertEqual(data_and_commands(parse_in_pieces(stream, [cut])), expected)

    def test_random_streams_round_trip(self):
        r = random.Random(7)
        for _ in range(200):
            data = bytes(r.choice((0xFF, 0xAA, 0x00, r.randint(0, 255))) for _ in range(40))
            stream = bytearray()
            notifications = 0
            for byte in data:
                stream += telnet.escape(bytes([byte]))
                if r.random() < 0.1:
                    stream += MODEM
                    notifications += 1
            cuts = [r.randint(0, len(stream)) for _ in range(r.randint(0, 6))]
            events = parse_in_pieces(bytes(stream), cuts)
            self.assertEqual(b"".join(e.data for e in events if e.kind == "data"), data)
            states = [telnet.modem_state_of(e) for e in events if e.kind == "command"]
            self.assertEqual(states, [0x30] * notifications)


class FrameCutterTest(unittest.TestCase):
    def test_frames_and_the_bytes_between(self):
        opening = frame(b"\xaa\x22\xfd", b"\x04\x00\x01")
        other_order = frame(b"\xaa\xfd\x22", b"\x04\x00\x02\x0a")
        stream = b"\x11" + opening + b"\xaa\x00" + other_order
        for cut in range(len(stream) + 1):
            with self.subTest(cut=cut):
                cutter = FrameCutter(PRINTER_HEADERS)
                items = cutter.feed(stream[:cut]) + cutter.feed(stream[cut:])
                frames = [data for kind, data in items if kind == "frame"]
                self.assertEqual(frames, [opening, other_order])
                self.assertEqual(b"".join(data for _, data in items), stream)

    def test_host_cutter_takes_only_the_host_header(self):
        answer = frame(b"\xaa\x22\xfd", b"\x04\x00\x01")
        self.assertEqual(FrameCutter(HOST_HEADERS).feed(answer),
                         [("bytes", b"\xaa"), ("bytes", answer[1:])])


def golden_frames():
    """The frames link_test writes from the link's table: (name, side, sequence, bytes)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden_frames.txt")
    frames = []
    with open(path, encoding="ascii") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            name, side, sequence, data = line.split()
            frames.append((name, side, int(sequence), bytes.fromhex(data)))
    return frames


class GoldenFramesTest(unittest.TestCase):
    """The proxy reads the driver's and the printer's frames as the link's own table makes them."""

    HEADERS = {"host": HOST_HEADERS, "printer": PRINTER_HEADERS}

    def test_there_are_frames_of_both_sides(self):
        sides = {side for _, side, _, _ in golden_frames()}
        self.assertEqual(sides, {"host", "printer"})

    def test_size_checksum_and_sequence(self):
        for name, side, sequence, data in golden_frames():
            with self.subTest(name):
                self.assertIn(data[:3], self.HEADERS[side])
                self.assertEqual(frame_size(data), len(data))
                self.assertEqual(xor(data[:-1]), data[-1])
                self.assertEqual(sequence_of(data), sequence)

    def test_every_damageable_byte_breaks_the_checksum(self):
        for name, _, _, data in golden_frames():
            for at in damageable_positions(len(data)):
                with self.subTest(name, at=at):
                    damaged = bytearray(data)
                    damaged[at] ^= 0x01
                    self.assertNotEqual(xor(damaged[:-1]), damaged[-1])

    def test_each_side_cuts_its_frames_out_of_a_stream_split_anywhere(self):
        for side, headers in self.HEADERS.items():
            frames = [data for _, s, _, data in golden_frames() if s == side]
            stream = b"".join(b"\x55\xaa" + data for data in frames)
            for cut in range(len(stream) + 1):
                with self.subTest(side, cut=cut):
                    cutter = FrameCutter(headers)
                    items = cutter.feed(stream[:cut]) + cutter.feed(stream[cut:])
                    self.assertEqual([d for kind, d in items if kind == "frame"], frames)
                    self.assertEqual(b"".join(d for _, d in items), stream)


class ChecksumGuardTest(unittest.TestCase):
    def test_a_byte_that_would_complete_a_shortened_frame_gets_a_filler(self):
        whole = frame(b"\xaa\x22\xfd", b"\x04\x00\x03abc")
        short = whole[:6] + whole[7:]
        guard = ChecksumGuard()
        guard.shortened(short)
        completing = bytes([xor(short)]) + b"\x01"
        sent = guard.before(completing)
        self.assertNotEqual(sent[0], xor(short))
        self.assertEqual(sent[1:], completing)
        self.assertEqual(guard.before(completing), completing)  # only the very next byte

    def test_other_bytes_pass_unchanged(self):
        guard = ChecksumGuard()
        guard.shortened(b"\xaa\x22\xfd\x05\x00\x01")
        self.assertEqual(guard.before(bytes([xor(b"\xaa\x22\xfd\x05\x00\x01") ^ 0x80])),
                         bytes([xor(b"\xaa\x22\xfd\x05\x00\x01") ^ 0x80]))


class ScheduleTest(unittest.TestCase):
    def test_the_same_seed_draws_the_same_schedule(self):
        for seed in (0, 1000042, 7000099):
            a, b = Schedule(seed), Schedule(seed)
            self.assertEqual(a.describe(), b.describe())
            self.assertEqual([a.printer_frame(i, 45) for i in range(1, 60)],
                             [b.printer_frame(i, 45) for i in range(1, 60)])
            self.assertEqual([a.host_frame(i, 16) for i in range(1, 60)],
                             [b.host_frame(i, 16) for i in range(1, 60)])

    def test_damage_spares_the_length_field(self):
        for seed in range(50):
            s = Schedule(seed)
            for i in range(1, 40):
                for plan in (s.printer_frame(i, 19), s.host_frame(i, 19)):
                    for at in (plan.get("drop_byte"), plan.get("corrupt", (None,))[0]):
                        self.assertNotIn(at, (1, 2, 3, 4))

    def test_repeated_answers_never_carry_the_awaited_sequence_numbers(self):
        def answer(sequence, text):
            return frame(b"\xaa\x22\xfd", bytes([4, 0, sequence]) + text)

        earlier = [answer(1, b""), answer(2, b"wK"), answer(3, b"r1"), answer(4, b"r2"),
                   answer(5, b"r3")]
        chosen = FaultProxy._repeatable(answer(3, b"r9"), earlier)
        self.assertEqual(chosen, [answer(1, b""), answer(2, b"wK"), answer(5, b"r3")])


if __name__ == "__main__":
    unittest.main()
