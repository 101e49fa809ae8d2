#include <QObject>
#include <string>
#include <vector>

#include "casio/CasioFrames.h"
#include "casio/FrameReceiver.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/TestSeams.h"

using namespace korvalen;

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
    EXPECT_EQ(buildFrame(c.control, c.text, c.data, sequence, headLength).toHex(' '),
              c.frame.toHex(' '));
    EXPECT_EQ(headLength, c.headLength);
    EXPECT_EQ(sequence, c.sequenceAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BuildFrameTest,
    ::testing::Values(BuildCase{"Opening", {}, {}, {}, 0, hex("AA FD 22 04 00 04 00 01 74"), 8, 1},
                      BuildCase{"SingleFrameS",
                                controlField(LinkControl::SingleCommand),
                                "wS",
                                {},
                                1,
                                hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"),
                                15,
                                2},
                      BuildCase{"FiveByteControlHasNoLengthByte",
                                controlField(LinkControl::Poll),
                                {},
                                {},
                                2,
                                hex("AA FD 22 09 00 04 00 03 03 00 03 00 81 FA"),
                                13,
                                3},
                      BuildCase{"DataStaysOutOfTheHead", controlField(LinkControl::SingleCommand),
                                "wF", "001", 1,
                                hex("AA FD 22 0E 00 04 00 02 0A 00 01 00 01 77 46 30 30 31 77"), 15,
                                2},
                      BuildCase{"Frame255CarriesTheLastByte",
                                controlField(LinkControl::SingleCommand),
                                "wS",
                                {},
                                254,
                                hex("AA FD 22 0B 00 04 00 FF 07 00 01 00 01 77 53 A6"),
                                15,
                                255},
                      BuildCase{"Frame256CarriesTwo",
                                controlField(LinkControl::SingleCommand),
                                "wS",
                                {},
                                255,
                                hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"),
                                15,
                                2}),
    [](const auto& info) { return info.param.name; });

TEST(BuildFrame, AFullDataBlockNeedsTheHighLengthByte) {
    int sequence = 3;
    int headLength = 0;
    const QByteArray block(256, char(0x41));
    const QByteArray frame =
        buildFrame(controlField(LinkControl::FirstBlock), "w" + block, {}, sequence, headLength);
    ASSERT_EQ(frame.size(), 271);
    EXPECT_EQ(frame.mid(3, 2), hex("0A 01"));
    EXPECT_EQ(frame.mid(8, 6), hex("04 01 03 00 01 77"));
    EXPECT_EQ(frame.mid(14, 256), block);
    EXPECT_TRUE(checkFrameChecksum(frame));
    EXPECT_EQ(headLength, 270);
}

TEST(XorChecksum, CoversTheFirstCountBytesOnly) {
    EXPECT_EQ(xorChecksum(hex("01 02 04 80"), 3), hex("07"));
    EXPECT_EQ(xorChecksum(hex("01 02"), 0), hex("00"));
    EXPECT_EQ(xorChecksum(hex("01 02"), -4), hex("00"));
    EXPECT_EQ(xorChecksum(hex("01 02"), 9), hex("03"));
    EXPECT_TRUE(checkFrameChecksum(hex("AA FD 22 04 00 04 00 01 74")));
    EXPECT_FALSE(checkFrameChecksum(hex("AA FD 22 04 00 04 00 01 75")));
    EXPECT_FALSE(checkFrameChecksum({}));
}

// ---- Cutting one frame ----

const QByteArray Good = printerFrame("000hello");
const QByteArray GoodSentOrder = printerFrame("sent order", HeaderOrder::Sent);
const QByteArray Bad = spoilChecksum(printerFrame("broken"));
const QByteArray Noise = hex("01 AA 02 22 FD 13");

struct CutCase {
    std::string name;
    QByteArray buffer;
    FrameCut result;
    QByteArray lastFrame;
    QByteArray bufferAfter;
};

class CutFrameTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFrameTest, CutsAtMostOneFrame) {
    const CutCase& c = GetParam();
    FrameReceiver receiver;
    receiver.append(c.buffer);
    EXPECT_EQ(receiver.cutFrame(), c.result);
    EXPECT_EQ(receiver.lastFrame().toHex(' '), c.lastFrame.toHex(' '));
    EXPECT_EQ(receiver.pending().toHex(' '), c.bufferAfter.toHex(' '));
    EXPECT_FALSE(receiver.answerReceived());
}

TEST(FrameReceiverTest, TheAnswerIsTheLastGoodFrameNotADamagedOneBehindIt) {
    FrameReceiver receiver;
    receiver.append(printerFrame("000first") + printerFrame("001second") +
                    spoilChecksum(printerFrame("broken")));
    receiver.cutFrames();
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), printerFrame("001second"));
    EXPECT_EQ(receiver.lastFrame(), spoilChecksum(printerFrame("broken")));
    receiver.forgetAnswer();
    EXPECT_FALSE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), printerFrame("001second"));
}

INSTANTIATE_TEST_SUITE_P(
    Results, CutFrameTest,
    ::testing::Values(
        CutCase{"Empty", {}, FrameCut::NoHeader, {}, {}},
        CutCase{"NoiseOnly", Noise, FrameCut::NoHeader, {}, Noise},
        CutCase{"HeaderWithoutLength",
                hex("AA 22 FD 05"),
                FrameCut::Incomplete,
                {},
                hex("AA 22 FD 05")},
        CutCase{"OneByteShort", Good.chopped(1), FrameCut::Incomplete, {}, Good.chopped(1)},
        CutCase{"Good", Noise + Good + "x", FrameCut::Good, Good, "x"},
        CutCase{"WrongChecksum", Bad, FrameCut::BadChecksum, Bad, {}},
        CutCase{"LengthZero", hex("AA 22 FD 00 00 99"), FrameCut::BadChecksum,
                hex("AA 22 FD 00 00"), hex("99")}),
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
    openLine();
    for (const QByteArray& burst : c.bursts) {
        port_->feed(burst);
        if (c.settleBetweenBursts) settle();
    }
    settle();
    const FrameReceiver& receiver = CasioDriverTestSeam::receiver(*device_);
    EXPECT_EQ(receiver.answerReceived(), c.frameReceived);
    EXPECT_EQ(receiver.lastFrame().toHex(' '), c.lastFrame.toHex(' '));
    EXPECT_EQ(receiver.pending().toHex(' '), c.bufferAfter.toHex(' '));
    EXPECT_FALSE(CasioDriverTestSeam::cutTimer(*device_)->enabled());
}

const QByteArray Second = printerFrame("001second");
const QByteArray ZeroLength = hex("AA 22 FD 00 00");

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
                    {Bad + Good, hex("05")},
                    true,
                    true,
                    Good,
                    hex("05")},
        ReceiveCase{"LengthZeroIsABadFrame", {ZeroLength}, false, false, ZeroLength, {}},
        ReceiveCase{"LineNoiseStays", {Noise}, false, false, {}, Noise},
        ReceiveCase{
            "NoiseGoesWithTheFrameAfterIt", {Noise, Good + Noise}, true, true, Good, Noise}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, DataAvailableOnlyCollectsAndArmsTheTimer) {
    openLine();
    QByteArray seenBuffer;
    bool seenReceived = true;
    bool seenTimer = false;
    // Connected after the driver, so it runs right after the driver's handler.
    QObject::connect(port_, &SerialPort::dataAvailable, device_, [&](int) {
        seenBuffer = CasioDriverTestSeam::receiver(*device_).pending();
        seenReceived = CasioDriverTestSeam::receiver(*device_).answerReceived();
        seenTimer = CasioDriverTestSeam::cutTimer(*device_)->enabled();
    });
    CasioDriverTestSeam::receiver(*device_).append(QByteArray("old"));
    port_->feed(Good);
    settle();
    EXPECT_EQ(seenBuffer, "old" + Good);
    EXPECT_FALSE(seenReceived);
    EXPECT_TRUE(seenTimer);
    EXPECT_TRUE(CasioDriverTestSeam::receiver(*device_).answerReceived());
    EXPECT_EQ(CasioDriverTestSeam::receiver(*device_).pending(), QByteArray());
}

// Bursts of one answer as a paced line hands them on, and after each the read threshold the
// driver asks of the port and whether the frame was cut.
struct ThresholdCase {
    const char* name;
    std::vector<QByteArray> bursts;
    std::vector<int> thresholds;
    std::vector<bool> cut;
};

class ReadThresholdTest : public CasioTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ReadThresholdTest, AsksForWhatTheFrameStillLacksAndCutsOnlyWhenItIsWhole) {
    const ThresholdCase& c = GetParam();
    openLine();
    CasioDriverTestSeam::setAwaitingAnswer(*device_, true);
    for (std::size_t i = 0; i < c.bursts.size(); ++i) {
        port_->feed(c.bursts[i]);
        settle();
        ASSERT_FALSE(port_->readThresholds().empty()) << "burst " << i;
        EXPECT_EQ(port_->readThresholds().back(), c.thresholds[i]) << "burst " << i;
        EXPECT_EQ(CasioDriverTestSeam::receiver(*device_).answerReceived(), c.cut[i])
            << "burst " << i;
        EXPECT_FALSE(CasioDriverTestSeam::cutTimer(*device_)->enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, ReadThresholdTest,
    ::testing::Values(
        ThresholdCase{"LengthUnknownYet",
                      {Good.left(2), Good.left(4).mid(2), Good.mid(4)},
                      {1, 1, 1},
                      {false, false, true}},
        ThresholdCase{"LengthKnown",
                      {Good.left(7), Good.mid(7, 3), Good.mid(10)},
                      {int(Good.size() - 7), int(Good.size() - 10), 1},
                      {false, false, true}},
        ThresholdCase{"NoiseBeforeTheFrame",
                      {Noise + Good.left(6), Good.mid(6)},
                      {int(Good.size() - 6), 1},
                      {false, true}},
        // An answer-order frame arriving later would be cut first, so every byte counts.
        ThresholdCase{"SentOrderFrame",
                      {GoodSentOrder.left(6), GoodSentOrder.mid(6)},
                      {1, 1},
                      {false, true}}),
    [](const auto& info) { return info.param.name; });

// Noise on the line while nothing is awaited (a printer switched off and on) must not hold back
// the report of DSR rising behind it, which the next port check reads.
TEST_F(CasioTest, BytesWhileNoAnswerIsAwaitedAreAllAnnounced) {
    openLine();
    port_->feed(Good.left(7));
    settle();
    ASSERT_FALSE(port_->readThresholds().empty());
    EXPECT_EQ(port_->readThresholds().back(), 1);
}

TEST_F(CasioTest, EveryFrameSentAndTheLineClaimSeeEveryByteAgain) {
    openLine();
    CasioDriverTestSeam::setAwaitingAnswer(*device_, true);
    port_->feed(Good.left(7));
    settle();
    CasioDriverTestSeam::setAwaitingAnswer(*device_, false);
    ASSERT_GT(port_->readThresholds().back(), 1);
    std::vector<int> atWrites;
    port_->onWrite = [&](const QByteArray&) { atWrites.push_back(port_->readThresholds().back()); };
    std::vector<int> atRts;
    port_->onRts = [&](bool) { atRts.push_back(port_->readThresholds().back()); };
    device_->readStatus();
    ASSERT_FALSE(atWrites.empty());
    ASSERT_FALSE(atRts.empty());
    for (const int threshold : atWrites) EXPECT_EQ(threshold, 1);
    for (const int threshold : atRts) EXPECT_EQ(threshold, 1);
}

TEST_F(CasioTest, TheReceiveBufferOutlivesClosingThePort) {
    openLine();
    port_->feed(Good.left(6));
    settle();
    device_->closePort();
    device_->openPort();
    port_->feed(Good.mid(6));
    settle();
    EXPECT_TRUE(CasioDriverTestSeam::receiver(*device_).answerReceived());
    EXPECT_EQ(CasioDriverTestSeam::receiver(*device_).answer(), Good);
}

}  // namespace

namespace {

// Whatever a peer floods the line with, the receiver keeps at most one frame's worth of bytes,
// and never drops a frame that can still complete.
TEST(FrameReceiverTest, ALineFloodedWithNoiseKeepsAtMostOneFrameOfBytes) {
    FrameReceiver receiver;
    for (int burst = 0; burst < 50; ++burst) {
        receiver.append(QByteArray(10'000, char(0xFF)));
        receiver.cutFrames();
        ASSERT_LE(receiver.pending().size(), FrameReceiver::MaxFrameSize);
    }
    receiver.append(Good);
    receiver.cutFrames();
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), Good);
}

TEST(FrameReceiverTest, ALargestFrameAfterAFloodIsCutWhole) {
    QByteArray body(0xFFFF - 1, 'x');
    QByteArray frame = hex("AA 22 FD FF FF") + body;
    frame.append(xorChecksum(frame, frame.size()));
    ASSERT_EQ(frame.size(), FrameReceiver::MaxFrameSize);
    FrameReceiver receiver;
    receiver.append(QByteArray(200'000, 'n'));
    receiver.cutFrames();
    for (qsizetype at = 0; at < frame.size(); at += 4096) {
        receiver.append(frame.mid(at, 4096));
        receiver.cutFrames();
    }
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer().size(), frame.size());
}

TEST(FrameReceiverTest, BadFramesBeyondAFramesWorthAreCutAtOnceAndTheGoodOneFollows) {
    FrameReceiver receiver;
    QByteArray flood;
    while (flood.size() <= 2 * FrameReceiver::MaxFrameSize) flood += Bad;
    receiver.append(flood + Good);
    receiver.cutFrames();
    EXPECT_LE(receiver.pending().size(), FrameReceiver::MaxFrameSize);
    // Each later burst cuts on from where the damaged frame stopped the cutting.
    for (int burst = 0; burst < 10'000 && !receiver.answerReceived(); ++burst) receiver.cutFrames();
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), Good);
}

// A false header in line noise claims a long frame; the answer behind it is lost for that
// attempt only: the next attempt starts clean and gets its answer.
TEST_F(CasioTest, AFalseHeaderInNoiseHoldsBackOneAnswerWaitAtMost) {
    openLine();
    port_->setCtsFollowsRts(true);
    ScriptedPrinter printer(*port_);
    int frames = 0;
    printer.stayQuiet = [&](const QByteArray&) {
        // The first frame's answer comes behind a false header claiming 60,000 bytes.
        if (++frames == 1) port_->feed(hex("AA 22 FD 60 EA") + printerFrame("000"));
        return frames == 1;
    };
    EXPECT_TRUE(CasioDriverTestSeam::executeCommand(*device_, "S", {}));
}

}  // namespace
