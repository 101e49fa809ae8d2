// korvalen-read with an archive: a bad archive ends the run before the port with exit 8 and
// writes nothing; good reads are stored, compared with the printer's latest one and listed,
// checked and given back byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "tests/archive/ArchiveTestData.h"
#include "tests/archive/PostgresServer.h"
#include "tests/e2e/ProcessRun.h"

namespace korvalen {
namespace {

// A port nobody has: were it opened before the archive, the run would end with exit 2.
const QString NoPort = QStringLiteral("/dev/korvalen-no-such-port");

QList<QByteArray> linesStarting(const QByteArray& text, const QByteArray& prefix) {
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix)) lines << line;
    return lines;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An archive with a few reads, closed, so that its file holds everything.
void makeArchive(const QString& path) {
    auto archive = Archive::open(path);
    ASSERT_TRUE(archive.hasValue()) << archive.error().message.toStdString();
    for (int day : {2, 9})
        ASSERT_TRUE((*archive)->store(test::makeRead("CAS1", 20, "fp700", day)).hasValue());
}

// One bad archive: how it is made in `folder` (the location korvalen-read is given), and what
// the message names.
struct BadArchive {
    const char* name;
    std::function<QString(const QString& folder)> make;
    const char* mentions;
    bool asNobody = false;  // permissions hold for root only through another user
};

QString sqliteIn(const QString& folder) {
    return folder + QStringLiteral("/archive.sqlite");
}

const BadArchive BadArchives[] = {
    {"a text file",
     [](const QString& folder) {
         writeFile(sqliteIn(folder), "Z;ΗΜΕΡΟΜΗΝΙΑ\r\n1;2026\r\n");
         return sqliteIn(folder);
     },
     "δεν είναι αρχείο SQLite"},
    {"a folder", [](const QString& folder) { return folder; }, "δεν είναι κανονικό αρχείο"},
    {"a truncated archive",
     [](const QString& folder) {
         makeArchive(sqliteIn(folder));
         QFile file(sqliteIn(folder));
         file.resize(file.size() / 2);
         return sqliteIn(folder);
     },
     "κομμένο"},
    {"an archive of a newer schema",
     [](const QString& folder) {
         makeArchive(sqliteIn(folder));
         test::runSql(sqliteIn(folder), {QStringLiteral("UPDATE archive_meta SET value = '3' WHERE "
                                                        "name = 'schema_version'")});
         return sqliteIn(folder);
     },
     "έκδοση σχήματος 3, νεότερη από την 2"},
    {"a read-only archive",
     [](const QString& folder) {
         makeArchive(sqliteIn(folder));
         if (test::runningAsRoot()) test::giveTo(sqliteIn(folder), "nobody");
         ::chmod(QFile::encodeName(sqliteIn(folder)).constData(), 0444);
         return sqliteIn(folder);
     },
     "δεν μπορεί να γραφτεί", true},
    {"a new archive in a read-only folder",
     [](const QString& folder) {
         ::chmod(QFile::encodeName(folder).constData(), 0555);
         return sqliteIn(folder);
     },
     "δεν μπορεί να γραφτεί", true},
    {"PostgreSQL down",
     [](const QString& folder) {
         return QStringLiteral("postgresql://korvalen@%1/korvalen")
             .arg(QString::fromLatin1(QUrl::toPercentEncoding(folder)));
     },
     "δεν απαντά"},
    {"a missing PostgreSQL database",
     [](const QString&) {
         return test::sharedPostgres().location(QStringLiteral("no_such_database"));
     },
     "δεν υπάρχει στον διακομιστή PostgreSQL"},
    {"a password in the address",
     [](const QString&) { return QStringLiteral("postgresql://me:secret@localhost/k"); },
     "Ο κωδικός δεν γράφεται"},
};

// korvalen-read as `nobody` when the test runs as root, so that file permissions hold.
ProgramRun runReaderAs(bool asNobody, const QStringList& arguments) {
    if (!asNobody || !test::runningAsRoot()) return runReader(arguments);
    return runProgram(
        QStringLiteral("runuser"),
        QStringList{"-u", "nobody", "--", QStringLiteral(KORVALEN_READ_PATH)} + arguments);
}

TEST(ArchiveRead, ABadArchiveEndsTheRunBeforeThePortWithExit8AndNothingWritten) {
    for (const BadArchive& bad : BadArchives) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString folder = base.filePath(QStringLiteral("archives"));
        const QString outputs = base.filePath(QStringLiteral("outputs"));
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outputs));
        if (bad.asNobody && test::runningAsRoot()) {
            ASSERT_TRUE(test::giveTo(folder, "nobody") && test::giveTo(outputs, "nobody"));
        }
        const QString location = bad.make(folder);
        const QByteArray before = contentsOf(sqliteIn(folder));
        const ProgramRun run = runReaderAs(
            bad.asNobody, {"--port", NoPort, "--archive", location, "--out",
                           outputs + "/export.log", "--image", outputs + "/read.image"});
        EXPECT_EQ(run.exitCode, 8) << run.err.constData();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QString::fromUtf8(bad.mentions)))
            << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(QDir(outputs).isEmpty());
        EXPECT_EQ(contentsOf(sqliteIn(folder)), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// Another program holds the file beyond the busy timeout: refused at open, before the port.
TEST(ArchiveRead, AnArchiveLockedByAnotherProgramEndsTheRunWithExit8) {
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
        const ProgramRun run = runReader(
            {"--port", NoPort, "--archive", path, "--out", folder.filePath("export.log")});
        EXPECT_EQ(run.exitCode, 8) << run.err.constData();
        EXPECT_TRUE(run.err.contains(lockedText(path).toUtf8())) << run.err.constData();
        EXPECT_FALSE(QFile::exists(folder.filePath("export.log")));
        query.exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

// The store fails after a good read (a trigger stands for a full disk or a lost server): exit 8,
// no export or image written anywhere, and nothing of the read kept.
TEST(ArchiveRead, AStoreThatFailsWritesNothingAnywhere) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
    makeArchive(path);
    test::runSql(path, {QStringLiteral("CREATE TRIGGER no_room BEFORE INSERT ON z_reports BEGIN "
                                       "SELECT RAISE(ABORT, 'database or disk is full'); END")});
    EmulatorProcess emulator(
        {"--model", "fp700", "--seed", "5", "--baud", "0", "--generate", "12"});
    for (const QStringList& outputs : {QStringList{"--out", folder.filePath("export.log"),
                                                   "--image", folder.filePath("read.image")},
                                       QStringList{}}) {
        const ProgramRun run =
            runReader(QStringList{"--port", emulator.address(), "--archive", path} + outputs);
        EXPECT_EQ(run.exitCode, 8) << run.err.constData();
        EXPECT_TRUE(run.err.contains("Η ανάγνωση δεν αποθηκεύτηκε στο αρχείο αναγνώσεων"))
            << run.err.constData();
        EXPECT_TRUE(run.err.contains("database or disk is full")) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(folder.filePath("export.log")));
        EXPECT_FALSE(QFile::exists(folder.filePath("read.image")));
    }
    const ProgramRun listed = runReader({"--archive", path, "--archive-list"});
    EXPECT_EQ(listed.out.toStdString(),
              "archive: CAS1 fp700 2 reads, last Z 20, last read 2026-03-09 10:16\n");
}

// A read that fails stores nothing; the archive was made before the port all the same.
TEST(ArchiveRead, AFailedReadStoresNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("new/archive.sqlite"));
    const ProgramRun run = runReader({"--port", NoPort, "--archive", path});
    EXPECT_EQ(run.exitCode, 2) << run.err.constData();
    const ProgramRun verified = runReader({"--archive", path, "--archive-verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err.constData();
    EXPECT_EQ(verified.out, "archive: 0 reads checked, 0 damaged\n");
}

// A read stopped by SIGINT in the middle stores nothing.
TEST(ArchiveRead, AStoppedReadStoresNothing) {
    // Paced at the line's speed, a memory this long takes minutes to read.
    EmulatorProcess emulator({"--model", "fp700", "--generate", "3000", "--frame-log", "-"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
    QProcess reader;
    reader.start(QStringLiteral(KORVALEN_READ_PATH),
                 {"--port", emulator.address(), "--archive", path});
    ASSERT_TRUE(reader.waitForStarted());
    // Into the read: the range's first block read, after the connection's read of the last Z.
    ASSERT_TRUE(emulator.awaitHostFrame("rI", 2, 60'000));
    ASSERT_EQ(reader.state(), QProcess::Running);
    ::kill(pid_t(reader.processId()), SIGINT);
    ASSERT_TRUE(reader.waitForFinished(30'000));
    EXPECT_EQ(reader.exitCode(), 130) << reader.readAllStandardError().constData();
    const ProgramRun verified = runReader({"--archive", path, "--archive-verify"});
    EXPECT_EQ(verified.out, "archive: 0 reads checked, 0 damaged\n");
}

// Visits to one emulated printer, each read stored in one archive.
class ArchivedVisits : public ::testing::TestWithParam<const char*> {
  protected:
    ProgramRun visit(const QStringList& emulatorOptions, const QStringList& readOptions,
                     const QStringList& environment = {}) {
        EmulatorProcess emulator(QStringList{"--model", GetParam(), "--seed", "5", "--baud", "0"} +
                                 emulatorOptions);
        EXPECT_FALSE(emulator.address().isEmpty());
        return runReader(QStringList{"--port", emulator.address()} + readOptions, environment);
    }
    ProgramRun archive(const QStringList& options) {
        return runReader(QStringList{"--archive", archive_} + options);
    }
    QString file(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    // The serial number the archive lists for the one printer.
    QString serial() {
        const QList<QByteArray> words = archive({"--archive-list"}).out.split(' ');
        return words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
    }

    QTemporaryDir dir_;
    QString archive_ = dir_.filePath(QStringLiteral("reads.sqlite"));
};

const QString TimePattern = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d");

TEST_P(ArchivedVisits, EachReadIsStoredAndComparedWithTheLatestOne) {
    // The first visit names the archive through the environment.
    const ProgramRun first = visit({"--generate", "30"}, {"--out", file("first.log")},
                                   {QStringLiteral("KORVALEN_ARCHIVE=") + archive_});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_TRUE(linesStarting(first.err, "compare:").isEmpty()) << first.err.constData();
    const QString printer = serial();
    ASSERT_FALSE(printer.isEmpty());
    EXPECT_TRUE(first.err.contains(firstReadOfText(printer).toUtf8())) << first.err.constData();
    const ProgramRun listed = archive({"--archive-list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^archive: %1 %2 1 reads, last Z 30, last read "
                                                  "%3\n$")
                                       .arg(printer, QString::fromLatin1(GetParam()), TimePattern))
                    .match(QString::fromUtf8(listed.out))
                    .hasMatch())
        << listed.out.constData();

    const ProgramRun unchanged = visit({"--generate", "40"}, {"--archive", archive_});
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.err.constData();
    EXPECT_EQ(linesStarting(unchanged.err, "compare:"),
              QList<QByteArray>{"compare: 0 differences, 10 new Z reports"});
    EXPECT_TRUE(unchanged.err.contains("information: Καμία διαφορά από την ανάγνωση της "))
        << unchanged.err.constData();

    // An old Z report reads differently now: told and exit 6, and the read is stored all the
    // same. An explicit --compare keeps its own lines, before the archive's.
    const ProgramRun tampered =
        visit({"--generate", "40", "--tamper", "7:gpn:123"},
              {"--archive", archive_, "--compare", file("first.log"), "--out", file("third.log")});
    EXPECT_EQ(tampered.exitCode, 6) << tampered.err.constData();
    const QList<QByteArray> lines = linesStarting(tampered.err, "compare:");
    ASSERT_EQ(lines.size(), 4) << tampered.err.constData();
    EXPECT_TRUE(lines[0].startsWith("compare: Z 7: GPN ") && lines[0].endsWith("→ 00000123"))
        << lines[0].constData();
    EXPECT_EQ(lines[1], "compare: 1 differences, 10 new Z reports");
    EXPECT_TRUE(lines[2].startsWith("compare: Z 7: GPN ") && lines[2].endsWith("→ 123"))
        << lines[2].constData();
    EXPECT_EQ(lines[3], "compare: 1 differences, 0 new Z reports");
    EXPECT_TRUE(tampered.err.contains("information: Διαφορές από την ανάγνωση της "))
        << tampered.err.constData();
    EXPECT_NE(readFileBytes(file("third.log")), "<missing>");

    const ProgramRun listedAgain = archive({"--archive-list"});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^archive: %1 %2 3 reads, last Z 40, last read "
                                                  "%3\n$")
                                       .arg(printer, QString::fromLatin1(GetParam()), TimePattern))
                    .match(QString::fromUtf8(listedAgain.out))
                    .hasMatch())
        << listedAgain.out.constData();
    const ProgramRun verified = archive({"--archive-verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err.constData();
    EXPECT_EQ(verified.out, "archive: 3 reads checked, 0 damaged\n");
}

// The archived read gives back the export the live read gave, in every text format.
TEST_P(ArchivedVisits, TheArchivedReadGivesTheLiveExportByteForByte) {
    const QStringList printer{"--generate", "25", "--tamper", "3:gpn:77"};
    const ProgramRun log = visit(printer, {"--out", file("live.log")});
    ASSERT_EQ(log.exitCode, 0) << log.err.constData();
    const ProgramRun csv =
        visit(printer, {"--archive", archive_, "--format", "csv", "--out", file("live.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    const QString printerSerial = serial();

    const ProgramRun fromLog = archive({"--from-archive", printerSerial});
    EXPECT_EQ(fromLog.exitCode, 0) << fromLog.err.constData();
    EXPECT_EQ(fromLog.out, readFileBytes(file("live.log")));
    const ProgramRun fromCsv = archive({"--from-archive", printerSerial, "--at",
                                        QDate::currentDate().addDays(1).toString(Qt::ISODate),
                                        "--format", "csv", "--out", file("again.csv")});
    EXPECT_EQ(fromCsv.exitCode, 0) << fromCsv.err.constData();
    EXPECT_EQ(readFileBytes(file("again.csv")), readFileBytes(file("live.csv")));

    // No read of that printer by then, or none of that printer at all: refused, nothing out.
    for (const QStringList& missing :
         {QStringList{"--from-archive", printerSerial, "--at", "2001-01-01"},
          QStringList{"--from-archive", "NO-SUCH-PRINTER"}}) {
        const ProgramRun refused = archive(missing);
        EXPECT_EQ(refused.exitCode, 7) << refused.err.constData();
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_TRUE(refused.err.contains("Το αρχείο αναγνώσεων δεν έχει"))
            << refused.err.constData();
    }
}

// A read's row edited by hand: the read's hash no longer holds, and the check says which.
TEST_P(ArchivedVisits, AHandEditIsFoundByTheCheck) {
    for (const char* count : {"20", "22"})
        ASSERT_EQ(visit({"--generate", count}, {"--archive", archive_}).exitCode, 0);
    test::runSql(archive_, {QStringLiteral("UPDATE z_reports SET gpn = gpn + 1 WHERE z = 5 AND "
                                           "read_id = (SELECT min(id) FROM reads)")});
    const ProgramRun verified = archive({"--archive-verify"});
    EXPECT_EQ(verified.exitCode, 7) << verified.err.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^archive: %1 read %2: %3\narchive: 2 reads "
                                                  "checked, 1 damaged\n$")
                                       .arg(serial(), TimePattern,
                                            QRegularExpression::escape(readHashMismatchText())))
                    .match(QString::fromUtf8(verified.out))
                    .hasMatch())
        << verified.out.constData();
}

// The archived reads' own columns, in chain order.
QStringList readColumn(const QString& path, const QString& column) {
    QStringList values;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("columns"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT %1 FROM reads ORDER BY sequence").arg(column)));
        while (query.next()) values << query.value(0).toString();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("columns"));
    return values;
}

// --new-only: the first read of a printer is a full one, told; the next reads only what is new
// on it, gives the full read's export, is stored naming its base, and comes back whole from the
// archive.
TEST_P(ArchivedVisits, ANewOnlyReadBuildsOnTheLatestAndGivesTheFullExport) {
    const ProgramRun first = visit({"--generate", "30"}, {"--archive", archive_, "--new-only"});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_TRUE(first.err.contains(noBaseForNewOnlyText(serial()).toUtf8()))
        << first.err.constData();

    const ProgramRun full = visit({"--generate", "40"}, {"--out", file("full.log")});
    ASSERT_EQ(full.exitCode, 0) << full.err.constData();
    const ProgramRun newOnly = visit(
        {"--generate", "40"}, {"--archive", archive_, "--new-only", "--out", file("new.log")});
    ASSERT_EQ(newOnly.exitCode, 0) << newOnly.err.constData();
    EXPECT_EQ(readFileBytes(file("new.log")), readFileBytes(file("full.log")));
    EXPECT_EQ(linesStarting(newOnly.err, "compare:"),
              QList<QByteArray>{"compare: 0 differences, 10 new Z reports"});
    // Z 1 to 26 came from the archive, not the printer: the comparison says it proves nothing
    // about them.
    EXPECT_TRUE(newOnly.err.contains(
        "(στις αναφορές Ζ από 27 που διαβάστηκαν ξανά· οι προηγούμενες πάρθηκαν από εκείνη την "
        "ανάγνωση)"))
        << newOnly.err.constData();
    const QStringList shas = readColumn(archive_, QStringLiteral("read_sha256"));
    const QStringList bases = readColumn(archive_, QStringLiteral("builds_on_sha256"));
    ASSERT_EQ(shas.size(), 2);
    EXPECT_EQ(bases, (QStringList{QString(), shas[0]}));

    const ProgramRun fromArchive = archive({"--from-archive", serial()});
    EXPECT_EQ(fromArchive.exitCode, 0) << fromArchive.err.constData();
    EXPECT_EQ(fromArchive.out, readFileBytes(file("full.log")));
    EXPECT_EQ(archive({"--archive-verify"}).out, "archive: 2 reads checked, 0 damaged\n");
}

// A report read again that is not the archived one: the read falls back to a full read, says
// which reports differed, and is stored as a full read with the difference reported.
TEST_P(ArchivedVisits, ANewOnlyReadWhoseOverlapDiffersIsAFullRead) {
    ASSERT_EQ(visit({"--generate", "30"}, {"--archive", archive_}).exitCode, 0);
    const QStringList tampered{"--generate", "35", "--tamper", "29:gpn:5"};
    const ProgramRun full = visit(tampered, {"--out", file("full.log")});
    ASSERT_EQ(full.exitCode, 0) << full.err.constData();
    const ProgramRun newOnly =
        visit(tampered, {"--archive", archive_, "--new-only", "--out", file("new.log")});
    EXPECT_EQ(newOnly.exitCode, 6) << newOnly.err.constData();
    EXPECT_TRUE(newOnly.err.contains(("warning: " + overlapMismatchText("29")).toUtf8()))
        << newOnly.err.constData();
    const QList<QByteArray> lines = linesStarting(newOnly.err, "compare:");
    ASSERT_EQ(lines.size(), 2) << newOnly.err.constData();
    EXPECT_TRUE(lines[0].startsWith("compare: Z 29: GPN ")) << lines[0].constData();
    EXPECT_EQ(lines[1], "compare: 1 differences, 5 new Z reports");
    EXPECT_EQ(readFileBytes(file("new.log")), readFileBytes(file("full.log")));
    EXPECT_EQ(readColumn(archive_, QStringLiteral("builds_on_sha256")),
              (QStringList{QString(), QString()}));
}

INSTANTIATE_TEST_SUITE_P(Models, ArchivedVisits, ::testing::Values("fp500", "fp700"));

// A read stored into the tests' own PostgreSQL server, and listed from it.
TEST(ArchiveRead, AReadIsStoredOnAPostgresServer) {
    test::PostgresServer& server = test::sharedPostgres();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("office")).isEmpty());
    const QString location = server.location(QStringLiteral("office"));
    EmulatorProcess emulator(
        {"--model", "fp700", "--seed", "5", "--baud", "0", "--generate", "12"});
    const ProgramRun read = runReader({"--port", emulator.address(), "--archive", location});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const ProgramRun listed = runReader({"--archive", location, "--archive-list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_TRUE(listed.out.contains(" fp700 1 reads, last Z 12, last read "))
        << listed.out.constData();
}

}  // namespace
}  // namespace korvalen
