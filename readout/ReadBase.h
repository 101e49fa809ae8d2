#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "device/Records.h"

namespace korvalen {

// The archived read that a read of the new Z reports builds on: the printer it was of, the
// SHA-256 that names it in the archive, and its records as the driver decoded them. The new read
// takes its Z reports before the re-read overlap from here; the lists it reads again in full, and
// those of the base only make the base's rows when the two differ.
struct ReadBase {
    QByteArray serialNumber;        // as the printer sent it
    QString readSha256;             // the archived read's own SHA-256 (64 lower-case hex digits)
    std::vector<ZRecord> zRecords;  // Z reports 1 to the base's last, in block order
    std::vector<HeaderChangeRecord> headerChanges;
    std::vector<FaultRecord> faultRecords;

    // The base's last Z report: a read's Z reports are 1 to its last, one block each.
    std::int32_t lastZ() const { return std::int32_t(zRecords.size()); }

    bool operator==(const ReadBase&) const = default;
};

// How many Z reports before (and with) the base's last one a read of the new Z reports reads
// again, to see that the printer still holds what the base says.
inline constexpr std::int32_t NewOnlyOverlap = 4;

// The first Z report a read built on a base with `baseLastZ` takes from the printer; those before
// it are the base's.
inline std::int32_t firstZReadAgain(std::int32_t baseLastZ) {
    return baseLastZ - NewOnlyOverlap + 1 > 1 ? baseLastZ - NewOnlyOverlap + 1 : 1;
}
inline std::int32_t firstZReadAgain(const ReadBase& base) {
    return firstZReadAgain(base.lastZ());
}

}  // namespace korvalen
