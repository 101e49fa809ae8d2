"""The Telnet layer (RFC 854) and the COM port option (RFC 2217) as the chaos proxy sees them.

The proxy must act on data bytes while it passes every Telnet command through unchanged, so
the parser splits one direction of a stream into data (IAC IAC already undone into one 0xFF)
and whole commands kept as the bytes they came as. Reads split the stream anywhere, also
between an IAC and the byte after it, so the parser keeps its state between feeds.
"""

IAC = 255
DONT = 254
DO = 253
WONT = 252
WILL = 251
SB = 250
NOP = 241
SE = 240

OPTION_BINARY = 0
OPTION_ECHO = 1
OPTION_SUPPRESS_GO_AHEAD = 3
OPTION_TERMINAL_TYPE = 24
OPTION_WINDOW_SIZE = 31
OPTION_COM_PORT = 44

SERVER_REPLY = 100
NOTIFY_LINESTATE = 6
NOTIFY_MODEMSTATE = 7

MODEM_CTS = 0x10
MODEM_DSR = 0x20


class Event:
    """One piece of a Telnet stream: data, or a command with its raw bytes."""

    __slots__ = ("kind", "data", "raw", "option", "payload")

    def __init__(self, kind, data=b"", raw=b"", option=None, payload=b""):
        self.kind = kind  # "data" or "command"
        self.data = data  # data bytes, unescaped
        self.raw = raw  # a command as it came, ready to pass on
        self.option = option  # the option of a subnegotiation
        self.payload = payload  # a subnegotiation's bytes after its option, unescaped

    def __repr__(self):
        if self.kind == "data":
            return f"Event(data={self.data!r})"
        return f"Event(command={self.raw!r})"


class TelnetParser:
    """Feeds one direction of a Telnet stream; returns its events in order."""

    def __init__(self):
        self._state = "data"
        self._data = bytearray()
        self._raw = bytearray()
        self._sub = bytearray()

    def feed(self, chunk):
        events = []
        for byte in chunk:
            state = self._state
            if state == "data":
                if byte == IAC:
                    self._state = "iac"
                    self._raw = bytearray([IAC])
                else:
                    self._data.append(byte)
            elif state == "iac":
                self._command(byte, events)
            elif state == "option":
                self._raw.append(byte)
                self._flush(events)
                events.append(Event("command", raw=bytes(self._raw)))
                self._state = "data"
            elif state == "sub":
                self._raw.append(byte)
                if byte == IAC:
                    self._state = "sub-iac"
                else:
                    self._sub.append(byte)
            elif state == "sub-iac":
                self._raw.append(byte)
                if byte == IAC:
                    self._sub.append(IAC)
                    self._state = "sub"
                elif byte == SE:
                    self._flush(events)
                    option = self._sub[0] if self._sub else None
                    events.append(Event("command", raw=bytes(self._raw), option=option,
                                        payload=bytes(self._sub[1:])))
                    self._state = "data"
                else:
                    # A peer that lost its SE: the block ends here, the byte starts a command.
                    self._flush(events)
                    events.append(Event("command", raw=bytes(self._raw[:-2])))
                    self._raw = bytearray([IAC])
                    self._command(byte, events)
        self._flush(events)
        return events

    def _command(self, byte, events):
        if byte == IAC:
            self._data.append(IAC)
            self._state = "data"
            return
        self._raw.append(byte)
        if byte in (WILL, WONT, DO, DONT):
            self._state = "option"
        elif byte == SB:
            self._sub = bytearray()
            self._state = "sub"
        else:  # NOP and the other two-byte commands
            self._flush(events)
            events.append(Event("command", raw=bytes(self._raw)))
            self._state = "data"

    def _flush(self, events):
        if self._data:
            events.append(Event("data", data=bytes(self._data)))
            self._data = bytearray()


def escape(data):
    """Data bytes as they go on a Telnet stream: each 0xFF doubled."""
    return bytes(data).replace(b"\xff", b"\xff\xff")


def negotiation(verb, option):
    return bytes([IAC, verb, option])


def com_port_command(code, value=b""):
    return bytes([IAC, SB, OPTION_COM_PORT, code]) + escape(value) + bytes([IAC, SE])


def notify_modem_state(state):
    return com_port_command(SERVER_REPLY + NOTIFY_MODEMSTATE, bytes([state]))


def notify_line_state(state):
    return com_port_command(SERVER_REPLY + NOTIFY_LINESTATE, bytes([state]))


def modem_state_of(event):
    """The modem state a server's NOTIFY-MODEMSTATE carries, or None for any other event."""
    if (event.kind == "command" and event.option == OPTION_COM_PORT and len(event.payload) == 2
            and event.payload[0] == SERVER_REPLY + NOTIFY_MODEMSTATE):
        return event.payload[1]
    return None
