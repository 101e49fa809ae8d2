/*
 * Recomputes the SHA-256 chain of each printer's reads and reports where it no longer holds.
 * verify lists the printers and hands each one's stored read count and head hash to verifyPrinter,
 * then merges the results into one report. Damage is gathered as data and the walk goes on,
 * whereas a failed statement or a read that cannot be loaded ends the whole check with an error.
 */
#include <QSqlQuery>

#include "archive/Archive.h"
#include "archive/ArchiveSql.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadDigest.h"

namespace korvalen {

ArchiveResult<VerifyReport> Archive::verify() {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!run(query, QStringLiteral("SELECT id, serial, reads, head_sha256 FROM printers "
                                   "ORDER BY serial")))
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    struct Printer {
        qint64 id;
        QString serial;
        int reads;
        QString head;
    };
    // The rows are copied out first, so this query has run to its end before verifyPrinter issues
    // its own on the same database.
    std::vector<Printer> printers;
    while (query.next())
        printers.push_back({query.value(0).toLongLong(), query.value(1).toString(),
                            query.value(2).toInt(), query.value(3).toString()});
    VerifyReport report;
    for (const Printer& printer : printers) {
        auto checked = verifyPrinter(printer.id, printer.serial, printer.reads, printer.head);
        if (!checked) return unexpected(checked.error());
        report.readsChecked += checked->checked;
        for (DamagedRead& read : checked->damaged) report.damaged.push_back(std::move(read));
    }
    return report;
}

// Each read against its own hashes, then against the read before it: a read edited and rehashed
// breaks the next read's link, a read deleted leaves a gap in the sequence, and the printer's
// row says where the chain ended at the last store.
ArchiveResult<Archive::PrinterCheck> Archive::verifyPrinter(qint64 printerId, const QString& serial,
                                                            int reads, const QString& head) {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!run(query, QStringLiteral("SELECT id FROM reads WHERE printer_id = ? ORDER BY sequence"),
             {printerId}))
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    std::vector<qint64> ids;
    while (query.next()) ids.push_back(query.value(0).toLongLong());

    PrinterCheck check;
    std::vector<DamagedRead>& damaged = check.damaged;
    // Starts empty because a printer's first read has no predecessor and must carry an empty
    // previousSha256.
    QString previous;
    int expectedSequence = 1;
    for (const qint64 id : ids) {
        auto loaded = loadRead(id);
        if (!loaded) return unexpected(loaded.error());
        const ArchivedRead& read = *loaded;
        ++check.checked;
        DamagedRead found{serial, read.id, read.sequence, read.content.ended, {}};
        if (sha256Hex(read.content.image) != read.imageSha256)
            found.faults.push_back(imageHashMismatchText());
        // The digest takes the stored image hash, not the one just computed, so altered image
        // bytes alone give the image fault without this one.
        if (readSha256(read.content, read.sequence, read.imageSha256, read.previousSha256) !=
            read.readSha256)
            found.faults.push_back(readHashMismatchText());
        // After sequence 3 the next expected is 4; finding 7 reports 4 to 6 as missing.
        if (read.sequence > expectedSequence)
            found.faults.push_back(readsMissingBeforeText(expectedSequence, read.sequence - 1));
        if (read.previousSha256 != previous) found.faults.push_back(previousHashMismatchText());
        // The stored hash is carried on, not a recomputed one: a read edited without rehashing is
        // reported itself but does not break the next read's link.
        previous = read.readSha256;
        expectedSequence = read.sequence + 1;
        const bool isLast = id == ids.back();
        // Reads deleted from the end leave neither a gap nor a broken link. With 5 reads recorded
        // and the fifth gone, the fourth is last and 4 differs from 5.
        if (isLast && (read.sequence != reads || read.readSha256 != head))
            found.faults.push_back(chainEndMismatchText());
        if (!found.faults.empty()) damaged.push_back(std::move(found));
    }
    // With no rows left the loop never runs, so the loss is reported under read id 0 and sequence
    // 0 with an invalid date.
    if (ids.empty() && reads > 0)
        damaged.push_back({serial, 0, 0, QDateTime(), {chainEndMismatchText()}});
    return check;
}

}  // namespace korvalen
