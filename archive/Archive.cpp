#include "archive/Archive.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>

#include "archive/ArchiveSql.h"
#include "archive/ArchiveTexts.h"

namespace korvalen {

namespace {

// The SQLite files this process holds a connection to, with how many. Closing any descriptor of
// a file drops every lock the process holds on it (POSIX locks), so a file already open here is
// not opened again to look at its header: that would take the other connections' locks away,
// and another program could then remove the write-ahead log under them.
QMutex heldFilesLock;
QHash<QString, int> heldFiles;

bool heldHere(const QString& file) {
    const QMutexLocker locked(&heldFilesLock);
    return heldFiles.value(file) > 0;
}

void countHeld(const QString& file, int change) {
    const QMutexLocker locked(&heldFilesLock);
    if ((heldFiles[file] += change) <= 0) heldFiles.remove(file);
}

QString newConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("korvalen-archive-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The SQLite file's own header, read before SQLite touches the file: anything else is refused
// as it is, and a file shorter than its header says was cut short.
ArchiveResult<void> checkSqliteFile(const ArchiveLocation& location) {
    const QString where = location.shown();
    QFile file(location.filePath);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(
            ArchiveFault{ArchiveFaultKind::ReadOnly, readOnlyText(where, file.errorString())});
    const QByteArray header = file.read(100);
    const QByteArray magic("SQLite format 3\0", 16);
    if (!header.startsWith(magic))
        return unexpected(
            ArchiveFault{ArchiveFaultKind::NotAnArchive,
                         notAnArchiveText(where, QStringLiteral("δεν είναι αρχείο SQLite"))});
    if (header.size() < 100)
        return unexpected(
            ArchiveFault{ArchiveFaultKind::Damaged,
                         damagedText(where, QStringLiteral("η κεφαλίδα του είναι κομμένη"))});
    const auto byte = [&](int at) { return quint32(quint8(header[at])); };
    const auto word = [&](int at) {
        return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    quint32 pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1) pageSize = 65536;
    // The page count is valid when the change counter matches the version it was written by.
    if (word(24) == word(92)) {
        const qint64 expected = qint64(pageSize) * word(28);
        if (file.size() < expected)
            return unexpected(
                ArchiveFault{ArchiveFaultKind::Damaged,
                             damagedText(where, QStringLiteral("είναι κομμένο: %1 από %2 bytes")
                                                    .arg(file.size())
                                                    .arg(expected))});
    }
    return {};
}

}  // namespace

Archive::Archive(ArchiveLocation location, SqlDialect dialect, QString connectionName,
                 ArchiveOpenOptions options)
    : location_(std::move(location)),
      dialect_(dialect),
      connectionName_(std::move(connectionName)),
      options_(options) {}

Archive::~Archive() {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    if (!heldFile_.isEmpty()) countHeld(heldFile_, -1);
}

QSqlDatabase Archive::database() const {
    return QSqlDatabase::database(connectionName_, false);
}

ArchiveResult<std::unique_ptr<Archive>> Archive::open(const QString& locationText,
                                                      const ArchiveOpenOptions& options) {
    auto location = parseArchiveLocation(locationText);
    if (!location) return unexpected(location.error());
    return open(*location, options);
}

ArchiveResult<std::unique_ptr<Archive>> Archive::open(const ArchiveLocation& location,
                                                      const ArchiveOpenOptions& options) {
    const bool sqlite = location.kind == ArchiveLocation::Kind::SqliteFile;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return unexpected(ArchiveFault{ArchiveFaultKind::NoDriver, noDriverText(driver)});
    bool fresh = false;
    if (sqlite) {
        const QFileInfo info(location.filePath);
        if (info.exists() && !info.isFile())
            return unexpected(ArchiveFault{
                ArchiveFaultKind::NotAnArchive,
                notAnArchiveText(location.shown(), QStringLiteral("δεν είναι κανονικό αρχείο"))});
        fresh = !info.exists() || info.size() == 0;
        if (!fresh && !heldHere(info.canonicalFilePath())) {
            if (auto checked = checkSqliteFile(location); !checked)
                return unexpected(checked.error());
        } else if (!QDir().mkpath(info.absolutePath())) {
            return unexpected(ArchiveFault{
                ArchiveFaultKind::ReadOnly,
                readOnlyText(
                    location.shown(),
                    QStringLiteral("ο φάκελος %1 δεν δημιουργήθηκε").arg(info.absolutePath()))});
        }
    }
    std::unique_ptr<Archive> archive(new Archive(location,
                                                 sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres,
                                                 newConnectionName(), options));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, archive->connectionName_);
    if (sqlite) {
        db.setDatabaseName(location.filePath);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeout.count()));
    } else {
        db.setDatabaseName(location.databaseName);
        db.setHostName(location.host);
        if (location.port > 0) db.setPort(location.port);
        if (!location.user.isEmpty()) db.setUserName(location.user);
        // No password: libpq takes it from ~/.pgpass, PGPASSFILE or PGPASSWORD.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=korvalen"));
    }
    if (!db.open()) return unexpected(connectionFault(db.lastError(), location));
    if (auto prepared = archive->prepare(); !prepared) return unexpected(prepared.error());
    // Made by now, a new file included.
    if (sqlite) {
        archive->heldFile_ = QFileInfo(location.filePath).canonicalFilePath();
        countHeld(archive->heldFile_, 1);
    }
    return archive;
}

ArchiveResult<void> Archive::prepare() {
    const auto identity = checkIdentity();
    if (!identity) return unexpected(identity.error());
    if (dialect_ == SqlDialect::Sqlite) {
        // Only a file known to be ours gets WAL: the pragma writes to the file's header.
        QSqlQuery query(database());
        if (!run(query, QStringLiteral("PRAGMA journal_mode=WAL")))
            return unexpected(statementFault(query.lastError(), location_, readOnlyText));
    }
    if (identity->empty || identity->version < ArchiveSchemaVersion) {
        if (auto made = createOrMigrate(); !made) return unexpected(made.error());
    }
    return checkWritable();
}

// What the database holds: nothing (a new archive), an archive of some version, or anything
// else, refused.
ArchiveResult<Archive::Identity> Archive::checkIdentity() {
    const QString where = location_.shown();
    const QStringList tables = database().tables(QSql::Tables);
    // QSqlDatabase::tables() hides a failure, and lists no view or index of another program's
    // file: the catalogue shows both.
    QSqlQuery probe(database());
    const QString catalogue =
        dialect_ == SqlDialect::Sqlite
            ? QStringLiteral("SELECT count(*) FROM sqlite_master")
            : QStringLiteral(
                  "SELECT count(*) FROM information_schema.tables WHERE table_schema "
                  "NOT IN ('pg_catalog', 'information_schema')");
    if (!run(probe, catalogue) || !probe.next())
        return unexpected(statementFault(probe.lastError(), location_, damagedText));
    Identity identity;
    identity.empty = probe.value(0).toLongLong() == 0;
    probe.finish();
    if (identity.empty) return identity;
    if (!tables.contains(QStringLiteral("archive_meta")))
        return unexpected(
            ArchiveFault{ArchiveFaultKind::NotAnArchive,
                         notAnArchiveText(where, QStringLiteral("έχει άλλους πίνακες"))});
    QSqlQuery query(database());
    if (!run(query, QStringLiteral("SELECT name, value FROM archive_meta")))
        return unexpected(statementFault(query.lastError(), location_, damagedText));
    QString format;
    QString versionText;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (name == QLatin1String("format")) format = query.value(1).toString();
        if (name == QLatin1String("schema_version")) versionText = query.value(1).toString();
    }
    bool numeric = false;
    identity.version = versionText.toInt(&numeric);
    if (format != QLatin1String(ArchiveFormatName) || !numeric || identity.version < 1)
        return unexpected(
            ArchiveFault{ArchiveFaultKind::NotAnArchive,
                         notAnArchiveText(where, QStringLiteral("άλλος πίνακας archive_meta"))});
    if (identity.version > ArchiveSchemaVersion)
        return unexpected(
            ArchiveFault{ArchiveFaultKind::NewerSchema,
                         newerSchemaText(where, identity.version, ArchiveSchemaVersion)});
    return identity;
}

// In one transaction: another program that opens the same empty or older archive at the same
// moment waits, then finds it made.
ArchiveResult<void> Archive::createOrMigrate() {
    SqlTransaction transaction(database(), dialect_);
    if (!transaction.begun())
        return unexpected(statementFault(transaction.error(), location_, readOnlyText));
    QSqlQuery query(database());
    if (dialect_ == SqlDialect::Postgres &&
        !run(query, QStringLiteral("SELECT pg_advisory_xact_lock(72720029)")))
        return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    const auto identity = checkIdentity();
    if (!identity) return unexpected(identity.error());
    for (const QString& statement :
         schemaSteps(dialect_, identity->empty ? 0 : identity->version, ArchiveSchemaVersion)) {
        if (!run(query, statement))
            return unexpected(statementFault(query.lastError(), location_, archiveFailedText));
    }
    if (!transaction.commit())
        return unexpected(statementFault(transaction.error(), location_, archiveFailedText));
    return {};
}

// A write that changes nothing, rolled back: a read-only file or folder, a lock held beyond the
// busy timeout, or a server user who may only read, is found before a long read rather than
// after it. On a server the lock a store takes on every table it writes asks for exactly the
// rights a store needs.
ArchiveResult<void> Archive::checkWritable() {
    SqlTransaction transaction(database(), dialect_);
    if (!transaction.begun())
        return unexpected(statementFault(transaction.error(), location_, readOnlyText));
    QSqlQuery query(database());
    const QString statement =
        dialect_ == SqlDialect::Sqlite
            ? QStringLiteral("UPDATE archive_meta SET value = value WHERE name = 'format'")
            : QStringLiteral(
                  "LOCK TABLE printers, reads, z_reports, header_changes, "
                  "fault_records IN ROW EXCLUSIVE MODE");
    if (!run(query, statement))
        return unexpected(statementFault(query.lastError(), location_, readOnlyText));
    return {};
}

}  // namespace korvalen
