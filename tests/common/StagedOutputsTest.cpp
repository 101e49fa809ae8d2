// The files of one run handed over together, on a real file system: nothing moves until every
// one is made, and a device that fails at the end leaves the regular files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/StagedOutputs.h"
#include "tests/support/WriteResultOf.h"

using namespace korvalen;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class StagedOutputsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(image_, "old image");
        writeFile(export_, "old export");
    }
    QTemporaryDir dir_;
    const QString image_ = dir_.filePath("read.image");
    const QString export_ = dir_.filePath("FP700.LOG");
};

TEST_F(StagedOutputsTest, NothingMovesUntilTheCommitAndThenEverything) {
    StagedOutputs outputs;
    ASSERT_EQ(resultOf(outputs.add(image_)), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.add(export_)), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(0, "new image")), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(1, "new export")), WriteResult::Done);
    EXPECT_EQ(contentOf(image_), "old image");
    EXPECT_EQ(contentOf(export_), "old export");

    const StagedOutputs::CommitReport report = outputs.commit();
    EXPECT_EQ(report.result, WriteResult::Done);
    EXPECT_EQ(report.replaced, QStringList({image_, export_}));
    EXPECT_TRUE(report.untouched.isEmpty());
    EXPECT_EQ(contentOf(image_), "new image");
    EXPECT_EQ(contentOf(export_), "new export");
    EXPECT_EQ(filesIn(dir_), QStringList({"FP700.LOG", "read.image"}));
}

TEST_F(StagedOutputsTest, ARunThatEndsBeforeTheCommitLeavesEveryFileAsItWas) {
    {
        StagedOutputs outputs;
        ASSERT_EQ(resultOf(outputs.add(image_)), WriteResult::Done);
        ASSERT_EQ(resultOf(outputs.add(export_)), WriteResult::Done);
        ASSERT_EQ(resultOf(outputs.stage(0, "new image")), WriteResult::Done);
    }
    EXPECT_EQ(contentOf(image_), "old image");
    EXPECT_EQ(contentOf(export_), "old export");
    EXPECT_EQ(filesIn(dir_), QStringList({"FP700.LOG", "read.image"})) << "no temporary file";
}

TEST_F(StagedOutputsTest, ADeviceIsWrittenThroughBeforeTheFilesMove) {
    StagedOutputs outputs;
    ASSERT_EQ(resultOf(outputs.add(QStringLiteral("/dev/null"))), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.add(export_)), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(0, "image")), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(1, "new export")), WriteResult::Done);
    const StagedOutputs::CommitReport report = outputs.commit();
    EXPECT_EQ(report.result, WriteResult::Done);
    EXPECT_EQ(report.replaced, QStringList({"/dev/null", export_}));
    EXPECT_EQ(contentOf(export_), "new export");
}

TEST_F(StagedOutputsTest, AFullDeviceLeavesTheRegularFilesAsTheyWere) {
    StagedOutputs outputs;
    ASSERT_EQ(resultOf(outputs.add(image_)), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.add(QStringLiteral("/dev/full"))), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(0, "new image")), WriteResult::Done);
    ASSERT_EQ(resultOf(outputs.stage(1, "export")), WriteResult::Done);
    const StagedOutputs::CommitReport report = outputs.commit();
    EXPECT_EQ(report.result, WriteResult::WriteFailed);
    EXPECT_EQ(report.failedFile, "/dev/full");
    EXPECT_FALSE(report.reason.isEmpty());
    EXPECT_TRUE(report.replaced.isEmpty());
    EXPECT_EQ(report.untouched, QStringList({image_}));
    EXPECT_EQ(contentOf(image_), "old image");
}

TEST_F(StagedOutputsTest, AFolderThatIsGoneIsFoundBeforeTheRun) {
    StagedOutputs outputs;
    QString reason;
    EXPECT_NE(resultOf(outputs.add(dir_.filePath("no-such-folder/x")), &reason), WriteResult::Done);
    EXPECT_FALSE(reason.isEmpty());
}

}  // namespace
