#pragma once

#include <QString>
#include <optional>

#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "readout/ImageReplay.h"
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

// The base the archived `read` built on (the read its buildsOnSha256 names, of the same
// printer); none for a full read; NotFound when the archive no longer has it.
ArchiveResult<std::optional<ReadBase>> baseOfArchivedRead(Archive& archive,
                                                          const ArchivedRead& read);

// The replay of an archived read's image: alone for a full read, on the read it builds on for a
// read of the new Z reports, so that it gives the whole read either way. A failure of the archive
// is the replay's failure.
ReplayReport replayArchivedRead(Archive& archive, const ArchivedRead& read,
                                DeviceMessages* messages, const StopRequest* stop = nullptr);

}  // namespace korvalen
