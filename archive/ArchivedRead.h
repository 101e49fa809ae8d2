#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/Records.h"

namespace korvalen {

// One successful read as the archive keeps it: who was read, where and when, the sealed fiscal
// memory image as its file holds it, and the records the read decoded, in the read's order.
struct ReadToStore {
    QByteArray model;         // the korvalen-read key: "fp500" or "fp700"
    QByteArray serialNumber;  // as the printer sent it; the archive keys it without its padding
    QDateTime started;        // with the offset from UTC the reading machine had
    QDateTime ended;
    QString port;
    QString programVersion;
    std::int32_t lastZ = 0;  // the printer's last Z as its status said
    QByteArray image;        // the sealed image's file bytes
    // The SHA-256 (hex) of the archived read this one builds on (a read of the new Z reports
    // only); empty for a full read.
    QString buildsOnSha256;
    std::vector<ZRecord> zRecords;
    std::vector<HeaderChangeRecord> headerChanges;
    std::vector<FaultRecord> faultRecords;

    // The Z range the read covered: its first and last Z report; 0 and 0 when it had none.
    std::int32_t firstZ() const { return zRecords.empty() ? 0 : zRecords.front().zNo; }
    std::int32_t lastZCovered() const { return zRecords.empty() ? 0 : zRecords.back().zNo; }

    bool operator==(const ReadToStore&) const = default;
};

// A read as it stands in the archive: its content and its place in the printer's chain.
struct ArchivedRead {
    qint64 id = 0;
    int sequence = 0;  // 1 for the printer's first read, then one more for each
    ReadToStore content;
    QString imageSha256;     // of content.image, 64 lower-case hex digits
    QString previousSha256;  // readSha256 of the read before it; empty for the first
    QString readSha256;      // see archive/ReadDigest.h
};

// What the archive's printer list shows of one printer.
struct PrinterSummary {
    QString serialNumber;  // without its padding
    QByteArray model;
    int reads = 0;
    std::int32_t lastZ = 0;  // the printer's last Z at its latest read
    QDateTime lastRead;      // the end of its latest read, at the reading machine's offset
};

// What the list of a printer's reads shows of one read.
struct ReadSummary {
    qint64 id = 0;
    int sequence = 0;
    QDateTime started;
    QDateTime ended;
    QString port;
    std::int32_t lastZ = 0;
    std::int32_t firstZ = 0;  // the Z range covered
    std::int32_t lastZCovered = 0;
    QString imageSha256;
    QString readSha256;
    QString buildsOnSha256;
};

// One read that verify found wrong, with every fault found in it.
struct DamagedRead {
    QString serialNumber;
    qint64 readId = 0;
    int sequence = 0;
    QDateTime ended;
    std::vector<QString> faults;  // Greek, one clause each
};

struct VerifyReport {
    int readsChecked = 0;
    std::vector<DamagedRead> damaged;  // by printer, then in chain order
};

}  // namespace korvalen
