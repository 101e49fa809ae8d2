/*
 * Runs statements and transactions for the archive and sorts driver errors into ArchiveFaultKind
 * values with a message for the user. Callers use run(), and when it returns false pass the
 * query's lastError() to statementFault; connectionFault does the same for a failed connection.
 * The sorting rests on the native error code, a number for SQLite and a five-character SQLSTATE
 * for PostgreSQL. SqlTransaction begins in its constructor, so begun() must be checked before any
 * work.
 */
#include "archive/ArchiveSql.h"

#include "archive/ArchiveLocation.h"
#include "archive/ArchiveTexts.h"

namespace korvalen {

namespace {

// SQLite's primary result codes (the low byte of an extended one).
enum SqliteCode {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26
};

// An extended code keeps its primary code in the low byte: 517 & 0xff is 5, Busy. Without a
// numeric code the result is -1, which matches no case and ends as a plain failure.
int sqliteCode(const QSqlError& error) {
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? code & 0xff : -1;
}

bool sqlStateIn(const QSqlError& error, std::initializer_list<const char*> states) {
    const QString state = error.nativeErrorCode();
    for (const char* wanted : states)
        if (state == QLatin1String(wanted)) return true;
    return false;
}

}  // namespace

QString reasonOf(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    text.replace(u'\n', u' ');
    return text.simplified();
}

// The kind of location decides how the code is read. failedText words what no case covers, so the
// same error can speak of storing or of reading, depending on the caller.
ArchiveFault statementFault(const QSqlError& error, const ArchiveLocation& location,
                            QString (*failedText)(const QString&, const QString&)) {
    const QString where = location.shown();
    const QString reason = reasonOf(error);
    if (location.kind == ArchiveLocation::Kind::SqliteFile) {
        switch (sqliteCode(error)) {
            case Busy:
            case Locked:
                return {ArchiveFaultKind::Locked, lockedText(where)};
            case ReadOnly:
            case CantOpen:
                return {ArchiveFaultKind::ReadOnly, readOnlyText(where, reason)};
            case Corrupt:
            case NotADatabase:
                return {ArchiveFaultKind::Damaged, damagedText(where, reason)};
            // A full disk has no kind of its own; the reason in the message tells it.
            case Full:
            default:
                break;
        }
        return {ArchiveFaultKind::Failed, failedText(where, reason)};
    }
    // Class 08: the connection is gone; 57P: the server shut down under it.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return {ArchiveFaultKind::ServerDown, serverDownText(where, reason)};
    // 25006 is a write in a read-only transaction, 42501 a missing privilege.
    if (sqlStateIn(error, {"25006", "42501"}))
        return {ArchiveFaultKind::ReadOnly, readOnlyText(where, reason)};
    return {ArchiveFaultKind::Failed, failedText(where, reason)};
}

ArchiveFault connectionFault(const QSqlError& error, const ArchiveLocation& location) {
    const QString where = location.shown();
    const QString reason = reasonOf(error);
    if (location.kind == ArchiveLocation::Kind::SqliteFile)
        return statementFault(error, location, readOnlyText);
    // libpq says no more than its text when a connection fails; the server's words are fixed.
    const QString lower = reason.toLower();
    // Tested before the refusals below, whose single words match more loosely. What fits neither
    // test is reported as a server that does not answer.
    if (sqlStateIn(error, {"3D000"}) || (lower.contains(QLatin1String("database")) &&
                                         lower.contains(QLatin1String("does not exist"))))
        return {ArchiveFaultKind::MissingDatabase, missingDatabaseText(where, reason)};
    if (sqlStateIn(error, {"28000", "28P01"}) || lower.contains(QLatin1String("password")) ||
        lower.contains(QLatin1String("authentication")) ||
        lower.contains(QLatin1String("pg_hba.conf")) || lower.contains(QLatin1String("role")))
        return {ArchiveFaultKind::AuthRefused, authRefusedText(where, reason)};
    return {ArchiveFaultKind::ServerDown, serverDownText(where, reason)};
}

// A retry means the whole transaction again from BEGIN, since PostgreSQL refuses further
// statements in a transaction that has failed.
bool isRetryable(const QSqlError& error, SqlDialect dialect) {
    if (dialect == SqlDialect::Sqlite) return false;  // the busy timeout already waited
    return sqlStateIn(error, {"40001", "40P01", "23505"});
}

// Running a new statement drops the query's earlier result, so its values must be copied out
// first.
bool run(QSqlQuery& query, const QString& statement, std::initializer_list<QVariant> values) {
    if (values.size() == 0) return query.exec(statement);
    if (!query.prepare(statement)) return false;
    for (const QVariant& value : values) query.addBindValue(value);
    return query.exec();
}

QVariant bytesValue(const QByteArray& bytes) {
    // A null QByteArray is bound as NULL; an empty one of size 0 is not null.
    return bytes.isNull() ? QVariant(QByteArray(0, '\0')) : QVariant(bytes);
}

// A failed BEGIN leaves its error in error_, and the destructor then has nothing to roll back.
SqlTransaction::SqlTransaction(QSqlDatabase db, SqlDialect dialect) : db_(std::move(db)) {
    QSqlQuery query(db_);
    begun_ = query.exec(dialect == SqlDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                      : QStringLiteral("BEGIN"));
    if (!begun_) error_ = query.lastError();
}

SqlTransaction::~SqlTransaction() {
    if (!begun_ || done_) return;
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
}

// done_ is set only by a successful COMMIT, so after a failed one the destructor still sends
// ROLLBACK.
bool SqlTransaction::commit() {
    QSqlQuery query(db_);
    done_ = query.exec(QStringLiteral("COMMIT"));
    if (!done_) error_ = query.lastError();
    return done_;
}

}  // namespace korvalen
