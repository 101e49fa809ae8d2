/*
 * Answers questions about stored reads with plain SELECTs and builds plain values from the rows. A
 * method opens a query on database(), executes it through run() and hands a failed statement to
 * statementFault, so callers get an ArchiveFault instead of a driver error. Columns are picked by
 * position, so each SELECT list and the code that reads it must change together. latestRead
 * searches the list that readsOf returns, while loadRead gathers one whole read from four tables.
 * The SHA-256 values are passed on as stored, not computed again.
 */
#include <QSqlQuery>

#include "archive/Archive.h"
#include "archive/ArchiveSql.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadColumns.h"

namespace korvalen {

namespace {

// The order is a contract with summaryOf, which reads positions 0 to 12: a column put in the
// middle shifts those after it. The image is left out, so listing reads does not fetch its bytes.
const QLatin1String SummaryColumns(
    "id, sequence, started_utc, started_offset, ended_utc, ended_offset, port, last_z, first_z, "
    "last_z_covered, image_sha256, read_sha256, builds_on_sha256");

// The query must stand on a row of SummaryColumns. A time takes two columns, the UTC text and the
// offset. A NULL builds_on_sha256 comes out as an empty string, the value storeOnce turned into
// NULL.
ReadSummary summaryOf(const QSqlQuery& query) {
    ReadSummary summary;
    summary.id = query.value(0).toLongLong();
    summary.sequence = query.value(1).toInt();
    summary.started = storedTime(query.value(2), query.value(3));
    summary.ended = storedTime(query.value(4), query.value(5));
    summary.port = query.value(6).toString();
    summary.lastZ = query.value(7).toInt();
    summary.firstZ = query.value(8).toInt();
    summary.lastZCovered = query.value(9).toInt();
    summary.imageSha256 = query.value(10).toString();
    summary.readSha256 = query.value(11).toString();
    summary.buildsOnSha256 = query.value(12).toString();
    return summary;
}

}  // namespace

ArchiveResult<std::vector<PrinterSummary>> Archive::printers() {
    QSqlQuery query(database());
    // Must be set before the statement runs; the rows are walked once with next(), so the result
    // need not support going back.
    query.setForwardOnly(true);
    // A printer's latest read is the one its chain ends in.
    if (!run(query, QStringLiteral(
                        "SELECT p.serial, p.model, p.reads, r.last_z, r.ended_utc, r.ended_offset "
                        "FROM printers p LEFT JOIN reads r ON r.printer_id = p.id AND "
                        "r.sequence = p.reads ORDER BY p.serial")))
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    std::vector<PrinterSummary> printers;
    while (query.next()) {
        PrinterSummary printer;
        printer.serialNumber = query.value(0).toString();
        printer.model = query.value(1).toString().toLatin1();
        printer.reads = query.value(2).toInt();
        // The LEFT JOIN keeps a printer whose chain end has no row in reads; its last_z is then
        // NULL and reads as 0.
        printer.lastZ = query.value(3).toInt();
        printer.lastRead = storedTime(query.value(4), query.value(5));
        printers.push_back(printer);
    }
    return printers;
}

// An unknown serial number is no fault here: the subquery gives NULL, no printer_id equals it, and
// the list comes back empty. The ascending sequence is what latestRead relies on.
ArchiveResult<std::vector<ReadSummary>> Archive::readsOf(const QString& serialNumber) {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!run(query,
             QStringLiteral("SELECT %1 FROM reads WHERE printer_id = (SELECT id FROM printers "
                            "WHERE serial = ?) ORDER BY sequence")
                 .arg(SummaryColumns),
             {serialNumber.trimmed()}))
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    std::vector<ReadSummary> reads;
    while (query.next()) reads.push_back(summaryOf(query));
    return reads;
}

// The latest read is the one with the highest sequence, not the one with the latest clock time.
// With a day given, reads that ended after it are skipped: for reads ended on the 3rd, 10th and
// 12th and the 11th as day, the one of the 10th is returned. The day itself counts, whatever the
// hour.
ArchiveResult<ReadSummary> Archive::latestRead(const QString& serialNumber,
                                               std::optional<QDate> day) {
    auto reads = readsOf(serialNumber);
    if (!reads) return unexpected(reads.error());
    for (auto read = reads->rbegin(); read != reads->rend(); ++read)
        if (!day || read->ended.date() <= *day) return *read;
    // With a day the printer may still have later reads, so the message names the day instead of
    // saying that there are none.
    if (day)
        return unexpected(
            ArchiveFault{ArchiveFaultKind::NotFound,
                         noReadOfOnOrBeforeText(serialNumber.trimmed(),
                                                day->toString(QStringLiteral("dd/MM/yyyy")))});
    return unexpected(
        ArchiveFault{ArchiveFaultKind::NotFound, noReadOfText(serialNumber.trimmed())});
}

// One query object serves the four SELECTs in turn. Running the next one discards the previous
// result, so the values of the read's row are copied out before the record tables are queried.
ArchiveResult<ArchivedRead> Archive::loadRead(qint64 readId) {
    const auto failed = [&](const QSqlQuery& query) -> ArchiveResult<ArchivedRead> {
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    };
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!run(query,
             QStringLiteral(
                 "SELECT r.sequence, p.serial, r.model, r.started_utc, r.started_offset, "
                 "r.ended_utc, r.ended_offset, r.port, r.program_version, r.last_z, r.image, "
                 "r.image_sha256, r.previous_sha256, r.read_sha256, r.builds_on_sha256 "
                 "FROM reads r JOIN printers p ON p.id = r.printer_id WHERE r.id = ?"),
             {readId}))
        return failed(query);
    if (!query.next())
        return unexpected(ArchiveFault{
            ArchiveFaultKind::NotFound,
            archiveFailedText(location_.shown(), QStringLiteral("no read %1").arg(readId))});
    ArchivedRead read;
    read.id = readId;
    read.sequence = query.value(0).toInt();
    // A reference into the result: what is filled in below lands in read.content.
    ReadToStore& content = read.content;
    // The serial number comes from the printers row, in the form serialKey gave it. The model
    // comes from the read's own row, because the one in printers is overwritten by each later
    // read.
    content.serialNumber = query.value(1).toString().toLatin1();
    content.model = query.value(2).toString().toLatin1();
    content.started = storedTime(query.value(3), query.value(4));
    content.ended = storedTime(query.value(5), query.value(6));
    content.port = query.value(7).toString();
    content.programVersion = query.value(8).toString();
    content.lastZ = query.value(9).toInt();
    content.image = query.value(10).toByteArray();
    read.imageSha256 = query.value(11).toString();
    read.previousSha256 = query.value(12).toString();
    read.readSha256 = query.value(13).toString();
    content.buildsOnSha256 = query.value(14).toString();

    // The position is the record's index in the stored list, from 0, so this order gives the list
    // back as it was, even where a Z number repeats. A read without records leaves the list empty.
    if (!run(query,
             QStringLiteral("SELECT z, zdate, ds, ds2, gpn, counter1, disconnections, counter3, "
                            "counter4 FROM z_reports WHERE read_id = ? ORDER BY position"),
             {readId}))
        return failed(query);
    while (query.next()) {
        ZRecord r;
        r.zNo = query.value(0).toInt();
        r.zDate = query.value(1).toDouble();
        r.ds = query.value(2).toByteArray();
        r.ds2 = query.value(3).toByteArray();
        r.gpn = query.value(4).toInt();
        r.counter1 = query.value(5).toInt();
        r.disconnections = query.value(6).toInt();
        r.counter3 = query.value(7).toInt();
        r.counter4 = query.value(8).toInt();
        content.zRecords.push_back(r);
    }
    if (!run(query,
             QStringLiteral("SELECT z, header_changes, line1, line2, line3, line4, line5, line6 "
                            "FROM header_changes WHERE read_id = ? ORDER BY position"),
             {readId}))
        return failed(query);
    while (query.next()) {
        HeaderChangeRecord r;
        r.zNo = query.value(0).toInt();
        r.headerChanges = query.value(1).toInt();
        for (int line = 0; line < HeaderLineCount; ++line)
            r.headerLines[std::size_t(line)] = query.value(2 + line).toByteArray();
        content.headerChanges.push_back(r);
    }
    if (!run(query,
             QStringLiteral("SELECT z, third_count, interventions, faults FROM fault_records "
                            "WHERE read_id = ? ORDER BY position"),
             {readId}))
        return failed(query);
    while (query.next()) {
        FaultRecord r;
        r.zNo = query.value(0).toInt();
        r.thirdCount = query.value(1).toInt();
        r.interventions = query.value(2).toInt();
        r.faults = query.value(3).toInt();
        content.faultRecords.push_back(r);
    }
    return read;
}

}  // namespace korvalen
