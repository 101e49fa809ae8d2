#include "archive/ReadBaseOf.h"

#include "archive/Archive.h"

namespace korvalen {

ReadBase readBaseOf(const ArchivedRead& read) {
    ReadBase base;
    base.serialNumber = read.content.serialNumber;
    base.readSha256 = read.readSha256;
    base.zRecords = read.content.zRecords;
    base.headerChanges = read.content.headerChanges;
    base.faultRecords = read.content.faultRecords;
    return base;
}

ArchiveResult<std::optional<ReadBase>> latestReadBase(Archive& archive,
                                                      const QString& serialNumber) {
    auto latest = archive.latestRead(serialNumber);
    if (!latest) {
        if (latest.error().kind == ArchiveFaultKind::NotFound) return std::optional<ReadBase>();
        return unexpected(latest.error());
    }
    auto read = archive.loadRead(latest->id);
    if (!read) return unexpected(read.error());
    return std::optional<ReadBase>(readBaseOf(*read));
}

}  // namespace korvalen
