#!/usr/bin/python3
"""A real RFC 2217 peer for the serial tests: pyserial's own PortManager in front of pyserial's
loop:// port, so data echoes back, RTS shows as CTS and DTR as DSR. One client at a time on a
loopback port; prints "TCP/IP port: N" once it listens."""
import argparse
import socket
import sys
import threading

import serial
import serial.rfc2217


class Connection:
    """What PortManager writes its answers to: the client's socket, one writer at a time."""

    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.sock.sendall(data)


def serve(sock, port):
    connection = Connection(sock)
    # A new client finds RTS and DTR raised, as pyserial's example server leaves them.
    port.rts = True
    port.dtr = True
    manager = serial.rfc2217.PortManager(port, connection)
    alive = threading.Event()
    alive.set()

    def port_to_client():
        while alive.is_set():
            try:
                data = port.read(port.in_waiting or 1)
                if data:
                    connection.write(b"".join(manager.escape(data)))
                manager.check_modem_lines()
            except OSError:
                break

    reader = threading.Thread(target=port_to_client, daemon=True)
    reader.start()
    try:
        while True:
            data = sock.recv(4096)
            if not data:
                break
            port.write(b"".join(manager.filter(data)))
    except OSError:
        pass
    finally:
        alive.clear()
        reader.join()
        sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("-p", "--port", type=int, required=True)
    parser.add_argument("url", nargs="?", default="loop://")
    args = parser.parse_args()

    port = serial.serial_for_url(args.url, timeout=0.02)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    print("TCP/IP port: %d" % args.port, flush=True)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(client, port)


if __name__ == "__main__":
    sys.exit(main())
