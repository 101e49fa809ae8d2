#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "emulator/AdapterHoldBack.h"

using namespace korvalen::emu;

namespace {

constexpr qint64 Us = 1'000;
constexpr qint64 ByteUs = 260;  // a byte at 38400 bit/s, to the microsecond

// Bytes complete on the line: `count` of them, the first at `firstUs`, `byteUs` apart.
struct Held {
    int count;
    qint64 firstUs;
    qint64 byteUs = ByteUs;
};

// A look at the adapter at `atUs`: how many bytes it passes on, and when what it then holds goes
// if no packet fills first (-1: it holds nothing).
struct Look {
    qint64 atUs;
    int released;
    qint64 timeoutUs;
};

struct HoldBackCase {
    const char* name;
    qint64 latencyUs;
    std::vector<Held> held;
    std::vector<Look> looks;
};

class HoldBack : public ::testing::TestWithParam<HoldBackCase> {};

TEST_P(HoldBack, PassesOnFullPacketsAtOnceAndTheRestAfterTheLatency) {
    const HoldBackCase& c = GetParam();
    AdapterHoldBack adapter(c.latencyUs * Us);
    ASSERT_EQ(adapter.packetBytes(), 62);
    QByteArray sent;
    for (const Held& held : c.held) {
        QByteArray bytes(held.count, Qt::Uninitialized);
        for (int i = 0; i < held.count; ++i) bytes[i] = char(sent.size() + i);
        adapter.hold(bytes, held.firstUs * Us, held.byteUs * Us);
        sent += bytes;
    }
    QByteArray received;
    for (const Look& look : c.looks) {
        const QByteArray released = adapter.release(look.atUs * Us);
        EXPECT_EQ(released.size(), look.released) << "at " << look.atUs << " us";
        EXPECT_EQ(released, sent.mid(received.size(), released.size())) << "in the line's order";
        received += released;
        const std::optional<qint64> timeout = adapter.timeoutNs();
        EXPECT_EQ(timeout.value_or(-Us), look.timeoutUs * Us) << "at " << look.atUs << " us";
    }
    EXPECT_EQ(received, sent) << "everything passed on in the end";
    EXPECT_EQ(adapter.held(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, HoldBack,
    ::testing::Values(
        // The 62nd byte is complete at 61 x 260 us: the packet goes then, not a moment before.
        HoldBackCase{"AFullPacketGoesTheMomentItIsFull",
                     16'000,
                     {{62, 0}},
                     {{15'859, 0, 16'000}, {15'860, 62, -1}}},
        // A status answer of 9 bytes waits out the timer from its first byte.
        HoldBackCase{"AShortAnswerWaitsTheLatency",
                     16'000,
                     {{9, 0}},
                     {{2'080, 0, 16'000}, {15'999, 0, 16'000}, {16'000, 9, -1}}},
        // Two packets go as they fill; the rest of 26 bytes, whose first byte was complete at
        // 124 x 260 us, goes 16 ms after that, long after its last byte came.
        HoldBackCase{
            "PacketsAsTheyFillThenTheRestOnTime",
            16'000,
            {{150, 0}},
            {{15'860, 62, 32'120}, {31'980, 62, 48'240}, {48'239, 0, 48'240}, {48'240, 26, -1}}},
        // In low-latency mode a millisecond's bytes go at a time.
        HoldBackCase{"OneMillisecondPassesOnSmallPieces",
                     1'000,
                     {{12, 0}},
                     {{1'000, 4, 2'040}, {2'040, 4, 3'080}, {3'080, 4, -1}}},
        HoldBackCase{
            "ALateLookTakesThePacketsAndTheRestTogether", 16'000, {{150, 0}}, {{100'000, 150, -1}}},
        // Bytes that came at once (an unpaced line): whole packets at once, the rest later.
        HoldBackCase{"BytesThatCameAtOnce",
                     16'000,
                     {{200, 1'000, 0}},
                     {{1'000, 186, 17'000}, {17'000, 14, -1}}},
        // A frame that came while bytes were held joins them: its bytes fill the packet.
        HoldBackCase{"ALaterFrameFillsThePacket",
                     16'000,
                     {{40, 0}, {30, 5'000}},
                     {{3'000, 0, 16'000}, {10'460, 62, 26'720}, {26'720, 8, -1}}}),
    [](const ::testing::TestParamInfo<HoldBackCase>& info) {
        return std::string(info.param.name);
    });

TEST(HoldBackClear, ForgetsWhatIsHeld) {
    AdapterHoldBack adapter(16'000 * Us);
    adapter.hold(QByteArray(30, 'x'), 0, ByteUs * Us);
    adapter.clear();
    EXPECT_EQ(adapter.held(), 0);
    EXPECT_FALSE(adapter.timeoutNs().has_value());
    EXPECT_TRUE(adapter.release(1'000'000 * Us).isEmpty());
}

}  // namespace
