/*
 * Runs whole transactions of the Casio line against a scripted printer on a simulated serial port,
 * then checks the bytes written, the RTS changes and the result. A test sets the printer's
 * answers, or replaces a hook of the port, before it calls run(), because run() returns only with
 * the finished result. A transaction starts with an opening frame; the command's class then
 * decides whether one frame, a block write or a block read follows, and the block kinds finish
 * with a closing frame when they succeed. The tests share the port, the line and the clock of the
 * fixture, so elapsed waits are measured in ticks of that clock.
 */
#include <QObject>
#include <string>
#include <utility>
#include <vector>

#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

using namespace korvalen;

namespace {

using Kinds = std::vector<SentKind>;

// Keeps one entry per string, in the order given, so that the result compares directly with
// port_->writes(). A repeated transmission is an entry of its own there.
std::vector<QByteArray> hexFrames(std::initializer_list<const char*> frames) {
    std::vector<QByteArray> result;
    for (const char* frame : frames) result.push_back(hex(frame));
    return result;
}

// One transaction of the line against a scripted printer.
class TransactionTest : public LineTest {
  protected:
    // The clock time is pinned to 10:30 so that lastAnsweredAt can be compared exactly. The body
    // runs after printer_ has been built, so the printer is already attached to the port when the
    // line opens.
    TransactionTest() {
        openLine();
        setNowSource([] { return at(2025, 3, 14, 10, 30); });
    }

    // Bound to *port_ while the members are built, so the port must already exist when the base
    // fixture's constructor ends. A test that replaces port_->onWrite takes the printer's answers
    // away unless it calls the old handler itself.
    ScriptedPrinter printer_{*port_};
};

// The text of the command's answer after its mirrored head, checksum included.
QByteArray answerText(const TransactionResult& result) {
    // Cuts only the head. Since the checksum stays at the end, callers either append
    // commandAnswer.right(1) to the text they expect or look at the first characters alone.
    return result.commandAnswer.mid(result.commandHeadLength);
}

TEST_F(TransactionTest, SingleFrameCommandSendsTheOpeningAndTheCommandFrame) {
    printer_.commandText = "0123456789";
    const TransactionResult result = run("S");
    EXPECT_TRUE(result.done);
    const auto writes = port_->writes();
    // The last byte of each frame is the XOR of the bytes before it: the opening frame's bytes up
    // to 01 give 74. The length 0B 00 is low byte first and counts the 11 bytes that follow it,
    // checksum included. Changing a byte of an expected frame therefore means working out its last
    // byte again, and its lengths too if bytes are added.
    EXPECT_EQ(writes, hexFrames({"AA FD 22 04 00 04 00 01 74",
                                 "AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"}));
    EXPECT_EQ(answerText(result), "0123456789" + result.commandAnswer.right(1));
    EXPECT_TRUE(result.statusAnswered);
    EXPECT_FALSE(result.readData);
    // One raise and one release make up the whole handshake, however many frames are sent in
    // between. The inner parentheses keep the comma of the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_EQ(result.lastAnsweredAt, at(2025, 3, 14, 10, 30));
}

TEST_F(TransactionTest, SingleFrameCommandDataStaysOutOfTheAnswersHead) {
    // Three is the size of the data "001" passed to run(). The same three bytes lengthen the
    // command frame below: its lengths grow from 0B to 0E and from 07 to 0A compared with the bare
    // "S" frame.
    printer_.commandDataLength = 3;
    printer_.commandText = "000ABC";
    const TransactionResult result = run("F", "001");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(port_->writes().at(1),
              hex("AA FD 22 0E 00 04 00 02 0A 00 01 00 01 77 46 30 30 31 77"));
    EXPECT_EQ(answerText(result), "000ABC" + result.commandAnswer.right(1));
}

// For a single-frame command `done` means that the printer answered, not that it accepted. The
// caller has to look for the "#" text itself. Block commands differ: a device error makes `done`
// false there, as BlockWriteStopsAtADeviceError checks.
TEST_F(TransactionTest, ADeviceErrorStillCountsAsAnswered) {
    printer_.commandDataLength = 3;
    printer_.commandText = "#021";
    const TransactionResult result = run("F", "001");
    EXPECT_TRUE(result.done);
    EXPECT_TRUE(result.statusAnswered);
    EXPECT_EQ(answerText(result).left(4), "#021");
}

// `name` becomes part of the test's name through the lambda of the instantiation, so it may hold
// only letters, digits and underscores and must differ from case to case.
struct RetryCase {
    std::string name;
    int quietTransmissions;
    bool result;
};

class RetryTest : public TransactionTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, AFrameIsSentAtMostEightTimes) {
    int quiet = GetParam().quietTransmissions;
    printer_.stayQuiet = [&](const QByteArray& frame) {
        // The order of the operands matters: the count goes down only for Single frames, so the
        // opening frame is answered and uses nothing up. Starting from 7, seven transmissions see
        // 7 down to 1 and stay unanswered, and the eighth sees 0 and gets its answer.
        return kindOf(frame) == SentKind::Single && quiet-- > 0;
    };
    const std::uint32_t start = ms();
    EXPECT_EQ(run("Y").done, GetParam().result);
    const auto writes = port_->writes();
    // One opening frame plus eight transmissions of the command frame, in both cases. This is an
    // ASSERT because the lines below index up to writes[8].
    ASSERT_EQ(writes.size(), 9u);
    // A repeat must be the same bytes, sequence number included; a new number would make it a
    // different frame to the printer.
    for (std::size_t i = 2; i < writes.size(); ++i) EXPECT_EQ(writes[i], writes[1]);
    EXPECT_EQ(sequenceOf(writes[8]), 2);
    // Every unanswered transmission waits its 18 ticks.
    EXPECT_GE(ticksSince(start), 7 * CasioLine::AnswerWaitTicks);
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

// The two values sit on either side of the limit: after 7 quiet transmissions the last permitted
// one still succeeds, after 8 none is left.
INSTANTIATE_TEST_SUITE_P(Transmissions, RetryTest,
                         ::testing::Values(RetryCase{"AnsweredOnTheEighth", 7, true},
                                           RetryCase{"NeverAnswered", 8, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TransactionTest, AnUnansweredOpeningFrameEndsTheTransaction) {
    printer_.stayQuiet = [](const QByteArray&) { return true; };
    const TransactionResult result = run("S");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(port_->writes().size(), 8u);
    // Round parentheses give eight copies of Opening. Only the opening frame was ever repeated, so
    // the command itself never reached the printer.
    EXPECT_EQ(printer_.kinds(), Kinds(8, SentKind::Opening));
    EXPECT_EQ(result.lastAnsweredAt, 0);
    EXPECT_FALSE(result.statusAnswered);
}

TEST_F(TransactionTest, BlockWriteWithoutDataSendsNoBlockFrame) {
    EXPECT_TRUE(run("H1").done);
    // Even without data the end-of-data frame and the closing frame are sent, with sequence
    // numbers 3 and 4. Only the block frames between the command and the end of data drop out.
    EXPECT_EQ(port_->writes(), hexFrames({"AA FD 22 04 00 04 00 01 74",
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
    // The letters repeat every 26 bytes, which does not divide 256, so neighbouring blocks differ:
    // the second one starts with letter 256 % 26 = 22, a "w". A block sent twice or out of order
    // would show in the comparison below.
    for (int i = 0; i < GetParam().dataSize; ++i) data.append(char('a' + i % 26));
    EXPECT_TRUE(run("H1", data).done);
    EXPECT_EQ(printer_.kinds(), GetParam().kinds);

    QByteArray sentData;
    for (const QByteArray& frame : port_->writes()) {
        const SentKind kind = kindOf(frame);
        if (kind != SentKind::FirstBlock && kind != SentKind::NextBlock) continue;
        // 14 bytes before the data, 256 of data and 1 checksum make 271. The length field 0A 01 is
        // 266, which is 271 less the five bytes up to and including the field itself.
        ASSERT_EQ(frame.size(), 271);
        EXPECT_EQ(frame.mid(3, 2), hex("0A 01"));
        EXPECT_EQ(frame.at(13), 'w');
        sentData += frame.mid(14, 256);
    }
    // Expected data rounded up to whole blocks: 257 bytes become 512 and 600 become 768, while 256
    // stay as they are, so an exact multiple gets no additional block of zeros.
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

// The refusal comes with the answer to the command frame, so none of the 300 bytes go out and no
// closing frame follows. The line is released all the same.
TEST_F(TransactionTest, BlockWriteStopsAtADeviceError) {
    printer_.commandText = "#093";
    const TransactionResult result = run("H1", QByteArray(300, 'x'));
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.statusAnswered);
    EXPECT_EQ(printer_.kinds(), (Kinds{SentKind::Opening, SentKind::BlockCommand}));
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

TEST_F(TransactionTest, BlockWriteStopsAtAnUnansweredBlock) {
    printer_.stayQuiet = [](const QByteArray& frame) {
        return kindOf(frame) == SentKind::NextBlock;
    };
    EXPECT_FALSE(run("H1", QByteArray(600, 'x')).done);
    const Kinds kinds = printer_.kinds();
    // Opening, command and first block are answered, which makes three writes. The second block is
    // then sent eight times without an answer, and the transaction gives up before the third block
    // and the closing frame.
    ASSERT_EQ(kinds.size(), 11u);
    EXPECT_EQ(kinds.back(), SentKind::NextBlock);
}

TEST_F(TransactionTest, BlockReadGathersThePolledBlocks) {
    printer_.commandDataLength = 8;
    // Five scripted answers, then the end mark, which the printer gives once its script has run
    // out; that is why six polls are expected. The two hand-made frames hold 13 and 14 bytes and
    // count as answers without data, so they must not end the read.
    printer_.polls = {pollAnswer("ABC"), pollAnswer({}),
                      printerFrame(hex("04 00 01 03 00 03 00")),     // 13 bytes, no end mark
                      printerFrame(hex("04 00 01 03 00 03 00 00")),  // 14 bytes
                      pollAnswer("DE")};
    std::vector<std::pair<qint64, qint64>> progress;
    QObject::connect(
        &line_, &CasioLine::readProgress, &line_,
        [&](qint64 received, qint64 expected) { progress.emplace_back(received, expected); });
    const TransactionResult result = run("I", "00010002", {40, 0});
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.readData, "ABCDE");
    EXPECT_EQ(printer_.kinds(), (Kinds{SentKind::Opening, SentKind::BlockCommand, SentKind::Poll,
                                       SentKind::Poll, SentKind::Poll, SentKind::Poll,
                                       SentKind::Poll, SentKind::Poll, SentKind::Closing}));
    EXPECT_EQ(port_->writes().at(1), hex("AA FD 22 13 00 04 00 02 0F 00 02 00 81 72 49 30 30 30 "
                                         "31 30 30 30 32 D4"));
    // An accepted block read leaves the last status evaluation alone.
    EXPECT_FALSE(result.statusAnswered);
    // One report per accepted block, with the running total: the empty blocks repeat 3, and the
    // last one adds the two bytes of "DE". The end mark brings no report. The 40 is the expected
    // size passed to run(), not the size reached.
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{
                            {3, 40}, {3, 40}, {3, 40}, {3, 40}, {5, 40}}));
}

// A damaged frame cut right after the answer, in the same burst, must not stand in for it:
// its bytes would go into the fiscal memory read.
TEST_F(TransactionTest, BlockReadTakesTheGoodAnswerNotADamagedFrameBehindIt) {
    printer_.commandDataLength = 8;
    // Both frames belong to one scripted answer, so they reach the host together in reply to the
    // first poll. Had the second been used, "XYZ" would appear in the data.
    printer_.polls = {pollAnswer("ABC") + spoilChecksum(pollAnswer("XYZ")), pollAnswer("DE")};
    EXPECT_EQ(run("I", "00010002").readData, "ABCDE");
}

// The printer answers every transmission of a frame that was held up on its way; the copies
// that come after the host has moved on answer an earlier frame and must not be taken for the
// answer to the next one, or their data would go into the fiscal memory read twice.
TEST_F(TransactionTest, ALateCopyOfAnEarlierAnswerIsDroppedAndCounted) {
    printer_.commandDataLength = 8;
    printer_.polls = {pollAnswer("AB"), pollAnswer("CD")};
    // The copy has to be taken before onWrite is replaced, since it is the only way left to reach
    // the scripted printer.
    const auto answerAsScripted = port_->onWrite;
    bool copySent = false;
    port_->onWrite = [&](const QByteArray& frame) {
        // The first transmission of the second poll (sequence 4) meets the late copy of the
        // first poll's answer (sequence 3) instead of its own.
        if (kindOf(frame) == SentKind::Poll && sequenceOf(frame) == 4 && !copySent) {
            // Set so that only the first transmission is diverted. The printer does not see that
            // one, so its script still holds "CD", and the repeat of the same frame, again with
            // sequence 4, collects it.
            copySent = true;
            port_->feed(withSequence(pollAnswer("AB"), 3));
            return;
        }
        answerAsScripted(frame);
    };
    const TransactionResult result = run("I", "00010002");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.readData, "ABCD");
    EXPECT_EQ(line_.received().staleAnswers(), 1);
}

TEST_F(TransactionTest, AnAnswerWithAnotherSequenceNumberLeavesTheFrameUnanswered) {
    printer_.mirrorSequence = false;
    // With mirroring off, the answers keep the number 9 given here, while the poll carries 3.
    // Eight copies are needed, one for each transmission, and each of them is counted as stale.
    printer_.polls.assign(8, withSequence(pollAnswer("AB"), 9));
    const TransactionResult result = run("L");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.readData, QByteArray());
    EXPECT_EQ(printer_.kinds().back(), SentKind::Poll);
    EXPECT_EQ(line_.received().staleAnswers(), 8);
}

class RefusedBlockReadTest : public TransactionTest,
                             public ::testing::WithParamInterface<const char*> {};

// A refused read has no data: polling it would find the end mark, the mark of an empty list.
TEST_P(RefusedBlockReadTest, EndsAtTheCommandFrameWithThePrintersError) {
    printer_.commandText = "#103";
    // Scripted although it must not be used: a host that polled after the refusal would receive
    // "AB", and both the kinds and the missing readData would give it away.
    printer_.polls = {pollAnswer("AB")};
    const TransactionResult result = run(GetParam());
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.statusAnswered);
    // No value at all, which is different from the empty QByteArray that a successful read of an
    // empty list gives in BlockReadEndMarkOnTheFirstPoll.
    EXPECT_FALSE(result.readData);
    EXPECT_EQ(answerText(result).left(4), "#103");
    EXPECT_EQ(printer_.kinds(), (Kinds{SentKind::Opening, SentKind::BlockCommand}));
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Commands, RefusedBlockReadTest, ::testing::Values("I", "L", "N"));

struct ErrorCodeCase {
    const char* name;
    QByteArray answer;
    bool polled;
};

class BlockReadErrorCodeTest : public TransactionTest,
                               public ::testing::WithParamInterface<ErrorCodeCase> {};

// Only an empty period lets the read go on; a code that does not fit a byte is still a refusal.
TEST_P(BlockReadErrorCodeTest, OnlyAnEmptyPeriodIsPolled) {
    printer_.commandText = GetParam().answer;
    EXPECT_EQ(run("L").done, GetParam().polled);
    // Four frames are the opening, the command, one poll that meets the end mark at once, and the
    // closing frame. Two mean that the transaction ended at the command's answer.
    EXPECT_EQ(printer_.kinds().size(), GetParam().polled ? 4u : 2u);
}

// 256 and 768 (3 * 256) both become 0 when cut to a byte, the same number as the accepted "000".
// These cases make sure that the code is judged at its full width.
INSTANTIATE_TEST_SUITE_P(Codes, BlockReadErrorCodeTest,
                         ::testing::Values(ErrorCodeCase{"Accepted", "000", true},
                                           ErrorCodeCase{"EmptyPeriod", "#014", true},
                                           ErrorCodeCase{"CodePastAByte", "#768", false},
                                           ErrorCodeCase{"Code256", "#256", false},
                                           ErrorCodeCase{"NoNumber", "#A1B", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, BlockReadThatOutgrowsItsLimitFails) {
    // Fifty blocks are far more than the limit lets through, so the end mark cannot be what stops
    // the read. Five blocks make exactly 500 bytes and are still accepted.
    printer_.polls.assign(50, pollAnswer(QByteArray(100, 'z')));
    EXPECT_FALSE(run("I", "00010002", {0, 500}).done);
    // The sixth block takes the data past 500 bytes; no closing frame follows.
    EXPECT_EQ(printer_.kinds().size(), 2u + 6u);
    EXPECT_EQ(printer_.kinds().back(), SentKind::Poll);
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

TEST_F(TransactionTest, BlockReadWithoutALimitStopsAtTheDefaultOne) {
    // The script offers 1,250,000 bytes and must stay above DefaultReadLimit, or the read would
    // reach the end mark and succeed. The expected count is the opening, the command, the blocks
    // that fit and the one that goes past the limit.
    printer_.polls.assign(5000, pollAnswer(QByteArray(250, 'z')));
    EXPECT_FALSE(run("N").done);
    EXPECT_EQ(qint64(printer_.kinds().size()), 2 + DefaultReadLimit / 250 + 1);
}

// Blocks without data keep no memory, but they must not keep the read going for ever either.
TEST_F(TransactionTest, BlockReadOfEmptyBlocksEndsWhenItsTimeIsUp) {
    printer_.polls.assign(1000, pollAnswer({}));
    const auto answerAsScripted = port_->onWrite;
    port_->onWrite = [&](const QByteArray& frame) {
        if (kindOf(frame) == SentKind::Poll) clock_.advance(1000);  // a slow printer
        answerAsScripted(frame);
    };
    const std::uint32_t start = ms();
    EXPECT_FALSE(run("L", {}, {0, 512}).done);  // two blocks, four with the margin
    // With eight transmissions of 18 ticks for each of the four blocks this comes to 576 ticks.
    // The allowance follows from the read's limit, so a larger limit also lets a slow read last
    // longer.
    const std::int64_t allowed = 4 * (CasioLine::MaxRetries + 1) * CasioLine::AnswerWaitTicks;
    EXPECT_GE(ticksSince(start), allowed);
    EXPECT_LE(ticksSince(start), allowed + CasioLine::ReleaseWaitTicks + 40);
    EXPECT_EQ(printer_.kinds().back(), SentKind::Poll);
}

TEST_F(TransactionTest, BlockReadEndMarkOnTheFirstPoll) {
    // Nothing is scripted in printer_.polls, so the first poll meets the end mark. An empty list
    // is a success with empty data, and the closing frame is still sent.
    const TransactionResult result = run("L");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.readData, QByteArray());
    EXPECT_EQ(port_->writes(), hexFrames({"AA FD 22 04 00 04 00 01 74",
                                          "AA FD 22 0B 00 04 00 02 07 00 02 00 81 72 4C C2",
                                          "AA FD 22 09 00 04 00 03 03 00 03 00 81 FA",
                                          "AA FD 22 0B 00 04 00 04 05 00 04 00 81 72 00 8C"}));
}

TEST_F(TransactionTest, BlockReadFailsOnAPollAnswerShorterThan13Bytes) {
    // The second answer is 12 bytes long, one less than the shortest accepted above. The read
    // fails without repeating the poll's success path or closing, yet the "AB" gathered earlier
    // stays in the result, so callers must check `done` before using the data.
    printer_.polls = {pollAnswer("AB"), printerFrame(hex("04 00 01 03 00 03"))};
    const TransactionResult result = run("N");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(printer_.kinds().back(), SentKind::Poll);
    EXPECT_EQ(result.readData, "AB");
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

TEST_F(TransactionTest, TheFrameAfterSequence255CarriesTwo) {
    // Opening and command take the numbers 1 and 2, so 253 polls use up 3 to 255 exactly. The next
    // number is 2, which means that 0 and 1 are skipped when the count starts over.
    for (int i = 0; i < 253; ++i) printer_.polls.push_back(pollAnswer("x"));
    EXPECT_EQ(run("I").readData, QByteArray(253, 'x'));
    std::vector<int> sequences;
    for (const QByteArray& frame : port_->writes()) sequences.push_back(sequenceOf(frame));
    std::vector<int> expected;
    for (int s = 1; s <= 255; ++s) expected.push_back(s);
    expected.push_back(2);  // the end-mark poll
    expected.push_back(3);  // closing
    EXPECT_EQ(sequences, expected);
}

TEST_F(TransactionTest, CtsThatNeverRisesFailsAfterTheLineWait) {
    // CTS has to be detached from RTS first; otherwise raising RTS would bring CTS up and the wait
    // under test would not happen.
    port_->setCtsFollowsRts(false);
    port_->setCts(false);
    const std::uint32_t start = ms();
    EXPECT_FALSE(run("S").done);
    EXPECT_TRUE(port_->writes().empty());
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_GE(ticksSince(start), 1 + CasioLine::LineWaitTicks);
    EXPECT_LE(ticksSince(start), 1 + CasioLine::LineWaitTicks + 3);
}

TEST_F(TransactionTest, CtsThatStaysOnKeepsTheResultAfterTheReleaseWait) {
    port_->setCtsFollowsRts(false);
    port_->setCts(true);
    std::uint32_t released = 0;
    // Notes the moment RTS is lowered, so that only the wait after the release is measured. CTS
    // stuck on costs that time but does not turn an answered command into a failure.
    port_->onRts = [&](bool on) {
        if (!on) released = ms();
    };
    EXPECT_TRUE(run("S").done);
    EXPECT_GE(ticksSince(released), CasioLine::ReleaseWaitTicks);
}

TEST_F(TransactionTest, APortFailureDuringAWriteStillReleasesTheLine) {
    port_->setCtsFollowsRts(false);
    port_->setCts(true);
    std::uint32_t released = 0;
    port_->onRts = [&](bool on) {
        if (!on) released = ms();
    };
    port_->failNextWrite("device unplugged");
    // The exception leaves run() only after RTS has been lowered and the release wait has passed,
    // as the two checks below show. The line is thus left in the same state as after a normal end.
    EXPECT_THROW(run("S"), SerialPortError);
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
    EXPECT_GE(ticksSince(released), CasioLine::ReleaseWaitTicks);
}

TEST_F(TransactionTest, AnEmptyCommandLeavesTheLineAlone) {
    EXPECT_FALSE(run({}, "data").done);
    // Not even RTS is touched, which makes this stricter than an empty list of writes. The data
    // passed along is ignored.
    EXPECT_TRUE(port_->events().empty());
}

class UnclassifiedCommandTest : public TransactionTest,
                                public ::testing::WithParamInterface<const char*> {};

// The opening frame goes out even for a command without a class; the transaction ends after it.
// The lower-case "s" among the values shows that the class depends on the letter's case.
TEST_P(UnclassifiedCommandTest, SendsOnlyTheOpeningFrame) {
    EXPECT_EQ(commandClassOf(GetParam()), CommandClass::None);
    EXPECT_FALSE(run(GetParam(), "1").done);
    EXPECT_EQ(port_->writes(), hexFrames({"AA FD 22 04 00 04 00 01 74"}));
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Commands, UnclassifiedCommandTest, ::testing::Values("A", "7", "s"));

TEST(CommandClassOf, ByTheFirstLetter) {
    // Only the first letter counts, so "F001" and "F" fall into the same class. The streamed
    // command tells which entry of the loop failed.
    for (const char* command : {"B", "F001", "K", "M1", "S", "T", "U", "X", "Y", "Z1"})
        EXPECT_EQ(commandClassOf(command), CommandClass::SingleFrame) << command;
    EXPECT_EQ(commandClassOf("H1"), CommandClass::BlockWrite);
    for (const char* command : {"I", "L", "N"})
        EXPECT_EQ(commandClassOf(command), CommandClass::BlockRead) << command;
    EXPECT_EQ(commandClassOf({}), CommandClass::None);
}

}  // namespace
