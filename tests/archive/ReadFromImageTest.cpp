// A recorded read through the archive and back: its image's replay gives the records the archive
// kept, so a read shown from the archive is the read that was made.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ReadFromImage.h"
#include "readout/ImageReplay.h"

namespace korvalen {
namespace {

// The parameter is the name of a recorded image in the fixtures folder, so one more recording is
// covered by adding its name to the list at the end.
class ReadFromImage : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadFromImage, TheArchivedImageReplaysToTheArchivedRecords) {
    QFile file(QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/") +
               QString::fromLatin1(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto image = parseImage(bytes);
    // An ASSERT rather than an EXPECT, because the next step dereferences the parsed image.
    ASSERT_TRUE(image) << image.error().toStdString();
    const ReplayReport replayed = replayImageRead(*image, nullptr);
    ASSERT_EQ(replayed.result, ReadResult::Done) << replayed.failure.toStdString();

    // The original bytes go in beside the parsed image, so that the stored image can be parsed and
    // replayed again below.
    const ReadToStore read = readToStore(*image, bytes, replayed.records);
    EXPECT_EQ(read.model, image->header.printerType);
    EXPECT_EQ(read.lastZ, image->header.lastZ);
    EXPECT_EQ(read.ended.toUTC(),
              QDateTime::fromString(image->header.endUtc, Qt::ISODateWithMs).toUTC());

    // Declared before the archive, so it is destroyed after it: the folder is removed only once
    // the archive object is gone.
    QTemporaryDir folder;
    auto archive = Archive::open(folder.filePath(QStringLiteral("archive.sqlite")));
    ASSERT_TRUE(archive.hasValue()) << archive.error().message.toStdString();
    auto stored = (*archive)->store(read);
    ASSERT_TRUE(stored.hasValue()) << stored.error().message.toStdString();
    EXPECT_EQ(stored->lastZCovered, image->header.lastZ);
    auto loaded = (*archive)->loadRead(stored->id);
    ASSERT_TRUE(loaded.hasValue());

    const auto again = parseImage(loaded->content.image);
    ASSERT_TRUE(again) << again.error().toStdString();
    // This replay starts from the bytes the archive gave back, so a change to the image or to the
    // records between storing and loading shows as a mismatch.
    const ReplayReport replayedAgain = replayImageRead(*again, nullptr);
    ASSERT_EQ(replayedAgain.result, ReadResult::Done);
    EXPECT_EQ(replayedAgain.records.zRecords, loaded->content.zRecords);
    EXPECT_EQ(replayedAgain.records.headerChanges, loaded->content.headerChanges);
    EXPECT_EQ(replayedAgain.records.faultRecords, loaded->content.faultRecords);
    // Compares the loaded read with the one handed to store(), without going through a replay.
    EXPECT_EQ(rowsOfRead(loaded->content), rowsOfRead(read));
}

INSTANTIATE_TEST_SUITE_P(Images, ReadFromImage,
                         ::testing::Values("fp500-small.image", "fp700-small.image"));

}  // namespace
}  // namespace korvalen
