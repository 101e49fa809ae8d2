// What the archive refuses, each with its kind of fault and a Greek message, and never a byte of
// a refused file changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "ArchiveTestData.h"
#include "PostgresServer.h"
#include "archive/Archive.h"
#include "archive/ArchiveLocation.h"

namespace korvalen {
namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An archive with a few reads, closed, so that its file holds everything (no WAL left).
void makeArchive(const QString& path) {
    auto archive = Archive::open(path);
    ASSERT_TRUE(archive.hasValue()) << archive.error().message.toStdString();
    for (int day : {2, 9, 16})
        ASSERT_TRUE((*archive)->store(test::makeRead("CAS1", 200, "fp700", day)).hasValue());
}

struct FileCase {
    const char* name;
    std::function<void(const QString& path)> make;
    ArchiveFaultKind expected;
    const char* mentions;  // a word the message must hold
};

const FileCase FileCases[] = {
    {"a text file", [](const QString& p) { writeFile(p, "Z;ΗΜΕΡΟΜΗΝΙΑ\r\n1;2026\r\n"); },
     ArchiveFaultKind::NotAnArchive, "δεν είναι αρχείο SQLite"},
    {"an SQLite file of another program",
     [](const QString& p) {
         test::runSql(p, {QStringLiteral("CREATE TABLE customers (name TEXT)")});
     },
     ArchiveFaultKind::NotAnArchive, "άλλους πίνακες"},
    {"an SQLite file with a view only",
     [](const QString& p) { test::runSql(p, {QStringLiteral("CREATE VIEW answer AS SELECT 42")}); },
     ArchiveFaultKind::NotAnArchive, "άλλους πίνακες"},
    {"an SQLite file with another meta table",
     [](const QString& p) {
         test::runSql(p, {QStringLiteral("CREATE TABLE archive_meta (name TEXT, value TEXT)"),
                          QStringLiteral("INSERT INTO archive_meta VALUES ('format', 'other')")});
     },
     ArchiveFaultKind::NotAnArchive, "archive_meta"},
    {"a header cut short",
     [](const QString& p) { writeFile(p, QByteArray("SQLite format 3\0", 16)); },
     ArchiveFaultKind::Damaged, "κομμένη"},
    {"an archive truncated",
     [](const QString& p) {
         makeArchive(p);
         QFile file(p);
         file.resize(file.size() / 2);
     },
     ArchiveFaultKind::Damaged, "κομμένο"},
    {"an archive whose first page is overwritten",
     [](const QString& p) {
         makeArchive(p);
         QByteArray bytes = contentsOf(p);
         for (int at = 100; at < 400; ++at) bytes[at] = char(0xA5);
         writeFile(p, bytes);
     },
     ArchiveFaultKind::Damaged, "κατεστραμμένο"},
    {"an archive of a newer schema",
     [](const QString& p) {
         makeArchive(p);
         test::runSql(
             p,
             {QStringLiteral("UPDATE archive_meta SET value = '3' WHERE name = 'schema_version'")});
     },
     ArchiveFaultKind::NewerSchema, "έκδοση σχήματος 3, νεότερη από την 2"},
};

TEST(ArchiveBadInputTest, RefusesFilesThatAreNoArchiveOfOursAndLeavesThemAsTheyWere) {
    for (const FileCase& bad : FileCases) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
        bad.make(path);
        const QByteArray before = contentsOf(path);
        auto opened = Archive::open(path);
        ASSERT_FALSE(opened.hasValue());
        EXPECT_EQ(opened.error().kind, bad.expected) << opened.error().message.toStdString();
        EXPECT_TRUE(opened.error().message.contains(QString::fromUtf8(bad.mentions)))
            << opened.error().message.toStdString();
        EXPECT_EQ(contentsOf(path), before);
    }
}

TEST(ArchiveBadInputTest, RefusesAFolder) {
    QTemporaryDir folder;
    auto opened = Archive::open(folder.path());
    ASSERT_FALSE(opened.hasValue());
    EXPECT_EQ(opened.error().kind, ArchiveFaultKind::NotAnArchive);
}

// Another program holds the write lock longer than the busy timeout: a clear refusal at open,
// before any read, instead of a wait without end.
TEST(ArchiveBadInputTest, AnArchiveLockedBeyondTheBusyTimeoutIsRefused) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
    makeArchive(path);
    {
        QSqlDatabase holder =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(path);
        ASSERT_TRUE(holder.open());
        QSqlQuery query(holder);
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ArchiveOpenOptions options;
        options.busyTimeout = std::chrono::milliseconds(100);
        auto opened = Archive::open(path, options);
        ASSERT_FALSE(opened.hasValue());
        EXPECT_EQ(opened.error().kind, ArchiveFaultKind::Locked)
            << opened.error().message.toStdString();
        query.exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    EXPECT_TRUE(Archive::open(path).hasValue());
}

// Permissions do not hold for root: the probe runs as `nobody` then, on files handed to it.
struct ReadOnlyCase {
    const char* name;
    bool archiveExists;
    mode_t fileMode;
    mode_t folderMode;
};

const ReadOnlyCase ReadOnlyCases[] = {
    {"a read-only file", true, 0444, 0755},
    {"an archive in a read-only folder", true, 0644, 0555},
    {"a new archive in a read-only folder", false, 0, 0555},
};

TEST(ArchiveBadInputTest, AReadOnlyFileOrFolderIsRefused) {
    for (const ReadOnlyCase& bad : ReadOnlyCases) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString folder = base.filePath(QStringLiteral("archives"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/archive.sqlite");
        if (bad.archiveExists) makeArchive(path);
        if (test::runningAsRoot()) {
            ASSERT_TRUE(test::giveTo(folder, "nobody"));
            if (bad.archiveExists) {
                ASSERT_TRUE(test::giveTo(path, "nobody"));
            }
        }
        if (bad.archiveExists) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), bad.fileMode), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), bad.folderMode), 0);
        const QByteArray before = contentsOf(path);

        QProcess probe;
        QStringList command{QStringLiteral(ARCHIVE_PROBE), path};
        if (test::runningAsRoot())
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"),
                                  QStringLiteral("nobody"), QStringLiteral("--")} +
                      command;
        probe.start(command.takeFirst(), command);
        ASSERT_TRUE(probe.waitForFinished(60'000));
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_EQ(probe.exitCode(), 1) << output.toStdString();
        EXPECT_EQ(output.section(u'\n', 0, 0).toInt(), int(ArchiveFaultKind::ReadOnly))
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("δεν μπορεί να γραφτεί")))
            << output.toStdString();
        EXPECT_EQ(contentsOf(path), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// The server's faults, against the tests' own PostgreSQL server.
TEST(ArchiveBadInputTest, ServerFaultsAreToldApart) {
    test::PostgresServer& server = test::sharedPostgres();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("other_program")).isEmpty());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
        db.setHostName(server.socketFolder());
        db.setUserName(QLatin1String(test::PostgresServer::User));
        db.setDatabaseName(QStringLiteral("other_program"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE invoices (id INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // A user who may read the archive but not write it.
    ASSERT_TRUE(server.createDatabase(QStringLiteral("read_only")).isEmpty());
    ASSERT_TRUE(Archive::open(server.location(QStringLiteral("read_only"))).hasValue());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("grants"));
        db.setHostName(server.socketFolder());
        db.setUserName(QLatin1String(test::PostgresServer::User));
        db.setDatabaseName(QStringLiteral("read_only"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        for (const QString& statement :
             {QStringLiteral("CREATE ROLE reader LOGIN PASSWORD '%1'")
                  .arg(QLatin1String(test::PostgresServer::Password)),
              QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader")})
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("grants"));
    QTemporaryDir nothingListens;

    struct ServerCase {
        const char* name;
        QString location;
        QByteArray password;
        ArchiveFaultKind expected;
    };
    const ServerCase cases[] = {
        {"no server",
         QStringLiteral("postgresql://korvalen@%1/korvalen")
             .arg(QString::fromLatin1(QUrl::toPercentEncoding(nothingListens.path()))),
         test::PostgresServer::Password, ArchiveFaultKind::ServerDown},
        {"a wrong password", server.location(QStringLiteral("postgres")), "not-the-password",
         ArchiveFaultKind::AuthRefused},
        {"an unknown user",
         server.location(QStringLiteral("postgres"))
             .replace(QStringLiteral("korvalen@"), QStringLiteral("nobody@")),
         test::PostgresServer::Password, ArchiveFaultKind::AuthRefused},
        {"a missing database", server.location(QStringLiteral("no_such_database")),
         test::PostgresServer::Password, ArchiveFaultKind::MissingDatabase},
        {"a database of another program", server.location(QStringLiteral("other_program")),
         test::PostgresServer::Password, ArchiveFaultKind::NotAnArchive},
        {"a user who may only read",
         server.location(QStringLiteral("read_only"))
             .replace(QStringLiteral("korvalen@"), QStringLiteral("reader@")),
         test::PostgresServer::Password, ArchiveFaultKind::ReadOnly},
        {"a password in the address",
         QStringLiteral("postgresql://korvalen:secret@localhost/korvalen"),
         test::PostgresServer::Password, ArchiveFaultKind::BadLocation},
    };
    for (const ServerCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        qputenv("PGPASSWORD", bad.password);
        auto opened = Archive::open(bad.location);
        qputenv("PGPASSWORD", test::PostgresServer::Password);
        ASSERT_FALSE(opened.hasValue());
        EXPECT_EQ(opened.error().kind, bad.expected) << opened.error().message.toStdString();
    }
}

// libpq's own password file applies, as for psql: nothing on the command line.
TEST(ArchiveBadInputTest, ThePasswordComesFromPgpassfile) {
    test::PostgresServer& server = test::sharedPostgres();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("from_pgpass")).isEmpty());
    QTemporaryDir folder;
    const QString passFile = folder.filePath(QStringLiteral("pgpass"));
    ASSERT_TRUE(
        writeFile(passFile, QByteArray("*:*:*:korvalen:") + test::PostgresServer::Password + "\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(passFile).constData(), 0600), 0);
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", QFile::encodeName(passFile));
    auto opened = Archive::open(server.location(QStringLiteral("from_pgpass")));
    qunsetenv("PGPASSFILE");
    qputenv("PGPASSWORD", test::PostgresServer::Password);
    EXPECT_TRUE(opened.hasValue()) << opened.error().message.toStdString();
}

struct LocationCase {
    const char* text;
    bool valid;
    ArchiveLocation::Kind kind;
    const char* user;
    const char* host;
    int port;
    const char* database;
};

const LocationCase LocationCases[] = {
    {"/home/a/archive.sqlite", true, ArchiveLocation::Kind::SqliteFile, "", "", 0, ""},
    {"postgresql://office/korvalen", true, ArchiveLocation::Kind::Postgres, "", "office", 0,
     "korvalen"},
    {"postgresql://maria@10.0.0.5:5433/reads", true, ArchiveLocation::Kind::Postgres, "maria",
     "10.0.0.5", 5433, "reads"},
    {"postgresql://me@%2Frun%2Fpostgresql/k", true, ArchiveLocation::Kind::Postgres, "me",
     "/run/postgresql", 0, "k"},
    {"postgresql://office", false, {}, "", "", 0, ""},
    {"postgresql://office/", false, {}, "", "", 0, ""},
    {"postgresql://office:99999/k", false, {}, "", "", 0, ""},
    {"postgresql://maria:pw@office/k", false, {}, "", "", 0, ""},
    {"", false, {}, "", "", 0, ""},
};

TEST(ArchiveLocationTest, ReadsFilePathsAndServerAddresses) {
    for (const LocationCase& c : LocationCases) {
        SCOPED_TRACE(c.text);
        auto location = parseArchiveLocation(QString::fromUtf8(c.text));
        ASSERT_EQ(location.hasValue(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(location.error().kind, ArchiveFaultKind::BadLocation);
            continue;
        }
        EXPECT_EQ(location->kind, c.kind);
        if (c.kind == ArchiveLocation::Kind::SqliteFile) {
            EXPECT_EQ(location->filePath, QString::fromUtf8(c.text));
            continue;
        }
        EXPECT_EQ(location->user, QString::fromUtf8(c.user));
        EXPECT_EQ(location->host, QString::fromUtf8(c.host));
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->databaseName, QString::fromUtf8(c.database));
        EXPECT_EQ(location->shown(), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace korvalen
