#pragma once

#include <QByteArray>

#include "link/LinkFrame.h"

namespace korvalen {

// Link frames as the host sends them (link/LinkFrame.h has the format): AA FD 22, the length,
// 04 00, a sequence number, the payload and the checksum.

// Builds the next frame of a transaction: advances `sequence` (after 255 comes 2) and sets
// `headLength` to the size of the frame before `data`.
QByteArray buildFrame(const QByteArray& controlField, const QByteArray& commandText,
                      const QByteArray& data, int& sequence, int& headLength);

}  // namespace korvalen
