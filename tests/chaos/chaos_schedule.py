"""The faults of one chaos run, drawn from its seed.

The run's own parameters (model, memory size, which faults and how often) come from one
random.Random seeded with the run seed. The decision for each frame is drawn from its own
generator, seeded with the run seed, the direction and the frame's index in that direction,
so a replay faces the same decisions frame by frame even when the timing of the read
differs. All delays stay within MAX_DELAY seconds of the moment the frame would have gone on.
"""
import random

from chaos_frames import damageable_positions

MAX_DELAY = 5.0
ANSWER_WAIT = 1.0  # the host's wait for an answer before it sends the frame again

# Commands a read gives (as the emulator's frame log prints them); "I{last}" is the read of the
# last Z report right after the status, "I0001" the read of them all.
READ_COMMANDS = ("K", "S", "F001", "I{last}", "I0001", "L", "N")
# Device error codes for --fail-command; 14 is not among them: it means "no records" and is
# no error at all.
ERROR_CODES = (1, 10, 11, 17, 21, 91, 92, 93, 103, 123)


def _rate(r, clean, share, low, high):
    """A fault's rate: on in `share` of the runs, then uniform in [low, high]."""
    on = r.random() < share
    rate = r.uniform(low, high)
    return rate if on and not clean else 0.0


def _delay(r):
    """Mostly within the host's answer wait, often beyond it: those expose stale answers."""
    if r.random() < 0.5:
        return r.uniform(0.02, ANSWER_WAIT * 0.9)
    return r.uniform(ANSWER_WAIT * 0.9, MAX_DELAY)


class Schedule:
    """Everything a run does differently from a clean read, as drawn from `seed`."""

    def __init__(self, seed):
        self.seed = seed
        r = random.Random(f"chaos-run:{seed}")
        self.model = r.choice(("fp500", "fp700"))
        self.z_reports = r.randint(3, 12)
        # A few runs stay clean: the proxy itself must never make a clean read fail.
        self.clean = r.random() < 0.05
        c = self.clean
        self.printer_delay = _rate(r, c, 0.35, 0.05, 0.35)
        self.host_delay = _rate(r, c, 0.25, 0.05, 0.30)
        self.duplicate = _rate(r, c, 0.30, 0.05, 0.35)
        self.repeat = _rate(r, c, 0.25, 0.03, 0.20)
        self.printer_drop_frame = _rate(r, c, 0.20, 0.02, 0.15)
        self.printer_drop_byte = _rate(r, c, 0.20, 0.02, 0.12)
        self.printer_corrupt = _rate(r, c, 0.20, 0.02, 0.12)
        self.host_drop_frame = _rate(r, c, 0.15, 0.02, 0.12)
        self.host_drop_byte = _rate(r, c, 0.15, 0.02, 0.10)
        self.host_corrupt = _rate(r, c, 0.15, 0.02, 0.10)
        self.split = _rate(r, c, 0.40, 0.20, 0.80)
        self.merge = _rate(r, c, 0.25, 0.05, 0.30)
        self.noise = _rate(r, c, 0.35, 0.10, 0.50)
        drop = r.random() < 0.15 and not c
        drop_at = r.randint(1, 40)  # a read sends about 40 frames, more with repeats
        self.line_drop_at = drop_at if drop else None  # the host frame that never arrives
        fail = r.random() < 0.15 and not c
        command = r.choice(READ_COMMANDS).replace("{last}", f"{self.z_reports:04d}")
        code = r.choice(ERROR_CODES) if r.random() < 0.8 else r.choice(
            [n for n in range(1, 1000) if n != 14])
        self.fail_command = f"{command}:{code}" if fail else None
        header = r.random() < 0.15 and not c
        self.header_order = "aafd22" if header else None
        # A fault in the outputs, drawn after everything above so that the line's faults of a
        # run seed stay what they were: a destination that fills (/dev/full as the image or
        # the export), a file size limit at a random byte (a disk that fills while the folder
        # is checked), or SIGINT / SIGTERM at a random moment of the run.
        output = r.random()
        limit = r.randint(0, 64 * 1024 - 1)
        moment = r.uniform(0.05, 6.0)
        stop = r.choice(("SIGINT", "SIGTERM"))
        self.output_fault = None
        if not c:
            if output < 0.07:
                self.output_fault = ("full image",)
            elif output < 0.14:
                self.output_fault = ("full export",)
            elif output < 0.21:
                self.output_fault = ("file size limit", limit)
            elif output < 0.36:
                self.output_fault = ("signal", stop, moment)

    def emulator_options(self):
        options = ["--model", self.model, "--generate", str(self.z_reports)]
        if self.fail_command:
            options += ["--fail-command", self.fail_command]
        if self.header_order:
            options += ["--header-order", self.header_order]
        return options

    def describe(self):
        """The drawn parameters, one line."""
        parts = [f"{self.model}, {self.z_reports} Z"]
        names = [("printer_delay", "printer delay"), ("host_delay", "host delay"),
                 ("duplicate", "duplicate"), ("repeat", "repeat"),
                 ("printer_drop_frame", "printer frame drop"),
                 ("printer_drop_byte", "printer byte drop"),
                 ("printer_corrupt", "printer corrupt"), ("host_drop_frame", "host frame drop"),
                 ("host_drop_byte", "host byte drop"), ("host_corrupt", "host corrupt"),
                 ("split", "split"), ("merge", "merge"), ("noise", "telnet noise")]
        for attribute, name in names:
            rate = getattr(self, attribute)
            if rate:
                parts.append(f"{name} {rate:.2f}")
        if self.line_drop_at:
            parts.append(f"line drop at host frame {self.line_drop_at}")
        if self.fail_command:
            parts.append(f"--fail-command {self.fail_command}")
        if self.header_order:
            parts.append(f"--header-order {self.header_order}")
        if self.output_fault:
            kind = self.output_fault[0]
            if kind == "file size limit":
                parts.append(f"file size limit {self.output_fault[1]} bytes")
            elif kind == "signal":
                parts.append(f"{self.output_fault[1]} at {self.output_fault[2]:.2f} s")
            else:
                parts.append(kind)
        if self.clean:
            parts.append("clean")
        return ", ".join(parts)

    def _frame_random(self, direction, index):
        return random.Random(f"chaos-frame:{self.seed}:{direction}:{index}")

    def host_frame(self, index, size):
        """What happens to the index-th frame from the host (counted from 1)."""
        r = self._frame_random("host", index)
        plan = {}
        if r.random() < self.host_drop_frame:
            plan["drop"] = True
        if r.random() < self.host_delay:
            plan["delay"] = _delay(r)
        damage = damageable_positions(size)
        if r.random() < self.host_drop_byte:
            plan["drop_byte"] = r.choice(damage)
        if r.random() < self.host_corrupt:
            plan["corrupt"] = (r.choice(damage), r.randint(1, 255))
        if r.random() < self.split:
            plan["split"] = _split(r)
        return plan

    def printer_frame(self, index, size):
        """What happens to the index-th frame from the printer (counted from 1)."""
        r = self._frame_random("printer", index)
        plan = {}
        if r.random() < self.printer_drop_frame:
            plan["drop"] = True
        if r.random() < self.printer_delay:
            plan["delay"] = _delay(r)
        damage = damageable_positions(size)
        if r.random() < self.printer_drop_byte:
            plan["drop_byte"] = r.choice(damage)
        if r.random() < self.printer_corrupt:
            plan["corrupt"] = (r.choice(damage), r.randint(1, 255))
        if r.random() < self.duplicate:
            plan["duplicate"] = 0.0 if r.random() < 0.5 else r.uniform(0.02, 1.5)
        if r.random() < self.repeat:
            plan["repeat"] = (r.random(), 0.0 if r.random() < 0.5 else r.uniform(0.02, 1.5))
        if r.random() < self.split:
            plan["split"] = _split(r)
        if r.random() < self.merge:
            plan["merge"] = r.uniform(0.05, 1.5)
        if r.random() < self.noise:
            plan["noise"] = _noise(r)
        return plan


def _split(r):
    """Cut points as shares of the bytes on the wire, and the pause after each piece."""
    pieces = r.randint(2, 6)
    return [(r.random(), r.uniform(0.0, 0.03)) for _ in range(pieces - 1)]


def _noise(r):
    """A burst of Telnet commands: where in the frame it goes (a share), and what it holds."""
    burst = []
    for _ in range(r.randint(1, 6)):
        kind = r.choice(("nop", "negotiation", "modem", "modem", "line"))
        if kind == "negotiation":
            # Agreed options again (no answer due), or options nobody takes (refused).
            burst.append(("negotiation", r.choice(("will", "do")),
                          r.choice((0, 3, 44, 1, 24, 31))))
        elif kind == "modem":
            burst.append(("modem", r.randint(1, 4)))
        elif kind == "line":
            burst.append(("line", r.choice((0x20, 0x40, 0x60)), r.randint(1, 3)))
        else:
            burst.append(("nop",))
    return (r.random(), burst)
