// Reads of the new Z reports through the archive: each builds on the latest archived read of
// its printer, is stored with the whole records, names the read it builds on, and gives from the
// archive (its records, or its image replayed on its base) the export of a full read, byte for
// byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ReadBaseOf.h"
#include "archive/ReadDigest.h"
#include "archive/ReadFromImage.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "tests/readout/EmulatedReads.h"

namespace korvalen {
namespace {

using test::readEmulated;
using test::visitOf;

struct VisitCase {
    const char* name;
    PrinterType type;
    std::vector<int> visits;  // the printer's last Z at each visit; the first read in full
};

class NewOnlyThroughTheArchive : public ::testing::TestWithParam<VisitCase> {
  protected:
    void SetUp() override {
        auto opened = Archive::open(folder_.filePath(QStringLiteral("archive.sqlite")));
        ASSERT_TRUE(opened.hasValue()) << opened.error().message.toStdString();
        archive_ = std::move(*opened);
    }

    ArchivedRead stored(const ReadReport& read) {
        EXPECT_EQ(read.outcome.result, ReadResult::Done);
        EXPECT_TRUE(read.image.has_value());
        const ReadToStore content =
            readToStore(*read.image, read.image->toJson(), read.outcome.records);
        auto summary = archive_->store(content);
        EXPECT_TRUE(summary.hasValue()) << summary.error().message.toStdString();
        auto loaded = archive_->loadRead(summary->id);
        EXPECT_TRUE(loaded.hasValue());
        return *loaded;
    }

    QTemporaryDir folder_;
    std::unique_ptr<Archive> archive_;
};

TEST_P(NewOnlyThroughTheArchive, EachVisitGivesTheFullReadsExport) {
    const VisitCase& c = GetParam();
    ArchivedRead previous = stored(readEmulated(visitOf(c.type, c.visits.front()), c.type));
    const QString serial = serialKey(previous.content.serialNumber);
    for (std::size_t visit = 1; visit < c.visits.size(); ++visit) {
        SCOPED_TRACE(visit);
        auto base = latestReadBase(*archive_, serial);
        ASSERT_TRUE(base.hasValue() && base->has_value());
        EXPECT_EQ((*base)->readSha256, previous.readSha256);

        const emu::FiscalMemory now = visitOf(c.type, c.visits[visit]);
        const ReadReport full = readEmulated(now, c.type);
        const ArchivedRead read = stored(readEmulated(now, c.type, **base));
        EXPECT_EQ(read.content.buildsOnSha256, previous.readSha256);
        EXPECT_EQ(read.previousSha256, previous.readSha256);

        // What korvalen-read --from-archive hands on: the stored rows.
        EXPECT_EQ(exportRows(rowsOfRead(read.content)), exportRows(full.rows));
        EXPECT_EQ(csvRows(rowsOfRead(read.content), true), csvRows(full.rows, true));
        // The image replayed on the read it builds on, as the window shows an archived read.
        const ReplayReport replayed = replayArchivedRead(*archive_, read, nullptr);
        ASSERT_EQ(replayed.result, ReadResult::Done) << replayed.failure.toStdString();
        EXPECT_EQ(exportRows(replayed.rows), exportRows(full.rows));
        // Alone, the image is not the whole memory and says so.
        const auto image = parseImage(read.content.image);
        ASSERT_TRUE(image);
        EXPECT_EQ(replayImageRead(*image, nullptr).failure,
                  partialImageRefusal(previous.readSha256));
        // Nothing differs from the read it builds on.
        EXPECT_TRUE(compareWithArchived(previous, full.rows).differences.empty());
        previous = read;
    }
    auto verified = archive_->verify();
    ASSERT_TRUE(verified.hasValue());
    EXPECT_TRUE(verified->damaged.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewOnlyThroughTheArchive,
    ::testing::Values(VisitCase{"Fp500NoneOneMany", PrinterType::CasioFp500, {30, 30, 31, 60}},
                      VisitCase{"Fp700NoneOneMany", PrinterType::CasioFp700, {30, 30, 31, 60}},
                      VisitCase{"Fp700FromOneZ", PrinterType::CasioFp700, {1, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewOnlyBase, TheArchiveWithoutAReadOfThePrinterGivesNone) {
    QTemporaryDir folder;
    auto archive = Archive::open(folder.filePath(QStringLiteral("archive.sqlite")));
    ASSERT_TRUE(archive.hasValue());
    auto base = latestReadBase(**archive, QStringLiteral("CAS0000001"));
    ASSERT_TRUE(base.hasValue()) << base.error().message.toStdString();
    EXPECT_FALSE(base->has_value());
}

// A read it builds on that the archive no longer has: the replay says so, it shows no rows.
TEST(NewOnlyBase, AReadWhoseBaseIsGoneDoesNotReplay) {
    const PrinterType type = PrinterType::CasioFp700;
    const ReadReport earlier = readEmulated(visitOf(type, 20), type);
    const ReadReport read =
        readEmulated(visitOf(type, 25), type, test::baseOfRead(earlier, QString(64, u'd')));
    ASSERT_TRUE(read.image.has_value());
    QTemporaryDir folder;
    auto archive = Archive::open(folder.filePath(QStringLiteral("archive.sqlite")));
    ASSERT_TRUE(archive.hasValue());
    auto summary =
        (*archive)->store(readToStore(*read.image, read.image->toJson(), read.outcome.records));
    ASSERT_TRUE(summary.hasValue());
    auto loaded = (*archive)->loadRead(summary->id);
    ASSERT_TRUE(loaded.hasValue());
    const ReplayReport replayed = replayArchivedRead(**archive, *loaded, nullptr);
    EXPECT_NE(replayed.result, ReadResult::Done);
    EXPECT_TRUE(replayed.rows.empty());
}

}  // namespace
}  // namespace korvalen
