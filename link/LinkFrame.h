#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvalen {

// The link frame of the CASIO fiscal printers, one definition for both ends of the line:
//   AA and two header bytes (FD 22 from the host; the printer answers with 22 FD, or FD 22),
//   a 16-bit length, low byte first, that counts every byte after it,
//   the body: 04 00, a sequence number, then the payload (control field, command text, data),
//   an XOR checksum of every byte before it.
// It lies in link/ because the emulator stands beside the driver and must not depend on casio/,
// yet has to build and read the very same frames.

enum class FrameHeaderOrder {
    AA22FD,  // the printer's answers
    AAFD22,  // the host's frames; a printer may answer in this order too
};

// The three header bytes of `order`.
QByteArrayView frameHeader(FrameHeaderOrder order);

inline constexpr qsizetype FrameHeaderSize = 3;
// Header and length field: the bytes the length does not count.
inline constexpr qsizetype FrameOverhead = 5;
// Positions in a frame: the sequence number after 04 00, then the payload.
inline constexpr qsizetype FrameSequenceIndex = 7;
inline constexpr qsizetype FramePayloadIndex = 8;
// An opening frame: header, length, 04 00, sequence number and checksum, no payload.
inline constexpr qsizetype ShortestFrame = 9;
// The most a 16-bit length can count, with the bytes it does not count.
inline constexpr qsizetype LargestFrame = FrameOverhead + 0xFFFF;
// How every body begins, before the sequence number.
inline constexpr QByteArrayView FrameBodyStart("\x04\x00", 2);

// The length field of the frame that starts at `start`: the bytes that follow it. The caller
// makes sure the field has arrived.
qsizetype frameCountedBytes(const QByteArray& bytes, qsizetype start = 0);

// XOR of the first `count` bytes of `data` (all of them when fewer), as one byte.
QByteArray xorChecksum(const QByteArray& data, qsizetype count);

// True when the frame's last byte is the XOR of the others.
bool checkFrameChecksum(const QByteArray& frame);

// The payload of a frame: a short control field (1 to 4 bytes) gets a length byte in front that
// counts itself and everything after it; a 5-byte or empty one does not.
QByteArray framePayload(const QByteArray& control, const QByteArray& rest);

// The body of a frame: 04 00, the sequence number (its low byte), the payload.
QByteArray frameBody(int sequence, const QByteArray& payload);

// The whole frame around `body`: header, length, body and checksum.
QByteArray wrapFrame(FrameHeaderOrder order, const QByteArray& body);
// The same with header bytes as they came, for answers that copy a recorded header.
QByteArray wrapFrame(QByteArrayView header, const QByteArray& body);

// The sequence number of the next frame sent: one more, and 2 after 255.
int nextFrameSequence(int sequence);

}  // namespace korvalen
