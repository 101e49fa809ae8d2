#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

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

// Who was read, where and when.
struct ImageHeader {
    QString programVersion;
    QByteArray printerType;  // the korvalen-read key: "fp500" or "fp700"
    QByteArray serialNumber;
    std::int32_t lastZ = 0;
    QString port;
    QString startLocal;  // ISO 8601 with the offset
    QString startUtc;    // ISO 8601, Z
    QString endLocal;
    QString endUtc;
    qint64 retransmissions = 0;
    bool operator==(const ImageHeader&) const = default;
};

// The fiscal memory image: a read's every answer, kept whole, so that the read can be done again
// without the printer. On file it is JSON (see docs/image-format.md) with a SHA-256 over its
// canonical form.
struct FiscalMemoryImage {
    static constexpr const char* FormatName = "korvalen-fiscal-memory-image";
    static constexpr int FormatVersion = 1;
    // Larger files are refused before they are parsed: an image of 9,999 Z is under 4 MB.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    ImageHeader header;
    std::vector<ImageTransaction> transactions;
    bool operator==(const FiscalMemoryImage&) const = default;

    // The file's bytes: indented JSON with the hash.
    QByteArray toJson() const;
    // The SHA-256 of the canonical serialization, as 64 lower-case hex digits.
    QString sha256() const;
};

// Reads an image from its file's bytes; on failure a sentence naming what is wrong.
std::optional<FiscalMemoryImage> parseImage(const QByteArray& bytes, QString* error);
// The same from a file: refuses what is not a regular file or is too large before reading it.
std::optional<FiscalMemoryImage> loadImage(const QString& fileName, QString* error);

}  // namespace korvalen
