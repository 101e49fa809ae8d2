#!/usr/bin/python3
"""A hostile RFC 2217 server for the flood tests and the flood benchmark: it sends one kind of
Telnet traffic as fast as the connection takes it, between whole Telnet commands of its real
traffic, so every byte it sends is well formed.

Alone it is a port server on a loop port: it agrees to the options, confirms the line settings,
reports CTS and DSR up, and echoes data. With --upstream HOST:PORT it stands in front of another
RFC 2217 server (the emulator) and passes both directions through.

Floods:
  data           escaped 0xFF data bytes (IAC IAC), the worst case of data
  notifications  NOTIFY-MODEMSTATE with CTS and DSR up
  negotiations   DO for an option nobody speaks, each owed a refusal

One client at a time on a loopback port; prints "TCP/IP port: N" once it listens."""
import argparse
import socket
import sys
import threading

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
COM_PORT = 44

UNITS = {
    "data": bytes([IAC, IAC]),
    "notifications": bytes([IAC, SB, COM_PORT, 107, 0x30, IAC, SE]),
    "negotiations": bytes([IAC, DO, 99]),
}


class TelnetCutter:
    """Cuts a Telnet stream into whole pieces: what it returns never ends inside a command."""

    def __init__(self):
        self.state = "data"
        self.pending = bytearray()
        self.commands = []  # (verb, option) and ("sb", bytes) taken from the stream

    def feed(self, data):
        whole = 0
        for byte in data:
            self.pending.append(byte)
            if self.state == "data":
                if byte == IAC:
                    self.state = "command"
                else:
                    whole = len(self.pending)
            elif self.state == "command":
                if byte in (WILL, WONT, DO, DONT):
                    self.verb = byte
                    self.state = "option"
                elif byte == SB:
                    self.sub = bytearray()
                    self.state = "sub"
                else:
                    self.state = "data"
                    whole = len(self.pending)
            elif self.state == "option":
                self.commands.append((self.verb, byte))
                self.state = "data"
                whole = len(self.pending)
            elif self.state == "sub":
                if byte == IAC:
                    self.state = "subcommand"
                else:
                    self.sub.append(byte)
            elif self.state == "subcommand":
                if byte == SE:
                    self.commands.append(("sb", bytes(self.sub)))
                    self.state = "data"
                    whole = len(self.pending)
                else:
                    self.sub.append(byte)
                    self.state = "sub"
        out = bytes(self.pending[:whole])
        del self.pending[:whole]
        return out

    def data_of(self, piece):
        """The data bytes of a whole piece, undoubled."""
        out = bytearray()
        i = 0
        while i < len(piece):
            byte = piece[i]
            if byte != IAC:
                out.append(byte)
                i += 1
                continue
            following = piece[i + 1]
            if following == IAC:
                out.append(IAC)
                i += 2
            elif following in (WILL, WONT, DO, DONT):
                i += 3
            elif following == SB:
                i = piece.index(bytes([IAC, SE]), i + 2) + 2
            else:
                i += 2
        return bytes(out)


class Sender:
    """The one writer to the client: whole pieces first, the flood in between."""

    def __init__(self, sock, unit, burst):
        self.sock = sock
        self.flood = unit * max(1, burst // len(unit)) if unit else b""
        self.queue = []
        self.cond = threading.Condition()
        self.alive = True

    def put(self, piece):
        if not piece:
            return
        with self.cond:
            self.queue.append(piece)
            self.cond.notify()

    def stop(self):
        with self.cond:
            self.alive = False
            self.cond.notify()

    def run(self, flooding):
        try:
            while True:
                with self.cond:
                    if not self.flood or not flooding.is_set():
                        while self.alive and not self.queue and not flooding.is_set():
                            self.cond.wait(0.05)
                    if not self.alive:
                        return
                    pieces, self.queue = self.queue, []
                for piece in pieces:
                    self.sock.sendall(piece)
                if self.flood and flooding.is_set():
                    self.sock.sendall(self.flood)
        except OSError:
            pass


def answer_alone(command, sender, started):
    """What a plain port server says to one of the client's commands."""
    if command[0] in (WILL, DO):
        known = command[1] in (0, 3, COM_PORT)
        verb = {WILL: DO if known else DONT, DO: WILL if known else WONT}[command[0]]
        sender.put(bytes([IAC, verb, command[1]]))
    elif command[0] == "sb" and len(command[1]) >= 2 and command[1][0] == COM_PORT:
        code = command[1][1]
        value = command[1][2:]
        if code == 7:
            value = bytes([0x30])
        elif code == 4:  # the stop size is the last setting the client asks for
            started.set()
        escaped = value.replace(bytes([IAC]), bytes([IAC, IAC]))
        sender.put(bytes([IAC, SB, COM_PORT, code + 100]) + escaped + bytes([IAC, SE]))


def serve(client, args):
    sender = Sender(client, UNITS[args.flood], args.burst)
    flooding = threading.Event()
    if args.from_start:
        flooding.set()
    writer = threading.Thread(target=sender.run, args=(flooding,), daemon=True)
    writer.start()
    upstream = None
    if args.upstream:
        host, port = args.upstream.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        flooding.set()  # the line settings pass through untouched; the flood starts at once

        def from_upstream():
            cutter = TelnetCutter()
            try:
                while True:
                    data = upstream.recv(65536)
                    if not data:
                        break
                    sender.put(cutter.feed(data))
            except OSError:
                pass
            sender.stop()
            try:
                client.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

        threading.Thread(target=from_upstream, daemon=True).start()

    cutter = TelnetCutter()
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            if upstream:
                upstream.sendall(data)
                continue
            piece = cutter.feed(data)
            for command in cutter.commands:
                answer_alone(command, sender, flooding)
            cutter.commands.clear()
            echoed = cutter.data_of(piece)
            if echoed:
                sender.put(echoed.replace(bytes([IAC]), bytes([IAC, IAC])))
    except OSError:
        pass
    finally:
        sender.stop()
        writer.join()
        if upstream:
            upstream.close()
        client.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-p", "--port", type=int, default=0)
    parser.add_argument("--flood", choices=sorted(UNITS), required=True)
    parser.add_argument("--upstream", help="HOST:PORT of the server to pass through to")
    parser.add_argument("--from-start", action="store_true",
                        help="flood from the first byte, before the line settings are confirmed")
    parser.add_argument("--burst", type=int, default=65536, help="bytes of flood per send")
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    print("TCP/IP port: %d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(client, args)


if __name__ == "__main__":
    sys.exit(main())
