#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "emulator/PacedQueue.h"

using namespace korvalen::emu;

namespace {

// Bytes put into the queue at once, after `pauseMs` of the line's own clock; an answer may be
// put `startedAgoMs` after the moment it starts on the line.
struct Put {
    int pauseMs;
    int size;
    int startedAgoMs = 0;
};

struct PacingCase {
    const char* name;
    int baud;
    std::vector<Put> puts;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

// The bytes a line at `byteNs` a byte could have finished by `nowNs`, for puts made no later
// than the times noted (the queue notes its own time a little after, which only lowers this).
qint64 mostCompleteBy(qint64 nowNs, qint64 byteNs,
                      const std::vector<std::pair<qint64, int>>& puts) {
    qint64 done = 0;
    qint64 lineFreeNs = 0;
    for (const auto& [putNs, size] : puts) {
        if (putNs > nowNs) break;
        const qint64 start = std::max(putNs, lineFreeNs);
        done += std::clamp<qint64>((nowNs - start) / byteNs, 0, size);
        lineFreeNs = start + size * byteNs;
    }
    return done;
}

// Load on the machine can only make the bytes later, so the bound holds however busy it is.
TEST_P(Pacing, BytesNeverLeaveFasterThanTheLineSpeed) {
    const PacingCase& c = GetParam();
    QByteArray received;
    std::vector<std::pair<qint64, int>> deliveries;  // when, and how many bytes in all by then
    std::vector<std::pair<qint64, int>> puts;
    PacedQueue* queue = nullptr;
    PacedQueue line(c.baud, [&](const QByteArray& bytes) {
        received += bytes;
        deliveries.emplace_back(queue->nowNs(), int(received.size()));
    });
    queue = &line;

    QByteArray sent;
    for (const Put& put : c.puts) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < put.pauseMs) QCoreApplication::processEvents();
        QByteArray bytes(put.size, Qt::Uninitialized);
        for (int i = 0; i < put.size; ++i) bytes[i] = char((sent.size() + i) * 7);
        const qint64 startNs =
            put.startedAgoMs > 0 ? line.nowNs() - qint64(put.startedAgoMs) * 1'000'000 : -1;
        puts.emplace_back(startNs < 0 ? line.nowNs() : startNs, put.size);
        line.put(bytes, startNs);
        sent += bytes;
    }
    QElapsedTimer limit;
    limit.start();
    while (received.size() < sent.size() && limit.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    EXPECT_EQ(received, sent);
    EXPECT_TRUE(line.empty());
    const qint64 byteNs = line.wireTimeNs(1);
    ASSERT_EQ(byteNs, 10'000'000'000LL / c.baud);
    for (const auto& [atNs, total] : deliveries)
        EXPECT_LE(total, mostCompleteBy(atNs, byteNs, puts)) << "at " << atNs << " ns";
    // Handed on in batches, as a UART's FIFO would, not byte by byte.
    EXPECT_LT(deliveries.size(), std::size_t(sent.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Pacing,
    ::testing::Values(PacingCase{"OneAnswerAt9600", 9600, {{0, 300}}},
                      PacingCase{"FramesBackToBackAt38400", 38400, {{0, 9}, {0, 280}, {0, 14}}},
                      PacingCase{"AFrameWhileTheLineIsBusy", 38400, {{0, 200}, {20, 100}}},
                      PacingCase{"AFrameAfterTheLineWentIdle", 38400, {{0, 40}, {40, 120}}},
                      PacingCase{"AnAnswerStartedBeforeItWasPut", 38400, {{20, 100, 10}}}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

}  // namespace
