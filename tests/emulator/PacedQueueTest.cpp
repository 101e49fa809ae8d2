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

namespace {

struct AdapterCase {
    const char* name;
    int baud;
    int latencyMs;
    std::vector<int> frames;  // put back to back at once
    std::size_t mostDeliveries;
};

class AdapterPacing : public ::testing::TestWithParam<AdapterCase> {};

// When each byte of frames put at `putNs` on an idle line is complete (all at once unpaced).
std::vector<qint64> completionTimes(qint64 putNs, qint64 byteNs, const std::vector<int>& frames) {
    std::vector<qint64> done;
    for (const int size : frames)
        for (int i = 0; i < size; ++i) done.push_back(putNs + qint64(done.size() + 1) * byteNs);
    return done;
}

// The adapter never passes a byte on early: whole packets once their last byte is in, anything
// shorter only after its first byte has waited the latency. Load can only make it later.
TEST_P(AdapterPacing, NoByteReachesTheHostBeforeTheAdapterLetsItGo) {
    const AdapterCase& c = GetParam();
    QByteArray received;
    std::vector<std::pair<qint64, int>> deliveries;  // when, and how many bytes in all by then
    PacedQueue* queue = nullptr;
    PacedQueue line(c.baud, [&](const QByteArray& bytes) {
        received += bytes;
        deliveries.emplace_back(queue->nowNs(), int(received.size()));
    });
    queue = &line;
    const qint64 latencyNs = qint64(c.latencyMs) * 1'000'000;
    line.setAdapterLatency(latencyNs);

    const qint64 putNs = line.nowNs();  // noted first: the queue's own note is later, if anything
    QByteArray sent;
    for (const int size : c.frames) {
        QByteArray frame(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) frame[i] = char((sent.size() + i) * 7);
        line.put(frame);
        sent += frame;
    }
    QElapsedTimer limit;
    limit.start();
    while (received.size() < sent.size() && limit.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    EXPECT_EQ(received, sent);
    EXPECT_TRUE(line.empty());
    const std::vector<qint64> done = completionTimes(putNs, line.wireTimeNs(1), c.frames);
    int before = 0;
    for (const auto& [atNs, total] : deliveries) {
        EXPECT_LE(done[std::size_t(total - 1)], atNs) << "complete on the line first";
        const int rest = (total - before) % 62;
        if (rest != 0) {
            EXPECT_LE(done[std::size_t(total - rest)] + latencyNs, atNs)
                << rest << " bytes short of a packet, at " << atNs << " ns";
        }
        before = total;
    }
    EXPECT_LE(deliveries.size(), c.mostDeliveries) << "packets, not a UART's batches";
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterPacing,
                         ::testing::Values(
                             // 300 bytes: four full packets and the rest of 52.
                             AdapterCase{"AnAnswerThroughAnFtdiAtItsDefault", 38400, 16, {300}, 5},
                             AdapterCase{"AStatusAnswerWaitsItsLatency", 38400, 16, {9}, 1},
                             AdapterCase{"FramesBackToBack", 38400, 16, {9, 280, 14}, 5},
                             AdapterCase{"LowLatencyMode", 38400, 1, {300}, 300},
                             AdapterCase{"AnUnpacedLine", 0, 16, {200}, 2}),
                         [](const ::testing::TestParamInfo<AdapterCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
