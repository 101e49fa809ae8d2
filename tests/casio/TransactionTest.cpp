#include <QObject>
#include <string>
#include <utility>
#include <vector>

#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

namespace {

using Kinds = std::vector<SentKind>;

std::vector<QByteArray> HexFrames(std::initializer_list<const char*> frames) {
    std::vector<QByteArray> result;
    for (const char* frame : frames) result.push_back(Hex(frame));
    return result;
}

class TransactionTest : public CasioTest {
  protected:
    TransactionTest() {
        OpenLine();
        SetNowSource([] { return At(2025, 3, 14, 10, 30); });
    }

    ScriptedPrinter printer{*port};
};

TEST_F(TransactionTest, SingleFrameCommandSendsTheOpeningAndTheCommandFrame) {
    printer.commandText = "0123456789";
    EXPECT_TRUE(device->ExecuteCommand("S", {}));
    const auto writes = port->Writes();
    EXPECT_EQ(writes, HexFrames({"AA FD 22 04 00 04 00 01 74",
                                 "AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"}));
    // The status answer has no status field: its text stays whole, up to the checksum.
    EXPECT_EQ(device->FResponseData, "0123456789" + device->FLastFrame.right(1));
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_EQ(device->FLastCommTime, At(2025, 3, 14, 10, 30));
}

TEST_F(TransactionTest, SingleFrameCommandAnswerLosesItsStatusField) {
    printer.commandDataLength = 3;
    printer.commandText = "000ABC";
    EXPECT_TRUE(device->ExecuteCommand("F", "001"));
    EXPECT_EQ(port->Writes().at(1),
              Hex("AA FD 22 0E 00 04 00 02 0A 00 01 00 01 77 46 30 30 31 77"));
    EXPECT_EQ(device->FDeviceError, 0);
    EXPECT_EQ(device->FResponseData, "ABC" + device->FLastFrame.right(1));
}

TEST_F(TransactionTest, ADeviceErrorStillCountsAsAnswered) {
    printer.commandDataLength = 3;
    printer.commandText = "#021";
    EXPECT_TRUE(device->ExecuteCommand("F", "001"));
    EXPECT_EQ(device->FDeviceError, 21);
    EXPECT_EQ(device->FConnectionState, csDeviceError);
    EXPECT_EQ(messages.Messages().size(), 1u);
}

struct RetryCase {
    std::string name;
    int quietTransmissions;
    bool result;
};

class RetryTest : public TransactionTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, AFrameIsSentAtMostEightTimes) {
    int quiet = GetParam().quietTransmissions;
    printer.stayQuiet = [&](const QByteArray& frame) {
        return KindOf(frame) == SentKind::Single && quiet-- > 0;
    };
    const std::uint32_t start = Ms();
    EXPECT_EQ(device->ExecuteCommand("Y", {}), GetParam().result);
    const auto writes = port->Writes();
    ASSERT_EQ(writes.size(), 9u);
    for (std::size_t i = 2; i < writes.size(); ++i) EXPECT_EQ(writes[i], writes[1]);
    EXPECT_EQ(SequenceOf(writes[8]), 2);
    // Every unanswered transmission waits its 18 ticks.
    EXPECT_GE(TicksSince(start), 7 * TCasioFP500DM::AnswerWaitTicks);
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Transmissions, RetryTest,
                         ::testing::Values(RetryCase{"AnsweredOnTheEighth", 7, true},
                                           RetryCase{"NeverAnswered", 8, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TransactionTest, AnUnansweredOpeningFrameEndsTheTransaction) {
    printer.stayQuiet = [](const QByteArray&) { return true; };
    const TDateTime before = device->FLastCommTime;
    EXPECT_FALSE(device->ExecuteCommand("S", {}));
    EXPECT_EQ(port->Writes().size(), 8u);
    EXPECT_EQ(printer.Kinds(), Kinds(8, SentKind::Opening));
    EXPECT_EQ(device->FLastCommTime, before);
}

TEST_F(TransactionTest, BlockWriteWithoutDataSendsNoBlockFrame) {
    EXPECT_TRUE(device->ExecuteCommand("H1", {}));
    EXPECT_EQ(port->Writes(), HexFrames({"AA FD 22 04 00 04 00 01 74",
                                         "AA FD 22 0C 00 04 00 02 08 00 02 00 81 77 48 31 FA",
                                         "AA FD 22 0A 00 04 00 03 04 00 03 00 80 77 88",
                                         "AA FD 22 0B 00 04 00 04 05 00 04 00 81 77 00 89"}));
}

struct BlockWriteCase {
    std::string name;
    int dataSize;
    Kinds kinds;
};

class BlockWriteTest : public TransactionTest,
                       public ::testing::WithParamInterface<BlockWriteCase> {};

TEST_P(BlockWriteTest, SendsTheDataIn256ByteBlocksFilledWithZeros) {
    QByteArray data;
    for (int i = 0; i < GetParam().dataSize; ++i) data.append(char('a' + i % 26));
    EXPECT_TRUE(device->ExecuteCommand("H1", data));
    EXPECT_EQ(printer.Kinds(), GetParam().kinds);

    QByteArray sentData;
    for (const QByteArray& frame : port->Writes()) {
        const SentKind kind = KindOf(frame);
        if (kind != SentKind::FirstBlock && kind != SentKind::NextBlock) continue;
        ASSERT_EQ(frame.size(), 271);
        EXPECT_EQ(frame.mid(3, 2), Hex("0A 01"));
        EXPECT_EQ(frame.at(13), 'w');
        sentData += frame.mid(14, 256);
    }
    QByteArray padded = data;
    while (padded.size() % 256 != 0) padded.append(char(0x00));
    EXPECT_EQ(sentData, padded);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockWriteTest,
    ::testing::Values(
        BlockWriteCase{"OneFullBlock",
                       256,
                       {SentKind::Opening, SentKind::BlockCommand, SentKind::FirstBlock,
                        SentKind::EndOfData, SentKind::Closing}},
        BlockWriteCase{"OneByteMore",
                       257,
                       {SentKind::Opening, SentKind::BlockCommand, SentKind::FirstBlock,
                        SentKind::NextBlock, SentKind::EndOfData, SentKind::Closing}},
        BlockWriteCase{
            "ThreeBlocks",
            600,
            {SentKind::Opening, SentKind::BlockCommand, SentKind::FirstBlock, SentKind::NextBlock,
             SentKind::NextBlock, SentKind::EndOfData, SentKind::Closing}}),
    [](const auto& info) { return info.param.name; });

TEST_F(TransactionTest, BlockWriteStopsAtADeviceError) {
    printer.commandText = "#093";
    EXPECT_FALSE(device->ExecuteCommand("H1", QByteArray(300, 'x')));
    EXPECT_EQ(printer.Kinds(), (Kinds{SentKind::Opening, SentKind::BlockCommand}));
    EXPECT_EQ(device->FDeviceError, 93);
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
}

TEST_F(TransactionTest, BlockWriteStopsAtAnUnansweredBlock) {
    printer.stayQuiet = [](const QByteArray& frame) {
        return KindOf(frame) == SentKind::NextBlock;
    };
    EXPECT_FALSE(device->ExecuteCommand("H1", QByteArray(600, 'x')));
    const Kinds kinds = printer.Kinds();
    ASSERT_EQ(kinds.size(), 11u);
    EXPECT_EQ(kinds.back(), SentKind::NextBlock);
}

TEST_F(TransactionTest, BlockReadGathersThePolledBlocks) {
    device->FDeviceError = 7;
    device->FExpectedReadSize = 40;
    printer.commandDataLength = 8;
    printer.polls = {PollAnswer("ABC"), PollAnswer({}),
                     PrinterFrame(Hex("04 00 01 03 00 03 00")),     // 13 bytes, no end mark
                     PrinterFrame(Hex("04 00 01 03 00 03 00 00")),  // 14 bytes
                     PollAnswer("DE")};
    std::vector<std::pair<qint64, qint64>> progress;
    QObject::connect(
        device, &TDigitalSignDM::ReadProgress, device,
        [&](qint64 received, qint64 expected) { progress.emplace_back(received, expected); });
    EXPECT_TRUE(device->ExecuteCommand("I", "00010002"));
    EXPECT_EQ(device->FResponseData, "ABCDE");
    EXPECT_EQ(printer.Kinds(), (Kinds{SentKind::Opening, SentKind::BlockCommand, SentKind::Poll,
                                      SentKind::Poll, SentKind::Poll, SentKind::Poll,
                                      SentKind::Poll, SentKind::Poll, SentKind::Closing}));
    EXPECT_EQ(port->Writes().at(1), Hex("AA FD 22 13 00 04 00 02 0F 00 02 00 81 72 49 30 30 30 "
                                        "31 30 30 30 32 D4"));
    // The block read leaves the last status evaluation alone.
    EXPECT_EQ(device->FDeviceError, 7);
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{
                            {3, 40}, {3, 40}, {3, 40}, {3, 40}, {5, 40}}));
}

// A damaged frame cut right after the answer, in the same burst, must not stand in for it:
// its bytes would go into the fiscal memory read.
TEST_F(TransactionTest, BlockReadTakesTheGoodAnswerNotADamagedFrameBehindIt) {
    printer.commandDataLength = 8;
    printer.polls = {PollAnswer("ABC") + SpoilChecksum(PollAnswer("XYZ")), PollAnswer("DE")};
    EXPECT_TRUE(device->ExecuteCommand("I", "00010002"));
    EXPECT_EQ(device->FResponseData, "ABCDE");
}

TEST_F(TransactionTest, BlockReadEndMarkOnTheFirstPoll) {
    device->FResponseData = "left over";
    EXPECT_TRUE(device->ExecuteCommand("L", {}));
    EXPECT_EQ(device->FResponseData, QByteArray());
    EXPECT_EQ(port->Writes(), HexFrames({"AA FD 22 04 00 04 00 01 74",
                                         "AA FD 22 0B 00 04 00 02 07 00 02 00 81 72 4C C2",
                                         "AA FD 22 09 00 04 00 03 03 00 03 00 81 FA",
                                         "AA FD 22 0B 00 04 00 04 05 00 04 00 81 72 00 8C"}));
}

TEST_F(TransactionTest, BlockReadFailsOnAPollAnswerShorterThan13Bytes) {
    printer.polls = {PollAnswer("AB"), PrinterFrame(Hex("04 00 01 03 00 03"))};
    EXPECT_FALSE(device->ExecuteCommand("N", {}));
    EXPECT_EQ(printer.Kinds().back(), SentKind::Poll);
    EXPECT_EQ(device->FResponseData, "AB");
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
}

TEST_F(TransactionTest, TheFrameAfterSequence255CarriesTwo) {
    for (int i = 0; i < 253; ++i) printer.polls.push_back(PollAnswer("x"));
    EXPECT_TRUE(device->ExecuteCommand("I", {}));
    EXPECT_EQ(device->FResponseData, QByteArray(253, 'x'));
    std::vector<int> sequences;
    for (const QByteArray& frame : port->Writes()) sequences.push_back(SequenceOf(frame));
    std::vector<int> expected;
    for (int s = 1; s <= 255; ++s) expected.push_back(s);
    expected.push_back(2);  // the end-mark poll
    expected.push_back(3);  // closing
    EXPECT_EQ(sequences, expected);
}

TEST_F(TransactionTest, CtsThatNeverRisesFailsAfterTheLineWait) {
    port->SetCtsFollowsRts(false);
    port->SetCts(false);
    const std::uint32_t start = Ms();
    EXPECT_FALSE(device->ExecuteCommand("S", {}));
    EXPECT_TRUE(port->Writes().empty());
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_GE(TicksSince(start), 1 + TCasioFP500DM::LineWaitTicks);
    EXPECT_LE(TicksSince(start), 1 + TCasioFP500DM::LineWaitTicks + 3);
}

TEST_F(TransactionTest, CtsThatStaysOnKeepsTheResultAfterTheReleaseWait) {
    port->SetCtsFollowsRts(false);
    port->SetCts(true);
    std::uint32_t released = 0;
    port->OnRts = [&](bool on) {
        if (!on) released = Ms();
    };
    EXPECT_TRUE(device->ExecuteCommand("S", {}));
    EXPECT_GE(TicksSince(released), TCasioFP500DM::ReleaseWaitTicks);
}

TEST_F(TransactionTest, APortFailureDuringAWriteStillReleasesTheLine) {
    port->SetCtsFollowsRts(false);
    port->SetCts(true);
    std::uint32_t released = 0;
    port->OnRts = [&](bool on) {
        if (!on) released = Ms();
    };
    port->FailNextWrite("device unplugged");
    EXPECT_THROW(device->ExecuteCommand("S", {}), SerialPortError);
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_GE(TicksSince(released), TCasioFP500DM::ReleaseWaitTicks);
}

TEST_F(TransactionTest, AnEmptyCommandLeavesTheLineAlone) {
    EXPECT_FALSE(device->ExecuteCommand({}, "data"));
    EXPECT_TRUE(port->Events().empty());
}

class UnclassifiedCommandTest : public TransactionTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(UnclassifiedCommandTest, SendsOnlyTheOpeningFrame) {
    EXPECT_EQ(CommandClassOf(GetParam()), CommandClass::None);
    EXPECT_FALSE(device->ExecuteCommand(GetParam(), "1"));
    EXPECT_EQ(port->Writes(), HexFrames({"AA FD 22 04 00 04 00 01 74"}));
    EXPECT_EQ(port->RtsChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Commands, UnclassifiedCommandTest, ::testing::Values("A", "7", "s"));

TEST(CommandClassOf, ByTheFirstLetter) {
    for (const char* command : {"B", "F001", "K", "M1", "S", "T", "U", "X", "Y", "Z1"})
        EXPECT_EQ(CommandClassOf(command), CommandClass::SingleFrame) << command;
    EXPECT_EQ(CommandClassOf("H1"), CommandClass::BlockWrite);
    for (const char* command : {"I", "L", "N"})
        EXPECT_EQ(CommandClassOf(command), CommandClass::BlockRead) << command;
    EXPECT_EQ(CommandClassOf({}), CommandClass::None);
}

}  // namespace
