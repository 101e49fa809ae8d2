#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "archive/ArchiveComparison.h"
#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "readout/ZRow.h"

namespace korvalen {

class Archive;

// What keeping a read in the archive came to. One rule for both programs: an image the archive
// holds already (the same SHA-256) is not stored again; an image older than its printer's
// latest read is compared with the read just before it and not stored; any other read is
// compared with the printer's latest read and stored.
struct KeptRead {
    // The read it was compared with, whole, and what the comparison found; none for the first
    // read of a printer (and for an image older than every read of it, or one held already).
    std::optional<ArchivedRead> earlierRead;
    std::optional<ArchivedComparison> comparison;
    std::optional<ReadSummary> stored;
    // The read whose image it is, when the archive holds it already.
    std::optional<ReadSummary> alreadyArchived;
    // The printer's latest read, when the image is older than it.
    std::optional<ReadSummary> newerRead;
};

// Compares `read` (whose rows are `rows`, taken from the printer from `firstZFromPrinter` on)
// and stores it by the rule above, as one archive operation: what it is compared with is looked
// up in the store's own transaction, so a second writer cannot come in between.
ArchiveResult<KeptRead> keepRead(Archive& archive, const ReadToStore& read,
                                 const std::vector<ZRow>& rows, std::int32_t firstZFromPrinter = 1);

// The line that says why a read was not stored, in Greek; empty when it was stored.
QString notStoredLine(const KeptRead& kept);

}  // namespace korvalen
