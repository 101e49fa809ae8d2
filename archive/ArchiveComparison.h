#pragma once

#include <optional>
#include <vector>

#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "readout/ZCompare.h"
#include "readout/ZRow.h"

namespace korvalen {

class Archive;

// A read compared with the latest archived read of its printer.
struct ArchivedComparison {
    ReadSummary earlier;
    ZComparison comparison;
    // The first Z report the read took from the printer: 1 for a full read; for a read of the new
    // Z reports the earlier ones came from the archive, so they prove nothing about the printer.
    std::int32_t comparedFromZ = 1;
};

// The rows a read's records make, as the Z table shows them after the read.
std::vector<ZRow> rowsOfRead(const ReadToStore& read);

// The rows read now against an archived read, each field by its value (as an image compares):
// a Z report changed or missing now is a difference, one after the archived read's last Z new.
ZComparison compareWithArchived(const ArchivedRead& earlier, const std::vector<ZRow>& now);

// The first Z report of `read` that was not taken from `earlier`: past the re-read overlap when
// `read` was a read of the new Z reports built on `earlier`, else 1.
std::int32_t firstZNotTakenFrom(const ArchivedRead& read, const ArchivedRead& earlier);

// The rows read now against the latest archived read of `serialNumber`; nothing when the
// archive has no read of it yet. Run before the new read is stored. `comparedFromZ`: the first Z
// report read from the printer (see ArchivedComparison).
ArchiveResult<std::optional<ArchivedComparison>> compareWithLatest(Archive& archive,
                                                                   const QString& serialNumber,
                                                                   const std::vector<ZRow>& now,
                                                                   std::int32_t comparedFromZ = 1);

}  // namespace korvalen
