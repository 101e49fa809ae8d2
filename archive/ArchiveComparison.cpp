#include "archive/ArchiveComparison.h"

#include "archive/Archive.h"
#include "readout/ExportFile.h"
#include "readout/ReadBase.h"
#include "readout/ZRows.h"

namespace korvalen {

std::vector<ZRow> rowsOfRead(const ReadToStore& read) {
    // An archived read was a good read, so its rows were all made; were one refused, the rows
    // made up to it are what the grid showed.
    auto rows = zRowsOf(read.zRecords, read.headerChanges, read.faultRecords);
    return rows ? std::move(*rows) : rows.error().rowsSoFar;
}

ZComparison compareWithArchived(const ArchivedRead& earlier, const std::vector<ZRow>& now) {
    ExportFile file;
    file.kind = ExportFileKind::Image;
    file.rows = earlierRowsOf(rowsOfRead(earlier.content), ExportFileKind::Image);
    return compareWithEarlier(file, now);
}

std::int32_t firstZNotTakenFrom(const ArchivedRead& read, const ArchivedRead& earlier) {
    if (read.content.buildsOnSha256.isEmpty() || read.content.buildsOnSha256 != earlier.readSha256)
        return 1;
    return firstZReadAgain(std::int32_t(earlier.content.zRecords.size()));
}

ArchiveResult<std::optional<ArchivedComparison>> compareWithLatest(Archive& archive,
                                                                   const QString& serialNumber,
                                                                   const std::vector<ZRow>& now,
                                                                   std::int32_t comparedFromZ) {
    auto latest = archive.latestRead(serialNumber);
    if (!latest) {
        if (latest.error().kind == ArchiveFaultKind::NotFound)
            return std::optional<ArchivedComparison>();
        return unexpected(latest.error());
    }
    auto earlier = archive.loadRead(latest->id);
    if (!earlier) return unexpected(earlier.error());
    return std::optional<ArchivedComparison>(
        ArchivedComparison{*latest, compareWithArchived(*earlier, now), comparedFromZ});
}

}  // namespace korvalen
