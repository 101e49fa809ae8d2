#include <QObject>
#include <string>
#include <vector>

#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

namespace {

// ---- Building frames ----

struct BuildCase {
    std::string name;
    QByteArray control, text, data;
    int sequenceBefore;
    QByteArray frame;
    int headLength;
    int sequenceAfter;
};

class BuildFrameTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFrameTest, BuildsTheFrameByteForByte) {
    const BuildCase& c = GetParam();
    int sequence = c.sequenceBefore;
    int headLength = -1;
    EXPECT_EQ(TCasioFP500DM::BuildFrame(c.control, c.text, c.data, sequence, headLength).toHex(' '),
              c.frame.toHex(' '));
    EXPECT_EQ(headLength, c.headLength);
    EXPECT_EQ(sequence, c.sequenceAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BuildFrameTest,
    ::testing::Values(BuildCase{"Opening", {}, {}, {}, 0, Hex("AA FD 22 04 00 04 00 01 74"), 8, 1},
                      BuildCase{"SingleFrameS",
                                Hex("00 01 00 01"),
                                "wS",
                                {},
                                1,
                                Hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"),
                                15,
                                2},
                      BuildCase{"FiveByteControlHasNoLengthByte",
                                Hex("03 00 03 00 81"),
                                {},
                                {},
                                2,
                                Hex("AA FD 22 09 00 04 00 03 03 00 03 00 81 FA"),
                                13,
                                3},
                      BuildCase{"DataStaysOutOfTheHead", Hex("00 01 00 01"), "wF", "001", 1,
                                Hex("AA FD 22 0E 00 04 00 02 0A 00 01 00 01 77 46 30 30 31 77"), 15,
                                2},
                      BuildCase{"Frame255CarriesTheLastByte",
                                Hex("00 01 00 01"),
                                "wS",
                                {},
                                254,
                                Hex("AA FD 22 0B 00 04 00 FF 07 00 01 00 01 77 53 A6"),
                                15,
                                255},
                      BuildCase{"Frame256CarriesTwo",
                                Hex("00 01 00 01"),
                                "wS",
                                {},
                                255,
                                Hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"),
                                15,
                                2}),
    [](const auto& info) { return info.param.name; });

TEST(BuildFrame, AFullDataBlockNeedsTheHighLengthByte) {
    int sequence = 3;
    int headLength = 0;
    const QByteArray block(256, char(0x41));
    const QByteArray frame =
        TCasioFP500DM::BuildFrame(Hex("04 01 03 00 01"), "w" + block, {}, sequence, headLength);
    ASSERT_EQ(frame.size(), 271);
    EXPECT_EQ(frame.mid(3, 2), Hex("0A 01"));
    EXPECT_EQ(frame.mid(8, 6), Hex("04 01 03 00 01 77"));
    EXPECT_EQ(frame.mid(14, 256), block);
    EXPECT_TRUE(TCasioFP500DM::CheckFrameChecksum(frame));
    EXPECT_EQ(headLength, 270);
}

TEST(XorChecksum, CoversTheFirstCountBytesOnly) {
    EXPECT_EQ(TCasioFP500DM::XorChecksum(Hex("01 02 04 80"), 3), Hex("07"));
    EXPECT_EQ(TCasioFP500DM::XorChecksum(Hex("01 02"), 0), Hex("00"));
    EXPECT_EQ(TCasioFP500DM::XorChecksum(Hex("01 02"), -4), Hex("00"));
    EXPECT_EQ(TCasioFP500DM::XorChecksum(Hex("01 02"), 9), Hex("03"));
    EXPECT_TRUE(TCasioFP500DM::CheckFrameChecksum(Hex("AA FD 22 04 00 04 00 01 74")));
    EXPECT_FALSE(TCasioFP500DM::CheckFrameChecksum(Hex("AA FD 22 04 00 04 00 01 75")));
    EXPECT_FALSE(TCasioFP500DM::CheckFrameChecksum({}));
}

// ---- Cutting one frame ----

const QByteArray Good = PrinterFrame("000hello");
const QByteArray GoodSentOrder = PrinterFrame("sent order", HeaderOrder::Sent);
const QByteArray Bad = SpoilChecksum(PrinterFrame("broken"));
const QByteArray Noise = Hex("01 AA 02 22 FD 13");

struct CutCase {
    std::string name;
    QByteArray buffer;
    FrameCut result;
    QByteArray lastFrame;
    QByteArray bufferAfter;
};

class ExtractFrameTest : public CasioTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ExtractFrameTest, CutsAtMostOneFrame) {
    const CutCase& c = GetParam();
    device->FReceiveBuffer = c.buffer;
    EXPECT_EQ(device->ExtractFrame(), c.result);
    EXPECT_EQ(device->FLastFrame.toHex(' '), c.lastFrame.toHex(' '));
    EXPECT_EQ(device->FReceiveBuffer.toHex(' '), c.bufferAfter.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    Results, ExtractFrameTest,
    ::testing::Values(
        CutCase{"Empty", {}, FrameCut::NoHeader, {}, {}},
        CutCase{"NoiseOnly", Noise, FrameCut::NoHeader, {}, Noise},
        CutCase{"HeaderWithoutLength",
                Hex("AA 22 FD 05"),
                FrameCut::Incomplete,
                {},
                Hex("AA 22 FD 05")},
        CutCase{"OneByteShort", Good.chopped(1), FrameCut::Incomplete, {}, Good.chopped(1)},
        CutCase{"Good", Noise + Good + "x", FrameCut::Good, Good, "x"},
        CutCase{"WrongChecksum", Bad, FrameCut::BadChecksum, Bad, {}},
        CutCase{"LengthZero", Hex("AA 22 FD 00 00 99"), FrameCut::BadChecksum,
                Hex("AA 22 FD 00 00"), Hex("99")}),
    [](const auto& info) { return info.param.name; });

// ---- The receive path over the port ----

struct ReceiveCase {
    std::string name;
    std::vector<QByteArray> bursts;
    bool settleBetweenBursts;
    bool frameReceived;
    QByteArray lastFrame;
    QByteArray bufferAfter;
};

class ReceivePathTest : public CasioTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceivePathTest, CutsWhatTheLineDelivers) {
    const ReceiveCase& c = GetParam();
    OpenLine();
    for (const QByteArray& burst : c.bursts) {
        port->Feed(burst);
        if (c.settleBetweenBursts) Settle();
    }
    Settle();
    EXPECT_EQ(device->FFrameReceived, c.frameReceived);
    EXPECT_EQ(device->FLastFrame.toHex(' '), c.lastFrame.toHex(' '));
    EXPECT_EQ(device->FReceiveBuffer.toHex(' '), c.bufferAfter.toHex(' '));
    EXPECT_FALSE(device->ProcessTimer->enabled());
}

const QByteArray Second = PrinterFrame("001second");
const QByteArray ZeroLength = Hex("AA 22 FD 00 00");

INSTANTIATE_TEST_SUITE_P(
    Bursts, ReceivePathTest,
    ::testing::Values(
        ReceiveCase{"AnswerHeaderOrder", {Good}, false, true, Good, {}},
        ReceiveCase{"SentHeaderOrder", {GoodSentOrder}, false, true, GoodSentOrder, {}},
        // The answer order is looked for first, so the earlier frame goes with it.
        ReceiveCase{
            "AnswerOrderWinsOverAnEarlierSentOrder", {GoodSentOrder + Good}, false, true, Good, {}},
        ReceiveCase{"IncompleteAnswerOrderHoldsBackACompleteSentOrder",
                    {GoodSentOrder + Good.left(4)},
                    false,
                    false,
                    {},
                    GoodSentOrder + Good.left(4)},
        ReceiveCase{"PartialFrameOverThreeBursts",
                    {Good.left(2), Good.mid(2, 5), Good.mid(7)},
                    true,
                    true,
                    Good,
                    {}},
        ReceiveCase{
            "PartialFrameWaits", {Good.left(2), Good.mid(2, 5)}, true, false, {}, Good.left(7)},
        ReceiveCase{"TwoFramesInOneBurst", {Good + Second}, false, true, Second, {}},
        ReceiveCase{"GoodThenWrongChecksum", {Good + Bad}, false, true, Bad, {}},
        ReceiveCase{
            "WrongChecksumThenGoodWaitsForMoreBytes", {Bad + Good}, false, false, Bad, Good},
        ReceiveCase{"WrongChecksumThenGoodThenAnotherByte",
                    {Bad + Good, Hex("05")},
                    true,
                    true,
                    Good,
                    Hex("05")},
        ReceiveCase{"LengthZeroIsABadFrame", {ZeroLength}, false, false, ZeroLength, {}},
        ReceiveCase{"LineNoiseStays", {Noise}, false, false, {}, Noise},
        ReceiveCase{
            "NoiseGoesWithTheFrameAfterIt", {Noise, Good + Noise}, true, true, Good, Noise}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, DataAvailableOnlyCollectsAndArmsTheTimer) {
    OpenLine();
    QByteArray seenBuffer;
    bool seenReceived = true;
    bool seenTimer = false;
    // Connected after the driver, so it runs right after the driver's handler.
    QObject::connect(port, &SerialPort::dataAvailable, device, [&](int) {
        seenBuffer = device->FReceiveBuffer;
        seenReceived = device->FFrameReceived;
        seenTimer = device->ProcessTimer->enabled();
    });
    device->FReceiveBuffer = "old";
    port->Feed(Good);
    Settle();
    EXPECT_EQ(seenBuffer, "old" + Good);
    EXPECT_FALSE(seenReceived);
    EXPECT_TRUE(seenTimer);
    EXPECT_TRUE(device->FFrameReceived);
    EXPECT_EQ(device->FReceiveBuffer, QByteArray());
}

TEST_F(CasioTest, TheReceiveBufferOutlivesClosingThePort) {
    OpenLine();
    port->Feed(Good.left(6));
    Settle();
    device->ClosePort();
    device->OpenPort();
    port->Feed(Good.mid(6));
    Settle();
    EXPECT_TRUE(device->FFrameReceived);
    EXPECT_EQ(device->FLastFrame, Good);
}

}  // namespace
