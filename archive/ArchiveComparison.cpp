#include "archive/ArchiveComparison.h"

#include "archive/Archive.h"
#include "readout/ExportFile.h"
#include "readout/ZTableFill.h"

namespace korvalen {

std::vector<ZRow> rowsOfRead(const ReadToStore& read) {
    ZTable table;
    table.open();
    fillZTable(table, read.zRecords, read.headerChanges, read.faultRecords);
    return table.rows();
}

ZComparison compareWithArchived(const ArchivedRead& earlier, const std::vector<ZRow>& now) {
    ExportFile file;
    file.kind = ExportFileKind::Image;
    file.rows = earlierRowsOf(rowsOfRead(earlier.content), ExportFileKind::Image);
    return compareWithEarlier(file, now);
}

ArchiveResult<std::optional<ArchivedComparison>> compareWithLatest(Archive& archive,
                                                                   const QString& serialNumber,
                                                                   const std::vector<ZRow>& now) {
    auto latest = archive.latestRead(serialNumber);
    if (!latest) {
        if (latest.fault().kind == ArchiveFaultKind::NotFound)
            return std::optional<ArchivedComparison>();
        return latest.fault();
    }
    auto earlier = archive.loadRead(latest->id);
    if (!earlier) return earlier.fault();
    return std::optional<ArchivedComparison>(
        ArchivedComparison{*latest, compareWithArchived(*earlier, now)});
}

}  // namespace korvalen
