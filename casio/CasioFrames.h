#pragma once

#include <QByteArray>

namespace korvalen {

// Link frames as the host sends them: AA FD 22, a two-byte length, the fixed bytes 04 00, a
// sequence number, the body and an XOR checksum over everything before it.

// XOR of the first `count` bytes of `data` (all of them when fewer), as one byte.
QByteArray xorChecksum(const QByteArray& data, qsizetype count);

// True when the frame's last byte is the XOR of the others.
bool checkFrameChecksum(const QByteArray& frame);

// Builds the next frame of a transaction: advances `sequence` (after 255 comes 2) and sets
// `headLength` to the size of the frame before `data`.
QByteArray buildFrame(const QByteArray& controlField, const QByteArray& commandText,
                      const QByteArray& data, int& sequence, int& headLength);

}  // namespace korvalen
