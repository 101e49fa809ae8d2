/*
 * Checks the link from single frames up to whole transactions: building a frame, cutting frames
 * out of received bytes, and a line doing both over a scripted port. Bytes fed to the port are
 * appended to the line's FrameReceiver when dataAvailable fires, and are cut afterwards, once the
 * waiting code goes on. Tests that feed the port directly therefore call settle() before they look
 * at received(). The receiver keeps the pending bytes, the last frame cut and the last good answer
 * apart, and many cases turn on the difference between them.
 */
#include <QObject>
#include <string>
#include <vector>

#include "casio/CasioFrames.h"
#include "casio/FrameReceiver.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

using namespace korvalen;

namespace {

// ---- Building frames ----

struct BuildCase {
    std::string name;
    QByteArray control, text, data;
    // The sequence number goes in as the last one used and comes back as the one this frame
    // carries.
    int sequenceBefore;
    QByteArray frame;
    // Counts the bytes before the data: in a frame without data that is all but the checksum. With
    // the data "001" the frame has 19 bytes, 15 of head, 3 of data and 1 of checksum.
    int headLength;
    int sequenceAfter;
};

class BuildFrameTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFrameTest, BuildsTheFrameByteForByte) {
    const BuildCase& c = GetParam();
    int sequence = c.sequenceBefore;
    // Starts at a value no frame can have, so a head length that was never written is noticed.
    int headLength = -1;
    EXPECT_EQ(buildFrame(c.control, c.text, c.data, sequence, headLength).toHex(' '),
              c.frame.toHex(' '));
    EXPECT_EQ(headLength, c.headLength);
    EXPECT_EQ(sequence, c.sequenceAfter);
}

// The length after the three header bytes is low byte first and counts all that follows it,
// checksum included: the opening frame has 9 bytes and says 04 00. In the "wS" frame the byte 07
// counts itself, the four bytes 00 01 00 01 and the two of text; with "001" behind the text it
// becomes 0A. The number after 255 is 2, not 0 or 1; 1 is the number the opening frame carries.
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
    // 3 header, 2 length, 3 bytes up to the sequence number, 5 control, 1 for "w", 256 of block
    // and 1 checksum make 271.
    ASSERT_EQ(frame.size(), 271);
    // 271 less the 5 bytes of header and length is 266, or 010A, sent low byte first.
    EXPECT_EQ(frame.mid(3, 2), hex("0A 01"));
    // The five control bytes stand as they are, with no length byte before them, and 77 is the
    // "w".
    EXPECT_EQ(frame.mid(8, 6), hex("04 01 03 00 01 77"));
    EXPECT_EQ(frame.mid(14, 256), block);
    EXPECT_TRUE(checkFrameChecksum(frame));
    EXPECT_EQ(headLength, 270);
}

TEST(XorChecksum, CoversTheFirstCountBytesOnly) {
    // 01, 02 and 04 give 07; the 80 behind them is left out.
    EXPECT_EQ(xorChecksum(hex("01 02 04 80"), 3), hex("07"));
    EXPECT_EQ(xorChecksum(hex("01 02"), 0), hex("00"));
    // A negative count covers nothing, and a count beyond the end stops at the last byte: 01 and
    // 02 give 03 for a count of 9.
    EXPECT_EQ(xorChecksum(hex("01 02"), -4), hex("00"));
    EXPECT_EQ(xorChecksum(hex("01 02"), 9), hex("03"));
    EXPECT_TRUE(checkFrameChecksum(hex("AA FD 22 04 00 04 00 01 74")));
    EXPECT_FALSE(checkFrameChecksum(hex("AA FD 22 04 00 04 00 01 75")));
    EXPECT_FALSE(checkFrameChecksum({}));
}

// ---- Cutting one frame ----

const QByteArray Good = printerFrame("000hello");
// The same kind of frame with its header in the order the driver sends, AA FD 22, where answers
// normally begin AA 22 FD. The receiver takes both.
const QByteArray GoodSentOrder = printerFrame("sent order", HeaderOrder::Sent);
const QByteArray Bad = spoilChecksum(printerFrame("broken"));
// Holds all three header bytes, but in neither header order, so no frame may be found in it.
const QByteArray Noise = hex("01 AA 02 22 FD 13");

struct CutCase {
    std::string name;
    QByteArray buffer;
    // NoHeader and Incomplete leave the buffer as it is. Good and BadChecksum both take the frame
    // out, along with any noise before it.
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
    // cutFrame() alone never marks an answer, not even for a good frame; that is left to
    // cutFrames().
    EXPECT_FALSE(receiver.answerReceived());
}

TEST(FrameReceiverTest, TheAnswerIsTheLastGoodFrameNotADamagedOneBehindIt) {
    FrameReceiver receiver;
    receiver.append(printerFrame("000first") + printerFrame("001second") +
                    spoilChecksum(printerFrame("broken")));
    // Cuts all three frames in one call: the second good frame replaces the first as the answer,
    // and the damaged one becomes only the last frame.
    receiver.cutFrames();
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), printerFrame("001second"));
    EXPECT_EQ(receiver.lastFrame(), spoilChecksum(printerFrame("broken")));
    // Forgetting lowers the flag but keeps the bytes, so answer() means a fresh answer only while
    // answerReceived() is true.
    receiver.forgetAnswer();
    EXPECT_FALSE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), printerFrame("001second"));
}

// Four bytes are too few to know the length, which takes five, so such a buffer is Incomplete. A
// length of zero leaves no room for a checksum: the five bytes are cut as a bad frame and the 99
// behind them stays, so the buffer still moves on.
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
    // When false, the bursts are all fed before the line gets to cut anything.
    bool settleBetweenBursts;
    bool frameReceived;
    QByteArray lastFrame;
    QByteArray bufferAfter;
};

class ReceivePathTest : public LineTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceivePathTest, CutsWhatTheLineDelivers) {
    const ReceiveCase& c = GetParam();
    openLine();
    for (const QByteArray& burst : c.bursts) {
        port_->feed(burst);
        if (c.settleBetweenBursts) settle();
    }
    // Needed in either case, since cutting happens only after the handler has collected the bytes.
    settle();
    const FrameReceiver& receiver = line_.received();
    EXPECT_EQ(receiver.answerReceived(), c.frameReceived);
    EXPECT_EQ(receiver.lastFrame().toHex(' '), c.lastFrame.toHex(' '));
    EXPECT_EQ(receiver.pending().toHex(' '), c.bufferAfter.toHex(' '));
}

const QByteArray Second = printerFrame("001second");
// A header with both length bytes zero, the shortest thing that is cut as a frame.
const QByteArray ZeroLength = hex("AA 22 FD 00 00");

// A bad frame stops the cutting until more bytes arrive. With Bad + Good in one burst the good
// frame stays pending, and one further byte, 05, is enough to get it cut. The other way round,
// Good + Bad, the answer stands though the last frame is the damaged one.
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

TEST_F(LineTest, DataAvailableOnlyCollectsTheBytes) {
    openLine();
    // Bytes without a header stay pending, so the next burst must be appended to them and not
    // replace them.
    port_->feed("old");
    settle();
    QByteArray seenBuffer;
    // Starts as true, so the check below also fails if the handler never runs.
    bool seenReceived = true;
    // Connected after the line, so it runs right after the line's handler.
    QObject::connect(port_.get(), &SerialPort::dataAvailable, &line_, [&](int) {
        seenBuffer = line_.received().pending();
        seenReceived = line_.received().answerReceived();
    });
    port_->feed(Good);
    settle();
    EXPECT_EQ(seenBuffer, "old" + Good);
    EXPECT_FALSE(seenReceived);
    EXPECT_TRUE(line_.received().answerReceived());
    // The noise "old" went out together with the frame behind it.
    EXPECT_EQ(line_.received().pending(), QByteArray());
}

// Bursts of one answer as a paced line hands them on, and after each the read threshold the
// driver asks of the port and whether the frame was cut.
struct ThresholdCase {
    const char* name;
    std::vector<QByteArray> bursts;
    // One entry per burst: the threshold in force after that burst was taken.
    std::vector<int> thresholds;
    std::vector<bool> cut;
};

class ReadThresholdTest : public LineTest, public ::testing::WithParamInterface<ThresholdCase> {};

// The bursts answer the command frame of a transaction, each handed on once the line has taken
// the one before it.
TEST_P(ReadThresholdTest, AsksForWhatTheFrameStillLacksAndCutsOnlyWhenItIsWhole) {
    const ThresholdCase& c = GetParam();
    openLine();
    bool commandSent = false;
    std::size_t next = 0;
    std::vector<int> thresholds;
    std::vector<bool> cutBefore;  // whether a frame was cut when each burst came
    // Answers the opening frame at once, then feeds the first burst when the command frame goes
    // out. Repeats of the command are ignored, because the remaining bursts come from the handler
    // below.
    port_->onWrite = [&](const QByteArray& frame) {
        if (kindOf(frame) == SentKind::Opening) port_->feed(withSequence(ack(), sequenceOf(frame)));
        if (kindOf(frame) != SentKind::Single || commandSent) return;
        // Set before feeding, because the handler below skips everything that arrives before the
        // command is sent, such as the answer to the opening frame.
        commandSent = true;
        port_->feed(c.bursts[next++]);
    };
    // Connected after the line, so it sees what the line's handler left.
    QObject::connect(port_.get(), &SerialPort::dataAvailable, &line_, [&](int) {
        if (!commandSent) return;
        thresholds.push_back(port_->readThresholds().back());
        cutBefore.push_back(line_.received().answerReceived());
        if (next < c.bursts.size()) port_->feed(c.bursts[next++]);
    });
    const TransactionResult result = run("S");
    EXPECT_EQ(thresholds, c.thresholds);
    // The bursts before the last cut nothing; the last one is cut, and is the answer.
    ASSERT_EQ(cutBefore.size(), c.cut.size());
    // cutBefore[i] is read when burst i arrives, before it is cut, so it tells what burst i - 1
    // did. The last burst has no successor and is judged by the transaction's result instead.
    for (std::size_t i = 1; i < c.cut.size(); ++i)
        EXPECT_EQ(cutBefore[i], c.cut[i - 1]) << "burst " << i - 1;
    EXPECT_EQ(result.done, c.cut.back());
    QByteArray whole;
    for (const QByteArray& burst : c.bursts) whole += burst;
    // Compares the end only, since noise before the frame belongs to the burst but not to the
    // answer.
    EXPECT_TRUE(whole.endsWith(result.commandAnswer));
}

// The answers to the command frame, the second of its transaction.
const QByteArray Answer = withSequence(Good, 2);
const QByteArray SentOrderAnswer = withSequence(GoodSentOrder, 2);

// The threshold is 1 until the five bytes of header and length are in, then the number of bytes
// still missing, then 1 again once the frame is whole. Noise before the header does not count:
// after six bytes of noise and six of the frame, the frame's size less 6 is asked for.
INSTANTIATE_TEST_SUITE_P(
    Bursts, ReadThresholdTest,
    ::testing::Values(
        ThresholdCase{"LengthUnknownYet",
                      {Answer.left(2), Answer.left(4).mid(2), Answer.mid(4)},
                      {1, 1, 1},
                      {false, false, true}},
        ThresholdCase{"LengthKnown",
                      {Answer.left(7), Answer.mid(7, 3), Answer.mid(10)},
                      {int(Answer.size() - 7), int(Answer.size() - 10), 1},
                      {false, false, true}},
        ThresholdCase{"NoiseBeforeTheFrame",
                      {Noise + Answer.left(6), Answer.mid(6)},
                      {int(Answer.size() - 6), 1},
                      {false, true}},
        // An answer-order frame arriving later would be cut first, so every byte counts.
        ThresholdCase{"SentOrderFrame",
                      {SentOrderAnswer.left(6), SentOrderAnswer.mid(6)},
                      {1, 1},
                      {false, true}}),
    [](const auto& info) { return info.param.name; });

// Noise on the line while nothing is awaited (a printer switched off and on) must not hold back
// the report of DSR rising behind it, which the next port check reads.
TEST_F(LineTest, BytesWhileNoAnswerIsAwaitedAreAllAnnounced) {
    openLine();
    // Seven bytes are enough to know the frame's length. During a transaction the line would now
    // ask for all the rest, as in the LengthKnown case.
    port_->feed(Good.left(7));
    settle();
    // Stops the test before back(), which has no meaning on an empty vector.
    ASSERT_FALSE(port_->readThresholds().empty());
    EXPECT_EQ(port_->readThresholds().back(), 1);
}

// An answer cut short leaves the port asked for the rest; the repeat of the frame and the release
// must see every byte again all the same.
TEST_F(LineTest, EveryFrameSentAndTheReleaseSeeEveryByteAgain) {
    openLine();
    std::vector<int> atWrites;
    port_->onWrite = [&](const QByteArray& frame) {
        atWrites.push_back(port_->readThresholds().back());
        // Each answer breaks off after seven bytes, so no wait is ever satisfied and the opening
        // frame goes out all eight times.
        port_->feed(withSequence(Good, sequenceOf(frame)).left(7));
    };
    std::vector<int> atRts;
    port_->onRts = [&](bool) { atRts.push_back(port_->readThresholds().back()); };
    std::vector<int> afterBursts;
    QObject::connect(port_.get(), &SerialPort::dataAvailable, &line_,
                     [&](int) { afterBursts.push_back(port_->readThresholds().back()); });
    EXPECT_FALSE(run("S").done);
    ASSERT_EQ(afterBursts.size(), 8u);
    // Above 1 after each burst, which shows that the 1 seen at the next write was set anew and not
    // simply left over.
    for (const int threshold : afterBursts) EXPECT_GT(threshold, 1);
    EXPECT_EQ(atWrites, std::vector<int>(8, 1));
    // Two changes of RTS, the claim and the release after the last wait.
    EXPECT_EQ(atRts, (std::vector<int>{1, 1}));
}

// The pending bytes belong to the line's receiver and not to the port, so a frame split by closing
// and reopening is still put together.
TEST_F(LineTest, TheReceiveBufferOutlivesClosingThePort) {
    openLine();
    port_->feed(Good.left(6));
    settle();
    port_->close();
    port_->open();
    port_->feed(Good.mid(6));
    settle();
    EXPECT_TRUE(line_.received().answerReceived());
    EXPECT_EQ(line_.received().answer(), Good);
}

}  // namespace

namespace {

// Whatever a peer floods the line with, the receiver keeps at most one frame's worth of bytes,
// and never drops a frame that can still complete.
TEST(FrameReceiverTest, ALineFloodedWithNoiseKeepsAtMostOneFrameOfBytes) {
    FrameReceiver receiver;
    for (int burst = 0; burst < 50; ++burst) {
        // FF cannot begin a header, so nothing here can be cut as a frame. The limit is 65,540
        // bytes, so by the seventh burst, at 70,000, the receiver must have dropped some.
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
    // The largest length is 65,535 and includes the checksum, so the body is one byte shorter.
    // With the five bytes of header and length the frame has 65,540.
    QByteArray body(0xFFFF - 1, 'x');
    QByteArray frame = hex("AA 22 FD FF FF") + body;
    frame.append(xorChecksum(frame, frame.size()));
    ASSERT_EQ(frame.size(), FrameReceiver::MaxFrameSize);
    FrameReceiver receiver;
    // Leaves the buffer holding leftover noise when the frame begins. Making room must take bytes
    // from the noise and never from the frame's start.
    receiver.append(QByteArray(200'000, 'n'));
    receiver.cutFrames();
    // Sixteen pieces of 4,096 bytes and a last one of 4, with an attempt to cut after each, so the
    // growing frame passes the size limit check at every step.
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
    // More than two frames' worth of damaged frames came in. The call may not stop at the first of
    // them, as it does in a smaller buffer, but goes on until at most 65,540 bytes are left.
    receiver.cutFrames();
    EXPECT_LE(receiver.pending().size(), FrameReceiver::MaxFrameSize);
    // Each later burst cuts on from where the damaged frame stopped the cutting.
    for (int burst = 0; burst < 10'000 && !receiver.answerReceived(); ++burst) receiver.cutFrames();
    EXPECT_TRUE(receiver.answerReceived());
    EXPECT_EQ(receiver.answer(), Good);
}

// A false header in line noise claims a long frame; the answer behind it is lost for that
// attempt only: the next attempt starts clean and gets its answer.
TEST_F(LineTest, AFalseHeaderInNoiseHoldsBackOneAnswerWaitAtMost) {
    openLine();
    ScriptedPrinter printer(*port_);
    int frames = 0;
    printer.stayQuiet = [&](const QByteArray&) {
        // The first frame's answer comes behind a false header claiming 60,000 bytes.
        if (++frames == 1) port_->feed(hex("AA 22 FD 60 EA") + printerFrame("000"));
        // Keeps the printer quiet for the first transmission only. Its repeat gets a normal
        // answer, which is found only if the bytes of the false frame were dropped before it.
        return frames == 1;
    };
    EXPECT_TRUE(run("S").done);
}

}  // namespace
