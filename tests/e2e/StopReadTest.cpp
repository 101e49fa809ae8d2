#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/ProcessRun.h"

// korvalen-read stopped by a signal in the middle of a long read.

namespace {

const QByteArray OldContent = "an older export that must survive a stopped read\r\n";

struct StopCase {
    const char* legend;
    int signalNumber;
    int exitCode;
};

class StopRead : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRead, ExitsWithTheSignalsStatusAndWritesNothing) {
    const StopCase& c = GetParam();
    // Paced at the line's speed, a memory this long takes minutes to read.
    EmulatorProcess emulator({"--model", "fp700", "--generate", "3000", "--frame-log", "-"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath("export.log");
    const QString image = dir.filePath("read.image");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(OldContent);
    old.close();

    QProcess reader;
    reader.start(QStringLiteral(KORVALEN_READ_PATH),
                 {"--model", "fp700", "--port", emulator.address(), "--out", out, "--image",
                  image});
    ASSERT_TRUE(reader.waitForStarted());
    // Into the read: the range's first block read, after the connection's read of the last Z.
    ASSERT_TRUE(emulator.awaitHostFrame("rI", 2, 60'000));
    ASSERT_EQ(reader.state(), QProcess::Running);
    ::kill(pid_t(reader.processId()), c.signalNumber);
    ASSERT_TRUE(reader.waitForFinished(30'000));
    const QByteArray err = reader.readAllStandardError();

    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit) << c.legend;
    EXPECT_EQ(reader.exitCode(), c.exitCode) << c.legend << "\n" << err.constData();
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("Η ανάγνωση διακόπηκε")))
        << err.constData();
    EXPECT_EQ(readFileBytes(out), OldContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.log"})
        << "no image, no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopRead,
                         ::testing::Values(StopCase{"SIGINT", SIGINT, 130},
                                           StopCase{"SIGTERM", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
