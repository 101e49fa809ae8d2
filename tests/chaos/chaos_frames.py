"""Link frames as the chaos proxy cuts them out of the data bytes of each direction.

A frame is AA, a two-byte header (FD 22 from the host, 22 FD or FD 22 from the printer), a
little-endian length counting every byte after it, the body and an XOR checksum: length + 5
bytes in all. Bytes before a header pass on as they came; the proxy acts on whole frames.
"""

HOST_HEADERS = (b"\xaa\xfd\x22",)
PRINTER_HEADERS = (b"\xaa\x22\xfd", b"\xaa\xfd\x22")
SEQUENCE_AT = 7


def xor(data):
    value = 0
    for byte in data:
        value ^= byte
    return value


def frame_size(frame):
    return frame[3] + 256 * frame[4] + 5


def sequence_of(frame):
    return frame[SEQUENCE_AT] if len(frame) > SEQUENCE_AT else None


def damageable_positions(size):
    """Where a byte may be corrupted or dropped so that a careful receiver can always tell.

    A single changed byte always breaks the XOR checksum. The length field is left alone: a
    wrong length makes the receiver cut the frame elsewhere, and a frame cut elsewhere passes
    its checksum one time in 256, which no receiver could see through. Of the header only the
    leading AA is touched: without it no header is found, while a lost second or third byte
    could turn the length's low byte into a header of the other order.
    """
    return list(range(5, size)) + [0]


class FrameCutter:
    """Cuts one direction's data bytes into frames and the bytes outside any frame."""

    def __init__(self, headers):
        self._headers = headers
        self._buffer = bytearray()

    def feed(self, data):
        """Returns ("frame", bytes) and ("bytes", bytes) items, in order."""
        self._buffer += data
        items = []
        buffer = self._buffer
        while buffer:
            if buffer[0] != 0xAA:
                end = buffer.find(b"\xaa")
                end = len(buffer) if end < 0 else end
                items.append(("bytes", bytes(buffer[:end])))
                del buffer[:end]
                continue
            if len(buffer) < 3:
                if any(h.startswith(bytes(buffer)) for h in self._headers):
                    break
                items.append(("bytes", bytes(buffer[:1])))
                del buffer[:1]
                continue
            if bytes(buffer[:3]) not in self._headers:
                items.append(("bytes", bytes(buffer[:1])))
                del buffer[:1]
                continue
            if len(buffer) < 5 or len(buffer) < frame_size(buffer):
                break
            size = frame_size(buffer)
            items.append(("frame", bytes(buffer[:size])))
            del buffer[:size]
        return items


class ChecksumGuard:
    """Keeps a frame shortened by one byte from being completed into a good one by chance.

    A receiver takes the byte after a shortened frame as its checksum; when that byte happens
    to be the XOR of the rest, a wrong frame would pass. The guard puts one filler byte in
    front of such a byte, so the shortened frame is always cut with a wrong checksum.
    """

    def __init__(self):
        self._pending = None

    def shortened(self, sent):
        """A frame went out one byte short (header intact): `sent` is what went out."""
        self._pending = xor(sent)

    def before(self, data):
        """The data bytes to send in place of `data` (a filler in front when needed)."""
        if not data or self._pending is None:
            return data
        pending, self._pending = self._pending, None
        if data[0] == pending:
            return bytes([pending ^ 0x01]) + data
        return data
