#pragma once

#include <QByteArray>
#include <QString>

namespace korvalen {

struct ReadToStore;

// The SHA-256 a read is chained by. It covers everything the archive keeps of the read except
// the image's bytes themselves, which it covers through their SHA-256: the printer's serial
// number (without padding) and model, the read's place in the chain and the SHA-256 of the read
// before it, when it started and ended (UTC and offset), the port, the program's version, the
// printer's last Z, the read it builds on, and every Z report, header change and fault record
// field by field in the read's order. See docs/archive.md for the exact bytes.
QByteArray readDigestContent(const ReadToStore& read, int sequence, const QString& imageSha256,
                             const QString& previousSha256);

// SHA-256 of `bytes`, 64 lower-case hex digits.
QString sha256Hex(const QByteArray& bytes);

// readDigestContent's SHA-256.
QString readSha256(const ReadToStore& read, int sequence, const QString& imageSha256,
                   const QString& previousSha256);

// The archive's key for a serial number: the printer's bytes without the field's padding.
QString serialKey(const QByteArray& serialNumber);

}  // namespace korvalen
