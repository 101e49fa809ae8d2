#pragma once

#include <QString>
#include <optional>

#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "readout/ReadBase.h"

namespace korvalen {

class Archive;

// The base a read of the new Z reports builds on: the archived read's printer, SHA-256 and Z
// reports.
ReadBase readBaseOf(const ArchivedRead& read);

// The base of the latest archived read of `serialNumber` (without its padding, as the archive
// keys it); none when the archive has no read of it.
ArchiveResult<std::optional<ReadBase>> latestReadBase(Archive& archive,
                                                      const QString& serialNumber);

}  // namespace korvalen
