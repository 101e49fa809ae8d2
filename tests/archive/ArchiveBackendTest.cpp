// The archive's operations, each run against an SQLite file and a real PostgreSQL server.
#include <gtest/gtest.h>

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <thread>

#include "ArchiveTestData.h"
#include "PostgresServer.h"
#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadDigest.h"

namespace korvalen {
namespace {

using test::makeRead;

enum class Backend { Sqlite, Postgres };

class ArchiveBackendTest : public ::testing::TestWithParam<Backend> {
  protected:
    // A location no test has used yet.
    QString freshLocation() {
        static QAtomicInteger<int> counter;
        const int n = counter.fetchAndAddRelaxed(1);
        if (GetParam() == Backend::Sqlite)
            return folder_.filePath(QStringLiteral("archive-%1.sqlite").arg(n));
        const QString name = QStringLiteral("archive_%1_%2").arg(::getpid()).arg(n);
        const QString failed = test::sharedPostgres().createDatabase(name);
        EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
        return test::sharedPostgres().location(name);
    }

    std::unique_ptr<Archive> openFresh() {
        location_ = freshLocation();
        return reopen();
    }
    std::unique_ptr<Archive> reopen() {
        auto opened = Archive::open(location_);
        EXPECT_TRUE(opened.hasValue())
            << (opened.hasValue() ? "" : opened.error().message.toStdString());
        return opened.hasValue() ? std::move(opened).value() : nullptr;
    }

    static void exec(Archive& archive, const QString& statement) {
        QSqlQuery query(archive.database());
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    static ReadSummary stored(Archive& archive, const ReadToStore& read) {
        auto summary = archive.store(read);
        EXPECT_TRUE(summary.hasValue())
            << (summary.hasValue() ? "" : summary.error().message.toStdString());
        return summary.hasValue() ? *summary : ReadSummary{};
    }

    QTemporaryDir folder_;
    QString location_;
};

TEST_P(ArchiveBackendTest, AReadComesBackAsItWasStored) {
    auto archive = openFresh();
    ASSERT_TRUE(archive);
    for (const QByteArray& model : {QByteArray("fp500"), QByteArray("fp700")}) {
        const ReadToStore read = makeRead("CAS" + model, 40, model);
        const ReadSummary summary = stored(*archive, read);
        EXPECT_EQ(summary.firstZ, 1);
        EXPECT_EQ(summary.lastZCovered, 40);
        EXPECT_EQ(summary.imageSha256, sha256Hex(read.image));

        auto loaded = archive->loadRead(summary.id);
        ASSERT_TRUE(loaded.hasValue()) << loaded.error().message.toStdString();
        EXPECT_EQ(loaded->content.zRecords, read.zRecords);
        EXPECT_EQ(loaded->content.headerChanges, read.headerChanges);
        EXPECT_EQ(loaded->content.faultRecords, read.faultRecords);
        EXPECT_EQ(loaded->content.image, read.image);
        EXPECT_EQ(loaded->content.started, read.started);
        EXPECT_EQ(loaded->content.ended.offsetFromUtc(), 7200);
        EXPECT_EQ(loaded->content.serialNumber, read.serialNumber.trimmed());
        EXPECT_EQ(loaded->readSha256, summary.readSha256);
    }
}

TEST_P(ArchiveBackendTest, EachReadChainsToThePrintersReadBefore) {
    auto archive = openFresh();
    ASSERT_TRUE(archive);
    const ReadSummary first = stored(*archive, makeRead("CAS1", 10, "fp700", 2));
    stored(*archive, makeRead("CAS2", 5, "fp500", 3));
    const ReadSummary second = stored(*archive, makeRead("CAS1", 12, "fp700", 9));

    auto loaded = archive->loadRead(second.id);
    ASSERT_TRUE(loaded.hasValue());
    EXPECT_EQ(loaded->sequence, 2);
    EXPECT_EQ(loaded->previousSha256, first.readSha256);
    auto firstLoaded = archive->loadRead(first.id);
    ASSERT_TRUE(firstLoaded.hasValue());
    EXPECT_EQ(firstLoaded->previousSha256, QString());

    auto report = archive->verify();
    ASSERT_TRUE(report.hasValue()) << report.error().message.toStdString();
    EXPECT_EQ(report->readsChecked, 3);
    EXPECT_TRUE(report->damaged.empty());
    EXPECT_EQ(verifySummaryLine(*report), QStringLiteral("archive: 3 reads checked, 0 damaged"));
}

TEST_P(ArchiveBackendTest, ListsPrintersAndFindsTheLatestReadOnOrBeforeADay) {
    auto archive = openFresh();
    ASSERT_TRUE(archive);
    stored(*archive, makeRead("CAS1", 10, "fp700", 2));
    stored(*archive, makeRead("CAS1", 15, "fp700", 9));
    stored(*archive, makeRead("CAS0", 3, "fp500", 5));

    auto printers = archive->printers();
    ASSERT_TRUE(printers.hasValue());
    ASSERT_EQ(printers->size(), 2u);
    EXPECT_EQ(printerListLine((*printers)[0]),
              QStringLiteral("archive: CAS0 fp500 1 reads, last Z 3, last read 2026-03-05 10:16"));
    EXPECT_EQ(printerListLine((*printers)[1]),
              QStringLiteral("archive: CAS1 fp700 2 reads, last Z 15, last read 2026-03-09 10:16"));

    auto latest = archive->latestRead(QStringLiteral("CAS1"));
    ASSERT_TRUE(latest.hasValue());
    EXPECT_EQ(latest->lastZ, 15);
    auto onDay = archive->latestRead(QStringLiteral("CAS1"), QDate(2026, 3, 8));
    ASSERT_TRUE(onDay.hasValue());
    EXPECT_EQ(onDay->lastZ, 10);
    EXPECT_EQ(archive->latestRead(QStringLiteral("CAS1"), QDate(2026, 3, 1)).error().kind,
              ArchiveFaultKind::NotFound);
    EXPECT_EQ(archive->latestRead(QStringLiteral("NOSUCH")).error().kind,
              ArchiveFaultKind::NotFound);
    auto reads = archive->readsOf(QStringLiteral("CAS1"));
    ASSERT_TRUE(reads.hasValue());
    ASSERT_EQ(reads->size(), 2u);
    EXPECT_EQ((*reads)[1].sequence, 2);
}

TEST_P(ArchiveBackendTest, ComparesANewReadWithTheLatestArchivedOne) {
    auto archive = openFresh();
    ASSERT_TRUE(archive);
    const std::vector<ZRow> firstRows = rowsOfRead(makeRead("CAS1", 10));
    auto none = compareWithLatest(*archive, QStringLiteral("CAS1"), firstRows);
    ASSERT_TRUE(none.hasValue());
    EXPECT_FALSE(none->has_value());
    stored(*archive, makeRead("CAS1", 10));

    ReadToStore later = makeRead("CAS1", 14, "fp700", 9);
    later.zRecords[4].gpn += 1;  // Z 5 reads differently now
    auto compared = compareWithLatest(*archive, QStringLiteral("CAS1"), rowsOfRead(later));
    ASSERT_TRUE(compared.hasValue());
    ASSERT_TRUE(compared->has_value());
    const ZComparison& comparison = (*compared)->comparison;
    ASSERT_EQ(comparison.differences.size(), 1u);
    EXPECT_EQ(differenceLine(comparison.differences[0]),
              QStringLiteral("compare: Z 5: GPN 285 → 286"));
    EXPECT_EQ(comparison.newReports, 4);
    EXPECT_EQ(comparisonStripText(**compared),
              QStringLiteral("Διαφορές από την ανάγνωση της 02/03/2026 10:16: 1"));

    auto same = compareWithLatest(*archive, QStringLiteral("CAS1"),
                                  rowsOfRead(makeRead("CAS1", 10, "fp700", 9)));
    ASSERT_TRUE(same.hasValue() && same->has_value());
    EXPECT_EQ(comparisonStripText(**same),
              QStringLiteral("Καμία διαφορά από την ανάγνωση της 02/03/2026 10:16"));
}

// Hand edits of the database, each found by verify on the read it names.
struct HandEdit {
    const char* name;
    const char* statement;  // with {read}, {blob}, {rehashed}, {deleteMiddle}, {last}
    int damagedSequence;    // the read verify names
    QString (*fault)();
};

QString gapFault() {
    return readsMissingBeforeText(2, 2);
}

const HandEdit HandEdits[] = {
    {"a Z report's field", "UPDATE z_reports SET gpn = gpn + 1 WHERE read_id = {read} AND z = 3", 2,
     readHashMismatchText},
    {"the image", "UPDATE reads SET image = {blob} WHERE id = {read}", 2, imageHashMismatchText},
    {"a fault record deleted", "DELETE FROM fault_records WHERE read_id = {read}", 2,
     readHashMismatchText},
    {"an edit with its hash made again",
     "UPDATE reads SET last_z = 99, read_sha256 = '{rehashed}' WHERE id = {read}", 3,
     previousHashMismatchText},
    {"a read deleted from the middle", "{deleteMiddle}", 3, gapFault},
    {"the last read deleted",
     "DELETE FROM z_reports WHERE read_id = {last}; DELETE FROM header_changes WHERE read_id = "
     "{last}; "
     "DELETE FROM fault_records WHERE read_id = {last}; DELETE FROM reads WHERE id = {last}",
     2, chainEndMismatchText},
};

TEST_P(ArchiveBackendTest, VerifyFindsEveryHandEditThroughTheChain) {
    for (const HandEdit& edit : HandEdits) {
        SCOPED_TRACE(edit.name);
        auto archive = openFresh();
        ASSERT_TRUE(archive);
        std::vector<ReadSummary> reads;
        for (int day : {2, 9, 16})
            reads.push_back(stored(*archive, makeRead("CAS1", 5 + day, "fp700", day)));
        stored(*archive, makeRead("CAS2", 4, "fp500", 3));
        const qint64 middle = reads[1].id;

        // The edit made again with the read's hash recomputed over what it now holds.
        auto loaded = archive->loadRead(middle);
        ASSERT_TRUE(loaded.hasValue());
        ReadToStore edited = loaded->content;
        edited.lastZ = 99;
        const QString rehashed =
            readSha256(edited, loaded->sequence, loaded->imageSha256, loaded->previousSha256);
        const QString blob = archive->dialect() == SqlDialect::Sqlite
                                 ? QStringLiteral("X'00'")
                                 : QStringLiteral("'\\x00'::bytea");
        const QString deleteMiddle =
            QStringLiteral(
                "DELETE FROM z_reports WHERE read_id = %1; DELETE FROM header_changes "
                "WHERE read_id = %1; DELETE FROM fault_records WHERE read_id = %1; "
                "DELETE FROM reads WHERE id = %1")
                .arg(middle);
        QString statements = QString::fromLatin1(edit.statement);
        statements.replace(QStringLiteral("{deleteMiddle}"), deleteMiddle)
            .replace(QStringLiteral("{read}"), QString::number(middle))
            .replace(QStringLiteral("{blob}"), blob)
            .replace(QStringLiteral("{rehashed}"), rehashed)
            .replace(QStringLiteral("{last}"), QString::number(reads[2].id));
        for (const QString& statement : statements.split(u';')) exec(*archive, statement.trimmed());

        auto report = archive->verify();
        ASSERT_TRUE(report.hasValue()) << report.error().message.toStdString();
        ASSERT_EQ(report->damaged.size(), 1u);
        const DamagedRead& damaged = report->damaged[0];
        EXPECT_EQ(damaged.sequence, edit.damagedSequence);
        EXPECT_NE(std::find(damaged.faults.begin(), damaged.faults.end(), edit.fault()),
                  damaged.faults.end())
            << damagedReadLine(damaged).toStdString();
        EXPECT_TRUE(
            damagedReadLine(damaged).startsWith(QStringLiteral("archive: CAS1 read 2026-03-")));
    }
}

// A store cut short (SQLite: the file full; the server: the connection lost) keeps nothing of
// the read, and the chain goes on from the read before it.
TEST_P(ArchiveBackendTest, AStoreThatFailsKeepsNothing) {
    auto archive = openFresh();
    ASSERT_TRUE(archive);
    stored(*archive, makeRead("CAS1", 20));
    if (GetParam() == Backend::Sqlite) {
        QSqlQuery query(archive->database());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
        const int pages = query.value(0).toInt();
        query.finish();
        exec(*archive, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
        auto full = archive->store(makeRead("CAS1", 3000, "fp700", 9));
        ASSERT_FALSE(full.hasValue());
        EXPECT_EQ(full.error().kind, ArchiveFaultKind::Failed);
        EXPECT_TRUE(full.error().message.contains(QStringLiteral("Δεν κρατήθηκε τίποτα")))
            << full.error().message.toStdString();
    } else {
        QSqlQuery query(archive->database());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next());
        const QString pid = query.value(0).toString();
        query.finish();
        auto other = Archive::open(location_);
        ASSERT_TRUE(other.hasValue());
        exec(**other, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        auto lost = archive->store(makeRead("CAS1", 30, "fp700", 9));
        ASSERT_FALSE(lost.hasValue());
        EXPECT_EQ(lost.error().kind, ArchiveFaultKind::ServerDown)
            << lost.error().message.toStdString();
    }
    archive.reset();
    archive = reopen();
    ASSERT_TRUE(archive);
    auto report = archive->verify();
    ASSERT_TRUE(report.hasValue());
    EXPECT_EQ(report->readsChecked, 1);
    EXPECT_TRUE(report->damaged.empty());
    const ReadSummary next = stored(*archive, makeRead("CAS1", 25, "fp700", 16));
    EXPECT_EQ(next.sequence, 2);
}

// An archive of the first schema, as the first version wrote it: migrated in place, its reads
// and chain kept.
TEST_P(ArchiveBackendTest, AnOlderArchiveIsMigratedWithItsReads) {
    ReadSummary first;
    {
        auto archive = openFresh();
        ASSERT_TRUE(archive);
        first = stored(*archive, makeRead("CAS1", 30));
        exec(*archive, QStringLiteral("ALTER TABLE reads DROP COLUMN builds_on_sha256"));
        exec(*archive,
             QStringLiteral("UPDATE archive_meta SET value = '1' WHERE name = 'schema_version'"));
    }
    auto archive = reopen();
    ASSERT_TRUE(archive);
    QSqlQuery query(archive->database());
    ASSERT_TRUE(
        query.exec(QStringLiteral("SELECT value FROM archive_meta WHERE name = 'schema_version'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QString::number(ArchiveSchemaVersion));
    query.finish();
    ReadToStore second = makeRead("CAS1", 31, "fp700", 9);
    second.buildsOnSha256 = first.readSha256;
    const ReadSummary summary = stored(*archive, second);
    EXPECT_EQ(summary.buildsOnSha256, first.readSha256);
    auto report = archive->verify();
    ASSERT_TRUE(report.hasValue());
    EXPECT_EQ(report->readsChecked, 2);
    EXPECT_TRUE(report->damaged.empty());
}

TEST_P(ArchiveBackendTest, ANewerArchiveIsRefusedNamingBothVersions) {
    {
        auto archive = openFresh();
        ASSERT_TRUE(archive);
        stored(*archive, makeRead("CAS1", 30));
        exec(*archive,
             QStringLiteral("UPDATE archive_meta SET value = '7' WHERE name = 'schema_version'"));
    }
    auto opened = Archive::open(location_);
    ASSERT_FALSE(opened.hasValue());
    EXPECT_EQ(opened.error().kind, ArchiveFaultKind::NewerSchema);
    EXPECT_TRUE(opened.error().message.contains(
        QStringLiteral("έκδοση σχήματος 7, νεότερη από την %1").arg(ArchiveSchemaVersion)))
        << opened.error().message.toStdString();
}

// Two programs store at the same moment, into the same printer and into one each: every read is
// kept and the shared printer's chain stays one line.
TEST_P(ArchiveBackendTest, TwoWritersAtOnceKeepEveryReadAndOneChain) {
    location_ = freshLocation();
    { ASSERT_TRUE(reopen()); }
    constexpr int ReadsEach = 12;
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    const auto writer = [&](int id) {
        auto opened = Archive::open(location_);
        if (!opened) {
            ++failures;
            return;
        }
        Archive& archive = **opened;
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        for (int n = 0; n < ReadsEach; ++n) {
            if (!archive.store(makeRead("SHARED", 3 + n, "fp700", 1 + n, id)).hasValue())
                ++failures;
            if (!archive.store(makeRead("OWN" + QByteArray::number(id), 3 + n)).hasValue())
                ++failures;
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);

    auto archive = reopen();
    ASSERT_TRUE(archive);
    auto report = archive->verify();
    ASSERT_TRUE(report.hasValue());
    EXPECT_EQ(report->readsChecked, 4 * ReadsEach);
    for (const DamagedRead& damaged : report->damaged)
        ADD_FAILURE() << damagedReadLine(damaged).toStdString();
    auto shared = archive->readsOf(QStringLiteral("SHARED"));
    ASSERT_TRUE(shared.hasValue());
    ASSERT_EQ(int(shared->size()), 2 * ReadsEach);
    for (int n = 0; n < int(shared->size()); ++n)
        EXPECT_EQ((*shared)[std::size_t(n)].sequence, n + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveBackendTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace korvalen
