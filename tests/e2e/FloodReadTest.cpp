#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "tests/e2e/ProcessRun.h"
#include "tests/support/FloodPeer.h"

// korvalen-read against servers that flood the line with one kind of Telnet traffic as fast as
// the connection takes it (tests/serial/flood_peer.py). In front of the emulator the read still
// gives the whole export; alone, it ends with the status a line without a printer gives. Either
// way the program's peak memory, as the kernel counts it, stays within a fixed bound.

namespace {

constexpr qint64 MaxPeakRssKiB = 64 * 1024;
const QString PeakRssScript = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/peak_rss.py");
const QString Fixture = QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/fp700-small.export");

QString python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable()
               ? system
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

struct FloodCase {
    const char* legend;
    const char* flood;     // flood_peer.py --flood
    bool throughEmulator;  // the peer stands in front of korvalen-emu; else it is alone
    int exitCode;
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << c.legend;
}

class ReadUnderFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ReadUnderFlood, EndsAsItWouldWithoutTheFloodInBoundedMemory) {
    const FloodCase& c = GetParam();
    ASSERT_FALSE(python().isEmpty()) << "python3 is not installed";
    std::unique_ptr<EmulatorProcess> emulator;
    QStringList peerArguments{"--flood", c.flood};
    if (c.throughEmulator) {
        emulator = std::make_unique<EmulatorProcess>(
            QStringList{"--fixture", "fp700-small", "--baud", "0"});
        ASSERT_FALSE(emulator->address().isEmpty());
        peerArguments << "--upstream" << emulator->address().section(QStringLiteral("//"), 1);
    } else {
        peerArguments << "--from-start";
    }
    FloodPeer peer;
    QString why;
    ASSERT_TRUE(peer.start(peerArguments, &why)) << why.toStdString();

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("export.log"));
    const QString report = dir.filePath(QStringLiteral("peak-rss"));
    const ProgramRun run =
        runProgram(python(), {PeakRssScript, "--report", report, QStringLiteral(KORVALEN_READ_PATH),
                              "--model", "fp700", "--port", peer.address(), "--out", out});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
    const qint64 peakKiB = readFileBytes(report).trimmed().toLongLong();
    EXPECT_GT(peakKiB, 0);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory in quarantine and maps its shadow: its resident size is
    // no measure of the program's own.
    EXPECT_LE(peakKiB, MaxPeakRssKiB);
#endif
    if (c.throughEmulator) {
        EXPECT_EQ(readFileBytes(out), readFileBytes(Fixture));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flood, ReadUnderFlood,
    ::testing::Values(FloodCase{"notifications between the printer's answers", "notifications",
                                true, 0},
                      FloodCase{"notifications and no printer", "notifications", false, 3},
                      FloodCase{"escaped data and no printer", "data", false, 3},
                      FloodCase{"option requests and no printer", "negotiations", false, 3}));

}  // namespace
