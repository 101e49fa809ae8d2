/*
 * Stores a read with its decoded records as the new end of its printer's chain, in one
 * transaction. store and storeChecked lead to storeOnce, which locks the printer, lets an optional
 * check decide, inserts the read and its records, and then moves the printer's chain end. A row in
 * reads carries its own hash and the previous read's, and the printers row carries the count and
 * the last hash. An early return anywhere before the commit lets SqlTransaction roll everything
 * back, which is what makes a repeated attempt possible.
 */
#include <QSqlQuery>
#include <optional>

#include "archive/Archive.h"
#include "archive/ArchiveSql.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadDigest.h"

namespace korvalen {

namespace {

// The offset is stored in a column of its own, so the local time is not lost: 14:30:00.000 at
// offset 7200 becomes 12:30:00.000Z here.
QString utcText(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// The read's records, each table with one statement prepared once.
std::optional<QSqlError> insertRecords(QSqlDatabase db, qint64 readId, const ReadToStore& read) {
    // After exec() the next addBindValue starts again at the first placeholder, so one prepared
    // statement serves all rows. The values must follow the column order of the INSERT.
    QSqlQuery z(db);
    if (!z.prepare(QStringLiteral(
            "INSERT INTO z_reports (read_id, position, z, zdate, ds, ds2, gpn, counter1, "
            "disconnections, counter3, counter4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        return z.lastError();
    }
    // Counts from 0 in list order and starts again for each table; loadRead sorts by it.
    int position = 0;
    for (const ZRecord& r : read.zRecords) {
        for (const QVariant& value :
             {QVariant(readId), QVariant(position++), QVariant(r.zNo), QVariant(r.zDate),
              bytesValue(r.ds), bytesValue(r.ds2), QVariant(r.gpn), QVariant(r.counter1),
              QVariant(r.disconnections), QVariant(r.counter3), QVariant(r.counter4)})
            z.addBindValue(value);
        if (!z.exec()) {
            return z.lastError();
        }
    }
    QSqlQuery h(db);
    if (!h.prepare(QStringLiteral(
            "INSERT INTO header_changes (read_id, position, z, header_changes, line1, line2, "
            "line3, line4, line5, line6) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        return h.lastError();
    }
    position = 0;
    for (const HeaderChangeRecord& r : read.headerChanges) {
        h.addBindValue(readId);
        h.addBindValue(position++);
        h.addBindValue(r.zNo);
        h.addBindValue(r.headerChanges);
        // The lines fill the last six of the ten placeholders, so headerLines must hold exactly
        // six.
        for (const QByteArray& line : r.headerLines) h.addBindValue(bytesValue(line));
        if (!h.exec()) {
            return h.lastError();
        }
    }
    QSqlQuery f(db);
    if (!f.prepare(QStringLiteral(
            "INSERT INTO fault_records (read_id, position, z, third_count, interventions, "
            "faults) VALUES (?, ?, ?, ?, ?, ?)"))) {
        return f.lastError();
    }
    position = 0;
    for (const FaultRecord& r : read.faultRecords) {
        for (const QVariant& value :
             {QVariant(readId), QVariant(position++), QVariant(r.zNo), QVariant(r.thirdCount),
              QVariant(r.interventions), QVariant(r.faults)})
            f.addBindValue(value);
        if (!f.exec()) {
            return f.lastError();
        }
    }
    // An empty result means success; a value is the error that stopped the inserts, and the caller
    // must then abandon the transaction.
    return std::nullopt;
}

}  // namespace

// Without a check nothing can decline the read, so a success always holds a summary and the inner
// optional may be dereferenced.
ArchiveResult<ReadSummary> Archive::store(const ReadToStore& read) {
    auto stored = storeChecked(read, {});
    if (!stored) return unexpected(stored.error());
    return **stored;
}

ArchiveResult<std::optional<ReadSummary>> Archive::storeChecked(const ReadToStore& read,
                                                                const StoreCheck& check) {
    // With storeAttempts at 3, a retryable failure of attempts 1 and 2 starts over and that of
    // attempt 3 is returned; at least one attempt is made. Each attempt reads the chain's end anew
    // and calls the check again, so the check must bear repeated calls.
    for (int attempt = 1;; ++attempt) {
        auto stored = storeOnce(read, check);
        if (stored) return std::move(*stored);
        if (!stored.error().retryable || attempt >= options_.storeAttempts)
            return unexpected(stored.error().fault);
    }
}

// The printer's row is locked (SQLite: the whole file, by BEGIN IMMEDIATE) from the moment its
// chain's end is read until the new read is its end: a second writer waits, then chains to it.
Expected<std::optional<ReadSummary>, Archive::StoreFailure> Archive::storeOnce(
    const ReadToStore& read, const StoreCheck& check) {
    QSqlDatabase db = database();
    const auto failedWith = [&](const QSqlError& error) {
        return unexpected(StoreFailure{statementFault(error, location_, storeFailedText),
                                       isRetryable(error, dialect_)});
    };
    // Declared before the queries, so they are destroyed first and the rollback comes after them.
    SqlTransaction transaction(db, dialect_);
    if (!transaction.begun()) return failedWith(transaction.error());
    const QString serial = serialKey(read.serialNumber);
    QSqlQuery query(db);
    // Makes sure there is a row to lock: a new printer starts with 0 reads and an empty hash,
    // while a known one is left untouched.
    if (!run(query,
             QStringLiteral("INSERT INTO printers (serial, model, reads, head_sha256) "
                            "VALUES (?, ?, 0, '') ON CONFLICT (serial) DO NOTHING"),
             {serial, QString::fromLatin1(read.model)}))
        return failedWith(query.lastError());
    // SQLite has no FOR UPDATE.
    const QString lockClause =
        dialect_ == SqlDialect::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
    if (!run(query,
             QStringLiteral("SELECT id, reads, head_sha256 FROM printers WHERE serial = ?") +
                 lockClause,
             {serial}))
        return failedWith(query.lastError());
    if (!query.next())
        return unexpected(StoreFailure{
            ArchiveFault{ArchiveFaultKind::Failed,
                         storeFailedText(location_.shown(), QStringLiteral("no printer row"))},
            false});
    const qint64 printerId = query.value(0).toLongLong();
    // With 4 reads stored this one becomes number 5; a printer's first read is number 1 and has an
    // empty previous hash.
    const int sequence = query.value(1).toInt() + 1;
    const QString previous = query.value(2).toString();
    query.finish();
    // Called while the lock is held, so another writer going through here cannot move this
    // printer's chain between the check's answer and the insert. Declining is a success with an
    // empty optional, not a fault.
    if (check) {
        // Declined or failed: the transaction ends unmade, the printer's new row with it.
        auto store = check(*this);
        if (!store) return unexpected(StoreFailure{store.error(), false});
        if (!*store) return std::optional<ReadSummary>();
    }

    ReadSummary summary;
    summary.sequence = sequence;
    summary.started = read.started;
    summary.ended = read.ended;
    summary.port = read.port;
    summary.lastZ = read.lastZ;
    summary.firstZ = read.firstZ();
    summary.lastZCovered = read.lastZCovered();
    summary.imageSha256 = sha256Hex(read.image);
    // Takes the sequence, the image's hash and the previous hash, so all three must be settled
    // first.
    summary.readSha256 = readSha256(read, sequence, summary.imageSha256, previous);
    summary.buildsOnSha256 = read.buildsOnSha256;

    // RETURNING hands back the new id as a row, so a missing row counts as a failure too. An empty
    // buildsOnSha256 is stored as NULL.
    QSqlQuery insert(db);
    if (!run(insert,
             QStringLiteral(
                 "INSERT INTO reads (printer_id, sequence, model, started_utc, started_offset, "
                 "ended_utc, ended_offset, port, program_version, last_z, first_z, "
                 "last_z_covered, image, image_sha256, previous_sha256, read_sha256, "
                 "builds_on_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                 "RETURNING id"),
             {printerId, sequence, QString::fromLatin1(read.model), utcText(read.started),
              read.started.offsetFromUtc(), utcText(read.ended), read.ended.offsetFromUtc(),
              read.port, read.programVersion, read.lastZ, summary.firstZ, summary.lastZCovered,
              bytesValue(read.image), summary.imageSha256, previous, summary.readSha256,
              read.buildsOnSha256.isEmpty() ? QVariant() : QVariant(read.buildsOnSha256)}) ||
        !insert.next())
        return failedWith(insert.lastError());
    summary.id = insert.value(0).toLongLong();
    // Ends the RETURNING statement; SQLite refuses a COMMIT while a writing statement is
    // unfinished.
    insert.finish();

    if (const auto error = insertRecords(db, summary.id, read)) return failedWith(*error);
    // Makes the new read the chain's end, where the next store will continue; printers() finds the
    // latest read by this count.
    if (!run(query,
             QStringLiteral("UPDATE printers SET reads = ?, head_sha256 = ?, model = ? "
                            "WHERE id = ?"),
             {sequence, summary.readSha256, QString::fromLatin1(read.model), printerId}))
        return failedWith(query.lastError());
    // A commit can fail with a retryable error as well, so it takes the same way out as the
    // statements.
    if (!transaction.commit()) return failedWith(transaction.error());
    return std::optional<ReadSummary>(summary);
}

}  // namespace korvalen
