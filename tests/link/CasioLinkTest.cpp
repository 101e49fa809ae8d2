/*
 * Checks the link layer from both ends: frames built for the host and the printer are compared
 * with a stored text file and with their own fields, and byte streams are searched for frames.
 * goldenFrames feeds both goldenText, which makes the file's contents, and the table test, which
 * reads checksum, length and sequence back. The other tests give literal commands, answers and
 * bytes to the functions that parse them. A change in the link's table or framing shows as a
 * difference from the stored file, which is rewritten only when an environment variable asks for
 * it.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "link/CasioLink.h"

using namespace korvalen;

namespace {

QByteArray hex(const char* pairs) {
    return QByteArray::fromHex(QByteArray(pairs));
}

// Built from the inside out: the control's bytes and the rest make the payload, frameBody adds the
// sequence number, and wrapFrame adds header, length and checksum.
QByteArray hostFrame(int sequence, LinkControl control, const QByteArray& rest) {
    return wrapFrame(FrameHeaderOrder::AAFD22,
                     frameBody(sequence, framePayload(controlField(control), rest)));
}

// The same nesting with the header the printer normally sends. The order is a parameter because
// the golden frames also hold an answer in the host's order.
QByteArray printerFrame(int sequence, LinkControl control, const QByteArray& rest,
                        FrameHeaderOrder order = FrameHeaderOrder::AA22FD) {
    return wrapFrame(order, frameBody(sequence, framePayload(controlField(control), rest)));
}

struct GoldenFrame {
    const char* name;
    const char* side;  // "host" or "printer": who sends it
    int sequence;
    QByteArray bytes;
};

// One frame of every kind a transaction has, on each side, built from the link's table.
std::vector<GoldenFrame> goldenFrames() {
    const QByteArray block = QByteArray("DOCUMENT").leftJustified(16, '\0');
    // The host's numbers follow one block write: 1 opens, 2 commands, 3 and 4 carry blocks, 5 ends
    // the data and 6 closes. The poll takes 255, the highest number a byte holds. The closings
    // pass a length of 2 because a QByteArray made from a bare literal stops at the first NUL and
    // would lose the second byte.
    return {
        {"opening", "host", 1, hostFrame(1, LinkControl::Opening, {})},
        {"status-command", "host", 2, hostFrame(2, LinkControl::SingleCommand, "wS")},
        {"function-command", "host", 2, hostFrame(2, LinkControl::SingleCommand, "wF001")},
        {"z-range-read", "host", 2, hostFrame(2, LinkControl::BlockCommand, "rI00010003")},
        {"block-write", "host", 2, hostFrame(2, LinkControl::BlockCommand, "wH1")},
        {"first-block", "host", 3, hostFrame(3, LinkControl::FirstBlock, "w" + block)},
        {"next-block", "host", 4, hostFrame(4, LinkControl::NextBlock, "w" + block)},
        {"end-of-data", "host", 5, hostFrame(5, LinkControl::EndOfData, "w")},
        {"write-closing", "host", 6, hostFrame(6, LinkControl::Closing, QByteArray("w\0", 2))},
        {"poll", "host", 255, hostFrame(255, LinkControl::Poll, {})},
        {"read-closing", "host", 2, hostFrame(2, LinkControl::Closing, QByteArray("r\0", 2))},
        {"opening-answer", "printer", 1, printerFrame(1, LinkControl::Opening, {})},
        {"done-answer", "printer", 2,
         printerFrame(2, LinkControl::SingleCommand, "wF" + doneAnswer())},
        {"error-answer", "printer", 2,
         printerFrame(2, LinkControl::SingleCommand, "wF" + errorAnswer(103))},
        {"answer-in-host-order", "printer", 2,
         printerFrame(2, LinkControl::SingleCommand, "wF" + doneAnswer(),
                      FrameHeaderOrder::AAFD22)},
        {"first-poll-answer", "printer", 3,
         pollAnswerFrame(FrameHeaderOrder::AA22FD, 3, PollBlock::First, "0001240305")},
        {"next-poll-answer", "printer", 4,
         pollAnswerFrame(FrameHeaderOrder::AA22FD, 4, PollBlock::Next, "0002240306")},
        {"end-mark", "printer", 5, pollAnswerFrame(FrameHeaderOrder::AA22FD, 5, PollBlock::End)},
    };
}

QByteArray goldenText() {
    QByteArray text =
        "# Link frames built from link/CasioLink's table by link_test "
        "(CasioLink.GoldenFrames);\n"
        "# the chaos harness checks its frame cutting against them. To write this file again:\n"
        "# KORVALEN_WRITE_GOLDEN_FRAMES=1 link_test --gtest_filter=CasioLink.GoldenFrames\n"
        "# name side sequence bytes\n";
    // One line a frame, its fields split by single spaces, so a name must hold none: the opening's
    // line begins "opening host 1 aafd22". Moving a row of the table changes the text too.
    for (const GoldenFrame& frame : goldenFrames())
        text += QByteArray(frame.name) + ' ' + frame.side + ' ' +
                QByteArray::number(frame.sequence) + ' ' + frame.bytes.toHex() + '\n';
    return text;
}

TEST(CasioLink, GoldenFrames) {
    const QString path = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/chaos/golden_frames.txt");
    const QByteArray expected = goldenText();
    // Being set is enough, whatever the value. The file is written before the comparison, and out
    // closes at the end of this block, which flushes it before the same path is read below.
    if (qEnvironmentVariableIsSet("KORVALEN_WRITE_GOLDEN_FRAMES")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(expected), expected.size());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(file.readAll().toStdString(), expected.toStdString())
        << "the golden frames differ from the link's table";
}

TEST(CasioLink, EveryFrameOfTheTableIsWholeAndKnowsItsControl) {
    for (const GoldenFrame& frame : goldenFrames()) {
        SCOPED_TRACE(frame.name);
        EXPECT_TRUE(checkFrameChecksum(frame.bytes));
        EXPECT_EQ(frameCountedBytes(frame.bytes) + FrameOverhead, frame.bytes.size());
        // The cast keeps 255 from reading as -1 where char is signed.
        EXPECT_EQ(std::uint8_t(frame.bytes[FrameSequenceIndex]), frame.sequence);
    }
    EXPECT_EQ(frameControl(hostFrame(1, LinkControl::Opening, {})), LinkControl::Opening);
    for (const LinkControlEntry& entry : linkControls()) {
        SCOPED_TRACE(entry.name);
        // The opening is checked above with nothing after its control, as the golden frames build
        // it.
        if (entry.control == LinkControl::Opening) continue;
        EXPECT_EQ(frameControl(hostFrame(7, entry.control, "wX")), entry.control);
        EXPECT_EQ(controlOf(entry.field), entry.control);
    }
    EXPECT_EQ(controlOf(hex("00 01 00 02")), std::nullopt);
}

struct LengthCase {
    const char* text;
    // How many leading characters are the command itself. M3ABC gives 2 and MA gives 1: the digit
    // after M counts, the letter does not.
    qsizetype length;
};

class CommandLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CommandLengthTest, TheCommandsOwnLetters) {
    EXPECT_EQ(commandLength(GetParam().text), GetParam().length) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLengthTest,
                         ::testing::Values(LengthCase{"", 0}, LengthCase{"S", 1},
                                           LengthCase{"F001", 1}, LengthCase{"I00010003", 1},
                                           LengthCase{"M3ABC", 2}, LengthCase{"MA", 1},
                                           LengthCase{"H1", 2}, LengthCase{"Z7", 2},
                                           LengthCase{"X0001", 5}, LengthCase{"T311", 4},
                                           LengthCase{"U511", 4}, LengthCase{"B00010001", 1}));

TEST(CasioLink, ErrorAnswers) {
    EXPECT_EQ(errorAnswer(7), "#007");
    // The code is kept to three digits by dropping the thousands.
    EXPECT_EQ(errorAnswer(1256), "#256");
    const QByteArray answer = "wF#103";
    // The second argument is where the # must stand: 2 in wF#103, after the w and the command's
    // one letter. Position 1 holds the F and -1 is no position, so neither makes an error answer.
    EXPECT_TRUE(isErrorAnswer(answer, 2));
    EXPECT_FALSE(isErrorAnswer(answer, 1));
    EXPECT_FALSE(isErrorAnswer(answer, -1));
    EXPECT_EQ(errorAnswerCode(answer, 2), 103);
    // A code needs three digits: a letter among them or a missing one gives -1.
    EXPECT_EQ(errorAnswerCode("wF#1x3", 2), -1);
    EXPECT_EQ(errorAnswerCode("wF#10", 2), -1);
}

TEST(CasioLink, PollAnswers) {
    const QByteArray data = "0001240305";
    const QByteArray first = pollAnswerFrame(FrameHeaderOrder::AA22FD, 3, PollBlock::First, data);
    EXPECT_FALSE(pollAnswerEnds(first));
    EXPECT_EQ(pollAnswerData(first), data);
    // An end block reads back as empty even when it was given data.
    const QByteArray end = pollAnswerFrame(FrameHeaderOrder::AA22FD, 3, PollBlock::End, data);
    EXPECT_TRUE(pollAnswerEnds(end));
    EXPECT_EQ(pollAnswerData(end), QByteArray());
    // An acknowledgement is too short for either.
    const QByteArray ack = wrapFrame(FrameHeaderOrder::AA22FD, frameBody(3, {}));
    EXPECT_FALSE(pollAnswerEnds(ack));
    EXPECT_EQ(pollAnswerData(ack), QByteArray());
    EXPECT_EQ(zRangeReadLimit(3), 3 * LongestZRecord + LinkBlockSize);
}

struct FindCase {
    std::string name;
    QByteArray bytes;
    FrameSearch search;
    FrameSpan::State state;
    qsizetype start;
    // The whole frame's size, known once both length bytes are here: a length of 4 plus the 5
    // bytes of FrameOverhead makes 9. Until then it is 0.
    qsizetype size;
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.name;
}

class FindFrameTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindFrameTest, FindsTheFrameTheSearchAsksFor) {
    const FindCase& c = GetParam();
    const FrameSpan span = findFrame(c.bytes, c.search);
    EXPECT_EQ(span.state, c.state);
    if (c.state == FrameSpan::State::NoHeader) return;
    EXPECT_EQ(span.start, c.start);
    EXPECT_EQ(span.size, c.size);
}

// The same frame in both orders, alike but for the header, so that only the search setting can
// decide between them.
const QByteArray Answer = hex("AA 22 FD 04 00 04 00 01 74");
const QByteArray Sent = hex("AA FD 22 04 00 04 00 01 74");

// The byte 55 before a frame puts its start at 1. PartOfTheBody keeps 7 of the 9 bytes: the length
// is there, so the size is 9 although the state is Incomplete. In Sent + Answer the second frame
// starts at 9, which AnswerOrderFirst picks, while Earliest takes the one at 0. The names become
// test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FindFrameTest,
    ::testing::Values(FindCase{"Noise", hex("55 AA 22 00"), FrameSearch::Earliest,
                               FrameSpan::State::NoHeader, 0, 0},
                      FindCase{"LengthNotYetHere", hex("55 AA 22 FD 04"), FrameSearch::Earliest,
                               FrameSpan::State::Incomplete, 1, 0},
                      FindCase{"PartOfTheBody", hex("55") + Answer.left(7), FrameSearch::Earliest,
                               FrameSpan::State::Incomplete, 1, 9},
                      FindCase{"Whole", hex("55") + Answer, FrameSearch::AnswerOrderFirst,
                               FrameSpan::State::Whole, 1, 9},
                      FindCase{"TheAnswerOrderWinsForTheHost", Sent + Answer,
                               FrameSearch::AnswerOrderFirst, FrameSpan::State::Whole, 9, 9},
                      FindCase{"TheEarliestWinsForThePrinter", Sent + Answer, FrameSearch::Earliest,
                               FrameSpan::State::Whole, 0, 9}),
    [](const auto& info) { return info.param.name; });

}  // namespace
