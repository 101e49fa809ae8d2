#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Expected.h"

namespace korvalen {

// One frame the host sent and the answer frame it accepted, `atMs` after the read began.
struct ImageExchange {
    QByteArray sent;
    QByteArray answer;
    qint64 atMs = 0;
    bool operator==(const ImageExchange&) const = default;
};

// One transaction: the command and data it was asked for, and its frames in order.
struct ImageTransaction {
    QByteArray command;
    QByteArray data;
    std::vector<ImageExchange> exchanges;
    bool operator==(const ImageTransaction&) const = default;
};

// Who was read, where and when. Its texts come from the printer, the user or a file: print them
// through common/PrintableText.h.
struct ImageHeader {
    QString programVersion;
    QByteArray printerType;  // the korvalen-read key: "fp500" or "fp700"
    QByteArray serialNumber;  // the printer's bytes, whatever they are
    std::int32_t lastZ = 0;
    QString port;        // as given to the read
    QString startLocal;  // ISO 8601 with the offset
    QString startUtc;    // ISO 8601, Z
    QString endLocal;
    QString endUtc;
    qint64 retransmissions = 0;
    // The SHA-256 of the archived read this image's read built on (a read of the new Z reports
    // only: the image holds its own exchanges, not the earlier read's); empty for a full read.
    // On file as "buildsOn", only when set, so that the hash covers it and a program that does
    // not know it refuses the image rather than show a part as the whole.
    QString buildsOnSha256;
    bool operator==(const ImageHeader&) const = default;
};

// An Ed25519 signature of an image's canonical serialization (the bytes its SHA-256 is of).
struct ImageSignature {
    QByteArray publicKey;  // 32 bytes
    QByteArray value;      // 64 bytes
    bool operator==(const ImageSignature&) const = default;
};

class SigningKey;

// The fiscal memory image: a read's every answer, kept whole, so that the read can be done again
// without the printer. On file it is JSON (see docs/image-format.md) with a SHA-256 over its
// canonical form and, when signed, a signature over the same.
struct FiscalMemoryImage {
    static constexpr const char* FormatName = "korvalen-fiscal-memory-image";
    // Version 2 escapes the serial number and may be signed; version 1 is still read.
    static constexpr int FormatVersion = 2;
    static constexpr int OldestFormatVersion = 1;
    // Larger files are refused before they are parsed: an image of 9,999 Z is under 4 MB.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
    // The longest text of the header, in characters (the serial number as escaped on file): a
    // header is printed whole in messages and reports.
    static constexpr qsizetype MaxHeaderText = 256;

    // The version the image is written in: a loaded image keeps its own, and with it its hash.
    int version = FormatVersion;
    ImageHeader header;
    std::vector<ImageTransaction> transactions;
    std::optional<ImageSignature> signature;
    bool operator==(const FiscalMemoryImage&) const = default;

    // The file's bytes: indented JSON with the hash (and the signature, when signed).
    QByteArray toJson() const;
    // The SHA-256 of the canonical serialization, as 64 lower-case hex digits. The same signed
    // or not.
    QString sha256() const;
    // The canonical serialization: what the hash is of and the signature signs.
    QByteArray canonicalContent() const;
    // Signs the image with `key` (an image of version 1 becomes version 2 first). False, and
    // the image unsigned, when OpenSSL fails.
    bool sign(const SigningKey& key);
    // The fingerprint of the key that signed the image (see keyFingerprint); empty when unsigned.
    QString signerFingerprint() const;
};

// Reads an image from its file's bytes; on failure a sentence naming what is wrong.
Expected<FiscalMemoryImage> parseImage(const QByteArray& bytes);
// The same from a file: refuses what is not a regular file or is too large before reading it.
Expected<FiscalMemoryImage> loadImage(const QString& fileName);

}  // namespace korvalen
