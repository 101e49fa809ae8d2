/*
 * Finds the archived read that another read builds on and feeds it to the replay.
 * replayArchivedRead parses the stored image, asks baseOfArchivedRead for the base and replays
 * with or without it; latestReadBase instead offers a printer's newest read as a base. In both
 * lookups an empty optional is a success meaning "no base", distinct from an archive error.
 */
#include "archive/ReadBaseOf.h"

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadDigest.h"
#include "image/FiscalMemoryImage.h"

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
        // An unknown printer is an ordinary case here, so NotFound becomes an empty optional;
        // other faults are passed on.
        if (latest.error().kind == ArchiveFaultKind::NotFound) return std::optional<ReadBase>();
        return unexpected(latest.error());
    }
    auto read = archive.loadRead(latest->id);
    if (!read) return unexpected(read.error());
    return std::optional<ReadBase>(readBaseOf(*read));
}

ArchiveResult<std::optional<ReadBase>> baseOfArchivedRead(Archive& archive,
                                                          const ArchivedRead& read) {
    const QString& buildsOn = read.content.buildsOnSha256;
    if (buildsOn.isEmpty()) return std::optional<ReadBase>();
    const QString serial = serialKey(read.content.serialNumber);
    auto reads = archive.readsOf(serial);
    if (!reads) return unexpected(reads.error());
    // The link is a hash, not a row id, so the printer's summaries are searched for it and only
    // the match is loaded in full.
    for (const ReadSummary& summary : *reads) {
        if (summary.readSha256 != buildsOn) continue;
        auto base = archive.loadRead(summary.id);
        if (!base) return unexpected(base.error());
        return std::optional<ReadBase>(readBaseOf(*base));
    }
    return unexpected(ArchiveFault{ArchiveFaultKind::NotFound, noReadOfText(serial)});
}

ReplayReport replayArchivedRead(Archive& archive, const ArchivedRead& read,
                                DeviceMessages* messages, const StopRequest* stop) {
    // A bad image or a failed base lookup ends as a report with this result and the fault's text,
    // since the function has no separate error path.
    const auto failed = [](const QString& text) {
        ReplayReport report;
        report.result = ReadResult::CommunicationProblem;
        report.failure = text;
        return report;
    };
    auto image = parseImage(read.content.image);
    if (!image) return failed(image.error());
    auto base = baseOfArchivedRead(archive, read);
    if (!base) return failed(base.error().message);
    // Two layers: `base` holds the archive's success or fault, `*base` the optional that is empty
    // for a full read.
    if (!*base) return replayImageRead(*image, messages, stop);
    return replayImageReadOnBase(*image, **base, messages, stop);
}

}  // namespace korvalen
