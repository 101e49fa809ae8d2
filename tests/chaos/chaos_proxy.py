"""A fault-injecting RFC 2217 proxy between korvalen-read and korvalen-emu.

Each direction's stream is parsed into Telnet commands and data; the data is cut into link
frames and every frame meets the decision its Schedule draws for it: dropped, delayed, a byte
dropped or corrupted, split into pieces, merged with what follows, sent twice, followed by an
earlier answer, wrapped in Telnet noise. Telnet commands pass at once and unchanged, so the
modem state the host sees is always the printer's: the only notifications the proxy adds
repeat the state it passed on last. Frames leave each direction in the order they came, each
at most MAX_DELAY seconds after it arrived. One host frame may be the moment the line drops:
both connections close, and the next connection is served again.
"""
import asyncio
import collections
import socket

import chaos_telnet as telnet
from chaos_frames import (HOST_HEADERS, PRINTER_HEADERS, ChecksumGuard, FrameCutter,
                          sequence_of)
from chaos_schedule import ANSWER_WAIT, MAX_DELAY


class Item:
    """Data bytes waiting to go out: a frame or the bytes between frames."""

    __slots__ = ("data", "due", "shortened", "split", "noise", "hold")

    def __init__(self, data, due, shortened=False, split=None, noise=None, hold=None):
        self.data = data
        self.due = due
        self.shortened = shortened  # one byte short, header intact: guard the byte after it
        self.split = split
        self.noise = noise
        self.hold = hold  # wait up to this long for what follows, to go out in one write


def _nodelay(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


class Outbound:
    """One direction's way out: frames in order, at their due times; commands at once."""

    def __init__(self, proxy, writer, with_noise):
        self._proxy = proxy
        self._writer = writer
        self._with_noise = with_noise
        self._queue = collections.deque()
        self._wake = asyncio.Event()
        self._lock = asyncio.Lock()
        self._guard = ChecksumGuard()
        self.last_due = 0.0

    def put(self, item):
        item.due = max(item.due, self.last_due)
        self.last_due = item.due
        self._queue.append(item)
        self._wake.set()

    async def command(self, raw):
        async with self._lock:
            await self._write(raw)

    async def _write(self, raw):
        self._writer.write(raw)
        await self._writer.drain()

    async def run(self):
        loop = asyncio.get_running_loop()
        queue = self._queue
        while True:
            while not queue:
                self._wake.clear()
                await self._wake.wait()
            item = queue[0]
            wait = item.due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if item.hold and len(queue) == 1:
                self._wake.clear()
                try:
                    await asyncio.wait_for(self._wake.wait(), item.hold)
                except asyncio.TimeoutError:
                    pass
            batch = [queue.popleft()]
            now = loop.time()
            if not batch[0].split:
                while queue and queue[0].due <= now and not queue[0].split:
                    batch.append(queue.popleft())
            async with self._lock:
                # Encoded only now, under the lock, so noise repeats the modem state as it is.
                for piece, pause in self._encode(batch):
                    await self._write(piece)
                    if pause > 0:
                        await asyncio.sleep(pause)

    def _encode(self, batch):
        raw = bytearray()
        cuts = []
        for item in batch:
            data = self._guard.before(item.data)
            if item.shortened:
                self._guard.shortened(item.data)
            units = [telnet.escape(data[i:i + 1]) for i in range(len(data))]
            if item.noise and self._with_noise:
                share, burst = item.noise
                units.insert(int(share * (len(units) + 1)), self._proxy.noise_bytes(burst))
            start = len(raw)
            raw += b"".join(units)
            if item.split:
                for share, pause in item.split:
                    cuts.append((start + int(share * (len(raw) - start)), pause))
        pieces = []
        begin = 0
        for at, pause in sorted(cuts):
            if begin < at < len(raw):
                pieces.append((bytes(raw[begin:at]), pause))
                begin = at
        pieces.append((bytes(raw[begin:]), 0.0))
        return pieces


class Link:
    """One connection from the host and its connection to the emulator."""

    def __init__(self, proxy, host_reader, host_writer):
        self._proxy = proxy
        self._host_reader = host_reader
        self._host_writer = host_writer
        self._printer_writer = None
        self._tasks = []
        self._closed = asyncio.Event()

    async def run(self):
        proxy = self._proxy
        _nodelay(self._host_writer)
        opened = await proxy.connect_upstream()
        if opened is None:
            proxy.note("the emulator did not take a connection")
            self._host_writer.close()
            return
        printer_reader, self._printer_writer, first = opened
        _nodelay(self._printer_writer)
        self.to_host = Outbound(proxy, self._host_writer, with_noise=True)
        self.to_printer = Outbound(proxy, self._printer_writer, with_noise=False)
        host_side = Side(proxy, self, "host")
        printer_side = Side(proxy, self, "printer")
        await printer_side.take(first)
        self._tasks = [asyncio.create_task(self._until_closed(coroutine)) for coroutine in (
            self._pump(self._host_reader, host_side), self._pump(printer_reader, printer_side),
            self.to_host.run(), self.to_printer.run())]
        await self._closed.wait()
        for task in self._tasks:
            task.cancel()
        await asyncio.gather(*self._tasks, return_exceptions=True)
        for writer in (self._host_writer, self._printer_writer):
            writer.close()

    async def _until_closed(self, coroutine):
        """Whatever ends one half (the peer gone, a write refused) ends the whole link."""
        try:
            await coroutine
        except (ConnectionError, OSError):
            pass
        finally:
            self.close()

    async def _pump(self, reader, side):
        while not self._closed.is_set():
            chunk = await reader.read(65536)
            if not chunk:
                return
            await side.take(chunk)

    def close(self):
        self._closed.set()

    def drop_line(self):
        for writer in (self._host_writer, self._printer_writer):
            transport = writer.transport
            if transport is not None:
                transport.abort()
        self.close()


class Side:
    """What arrives from one end: Telnet commands pass, frames meet their fate."""

    def __init__(self, proxy, link, name):
        self._proxy = proxy
        self._link = link
        self._name = name
        self._parser = telnet.TelnetParser()
        self._cutter = FrameCutter(HOST_HEADERS if name == "host" else PRINTER_HEADERS)

    async def take(self, chunk):
        link = self._link
        out = link.to_printer if self._name == "host" else link.to_host
        for event in self._parser.feed(chunk):
            if event.kind == "command":
                if self._name == "printer":
                    state = telnet.modem_state_of(event)
                    if state is not None:
                        self._proxy.modem_state = state & (telnet.MODEM_CTS | telnet.MODEM_DSR)
                await out.command(event.raw)
                continue
            for kind, data in self._cutter.feed(event.data):
                if kind == "bytes":
                    out.put(Item(data, asyncio.get_running_loop().time()))
                elif self._name == "host":
                    self._proxy.host_frame(link, out, data)
                else:
                    self._proxy.printer_frame(out, data)
                if link._closed.is_set():
                    return


class FaultProxy:
    """Listens on a free port on 127.0.0.1 and serves every connection through one schedule."""

    def __init__(self, schedule, upstream_port):
        self.schedule = schedule
        self.upstream_port = upstream_port
        self.modem_state = None
        self.injected = collections.Counter()
        self.log = []
        self._host_frames = 0
        self._printer_frames = 0
        self._history = []  # answers as the printer gave them
        self._server = None
        self._links = set()
        self._start = None

    async def start(self):
        self._start = asyncio.get_running_loop().time()
        self._server = await asyncio.start_server(self._accept, "127.0.0.1", 0)
        return self._server.sockets[0].getsockname()[1]

    async def close(self):
        if self._server:
            self._server.close()
        for link in list(self._links):
            link.close()
        await asyncio.sleep(0)

    def note(self, text):
        elapsed = asyncio.get_running_loop().time() - (self._start or 0.0)
        self.log.append(f"{elapsed:9.3f} {text}")

    async def _accept(self, reader, writer):
        self.note("the host connects")
        link = Link(self, reader, writer)
        self._links.add(link)
        try:
            await link.run()
        finally:
            self._links.discard(link)
            self.note("the connection ends")

    async def connect_upstream(self):
        """A connection the emulator took: it speaks first. One it turns away (its last
        client not gone yet) closes at once, and is tried again."""
        for _ in range(100):
            try:
                reader, writer = await asyncio.open_connection("127.0.0.1", self.upstream_port)
            except OSError:
                await asyncio.sleep(0.1)
                continue
            try:
                first = await asyncio.wait_for(reader.read(65536), 2.0)
            except (asyncio.TimeoutError, ConnectionError, OSError):
                first = b""
            if first:
                return reader, writer, first
            writer.close()
            await asyncio.sleep(0.1)
        return None

    def noise_bytes(self, burst):
        raw = bytearray()
        for entry in burst:
            kind = entry[0]
            if kind == "nop":
                raw += bytes([telnet.IAC, telnet.NOP])
            elif kind == "negotiation":
                verb = telnet.WILL if entry[1] == "will" else telnet.DO
                raw += telnet.negotiation(verb, entry[2])
            elif kind == "modem" and self.modem_state is not None:
                raw += telnet.notify_modem_state(self.modem_state) * entry[1]
            elif kind == "line":
                raw += telnet.notify_line_state(entry[1]) * entry[2]
        return bytes(raw)

    def _damage(self, frame, plan, side):
        """The frame with its planned corrupted and dropped byte; and whether it is one short
        with its header intact."""
        sent = bytearray(frame)
        if "corrupt" in plan:
            at, value = plan["corrupt"]
            if at < len(sent):
                sent[at] ^= value
                self.injected[f"{side} corrupt"] += 1
        shortened = False
        if "drop_byte" in plan:
            at = plan["drop_byte"]
            if at < len(sent):
                del sent[at]
                shortened = at >= 5
                self.injected[f"{side} byte drop"] += 1
        return bytes(sent), shortened

    def _delay(self, plan, side, now):
        delay = plan.get("delay", 0.0)
        if delay:
            self.injected[f"{side} delay"] += 1
            if delay > ANSWER_WAIT:
                self.injected[f"{side} delay > {ANSWER_WAIT:g} s"] += 1
        return now + delay

    def host_frame(self, link, out, frame):
        self._host_frames += 1
        index = self._host_frames
        if index == self.schedule.line_drop_at:
            self.note(f"host #{index} {frame.hex()}: line drop")
            self.injected["line drop"] += 1
            link.drop_line()
            return
        plan = self.schedule.host_frame(index, len(frame))
        self.note(f"host #{index} {frame.hex()} {plan}")
        if plan.get("drop"):
            self.injected["host frame drop"] += 1
            return
        now = asyncio.get_running_loop().time()
        sent, shortened = self._damage(frame, plan, "host")
        if "split" in plan:
            self.injected["split"] += 1
        out.put(Item(sent, self._delay(plan, "host", now), shortened, plan.get("split")))

    def printer_frame(self, out, frame):
        self._printer_frames += 1
        index = self._printer_frames
        plan = self.schedule.printer_frame(index, len(frame))
        self.note(f"printer #{index} {frame.hex()} {plan}")
        history = self._history
        self._history.append(frame)
        if plan.get("drop"):
            self.injected["printer frame drop"] += 1
            return
        now = asyncio.get_running_loop().time()
        latest = now + MAX_DELAY
        sent, shortened = self._damage(frame, plan, "printer")
        for kind in ("split", "merge"):
            if kind in plan:
                self.injected[kind] += 1
        if "noise" in plan:
            self.injected["telnet noise"] += 1
        out.put(Item(sent, self._delay(plan, "printer", now), shortened, plan.get("split"),
                     plan.get("noise"), plan.get("merge")))
        if "duplicate" in plan:
            self.injected["duplicate"] += 1
            out.put(Item(frame, min(out.last_due + plan["duplicate"], latest)))
        if "repeat" in plan:
            choice, gap = plan["repeat"]
            earlier = self._repeatable(frame, history[:-1])
            if earlier:
                self.injected["repeat"] += 1
                again = earlier[int(choice * len(earlier))]
                self.note(f"printer #{index}: then again {again.hex()}")
                out.put(Item(again, min(out.last_due + gap, latest)))

    @staticmethod
    def _repeatable(frame, earlier):
        """Earlier answers a careful host can tell from the one it waits for next.

        Answers leave in the order the host's frames came, so an answer numbered k goes out
        while the host waits for k (this answer may have gone out damaged) or, having had it,
        for k + 1 (or for the opening frame of its next transaction, whose answer is the same
        in every transaction). An earlier answer numbered k or k + 1 could be the very answer
        a host that checks the sequence number takes: no host could tell, so none is
        repeated."""
        sequence = sequence_of(frame)
        if sequence is None:
            return []
        following = sequence + 1 if sequence < 255 else 2
        return [f for f in dict.fromkeys(earlier)
                if sequence_of(f) not in (None, sequence, following)]
