/*
 * Decides whether a read is stored and which archived read it is compared with, and words the
 * reason when it is not stored. The check passed to storeChecked() answers true to store and false
 * to leave the read out, filling kept on the way; notStoredLine() later reads those fields.
 */
#include "visit/KeepRead.h"

#include "archive/Archive.h"
#include "archive/ReadDigest.h"
#include "visit/VisitTexts.h"

namespace korvalen {

ArchiveResult<KeptRead> keepRead(Archive& archive, const ReadToStore& read,
                                 const std::vector<ZRow>& rows, std::int32_t firstZFromPrinter) {
    const QString serialNumber = serialKey(read.serialNumber);
    const QString imageSha256 = sha256Hex(read.image);
    KeptRead kept;
    const auto compareWith = [&](Archive& held, const ReadSummary& earlier) -> ArchiveResult<void> {
        auto whole = held.loadRead(earlier.id);
        if (!whole) return unexpected(whole.error());
        // Compared first, because the next step moves the read out of whole.
        kept.comparison =
            ArchivedComparison{earlier, compareWithArchived(*whole, rows), firstZFromPrinter};
        kept.earlierRead = std::move(*whole);
        return {};
    };
    auto stored = archive.storeChecked(read, [&](Archive& held) -> ArchiveResult<bool> {
        kept = {};  // a store tried again looks again
        auto reads = held.readsOf(serialNumber);
        if (!reads) return unexpected(reads.error());
        // Looked for before any dates are compared, so an image held already is reported as such
        // even when newer reads exist.
        for (const ReadSummary& archived : *reads)
            if (archived.imageSha256 == imageSha256) {
                kept.alreadyArchived = archived;
                return false;
            }
        if (reads->empty()) return true;
        const ReadSummary& latest = reads->back();
        // This relies on readsOf() listing the oldest read first. A different image with the same
        // end time counts as not older and is stored.
        if (latest.ended <= read.ended) {
            if (auto compared = compareWith(held, latest); !compared)
                return unexpected(compared.error());
            return true;
        }
        // An older image: the printer's chain does not go back in time.
        kept.newerRead = latest;
        // With reads ended on days 1, 5 and 9, an image of day 6 is compared with day 5. One of
        // day 0 finds none and leaves the comparison empty.
        for (auto before = reads->rbegin(); before != reads->rend(); ++before)
            if (before->ended <= read.ended) {
                if (auto compared = compareWith(held, *before); !compared)
                    return unexpected(compared.error());
                break;
            }
        return false;
    });
    if (!stored) return unexpected(stored.error());
    kept.stored = *stored;
    return kept;
}

QString notStoredLine(const KeptRead& kept) {
    if (kept.alreadyArchived) return alreadyArchivedText(kept.alreadyArchived->ended);
    if (kept.newerRead)
        return olderImageText(
            kept.newerRead->ended,
            kept.comparison ? std::optional(kept.comparison->earlier.ended) : std::nullopt);
    return {};
}

}  // namespace korvalen
