/*
 * Feeds raw host frames to an emulated fiscal printer and checks the exact bytes it answers, the
 * records it leaves in its memory and its counters. The tests of the line protocol build frames
 * themselves: an opening frame with sequence number 1, then commands and polls numbered from 2.
 * The tests of commands, reports and signatures mostly go through helpers that return only the
 * answer text or the gathered data. State builds up inside one engine, so the order of commands
 * within a test matters, but engines are made afresh from built-in fixtures and nothing carries
 * over between tests.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "emulator/CasioEmulator.h"
#include "tests/emulator/HostFrames.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

using host::build;
using host::exchange;

// A fixture that does not load fails the test with the loader's message, yet an empty memory is
// still returned: the ASSERT macros return without a value, so they cannot be used in a function
// that returns one.
FiscalMemory fixture(const QString& name) {
    QString error;
    const auto memory = keepingError(FiscalMemory::loadBuiltIn(name), error);
    EXPECT_TRUE(memory) << error.toStdString();
    return memory.value_or(FiscalMemory{});
}

// Frames are written as hex digits because they contain zero bytes, at which a QByteArray made
// from a plain C string would end.
QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The other tests rely on build, so its output is pinned to literal bytes here. The length behind
// the three header bytes is little-endian and counts all that follows it, checksum included: 0B 00
// is 11 of the 16 bytes of "wS". The last byte is the XOR of those before it, and headLength
// leaves out both checksum and command data.
TEST(HostFrames, AreTheFramesTheDriverSends) {
    EXPECT_EQ(build({}, {}, {}, 1).bytes, hex("AA FD 22 04 00 04 00 01 74"));
    EXPECT_EQ(build({}, {}, {}, 1).headLength, 8);
    const host::Frame s = build(host::Single, "wS", {}, 2);
    EXPECT_EQ(s.bytes, hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"));
    EXPECT_EQ(s.headLength, 15);
    EXPECT_EQ(build(host::Poll, {}, {}, 3).bytes, hex("AA FD 22 09 00 04 00 03 03 00 03 00 81 FA"));
}

// Runs each test with both orders of the answer's header bytes. Only the answers change: the host
// frames sent here keep AA FD 22. The checksums expected are the same for both, since XOR does not
// depend on order.
class AnswerHeader : public ::testing::TestWithParam<HeaderOrder> {
  protected:
    void SetUp() override { engine_.setHeaderOrder(GetParam()); }
    QByteArray header() const {
        return GetParam() == HeaderOrder::AA22FD ? hex("AA 22 FD") : hex("AA FD 22");
    }
    CasioEmulator engine_{fixture("fp500-small")};
};

TEST_P(AnswerHeader, OpeningFrameIsAnsweredWithItsOwnBody) {
    EXPECT_EQ(exchange(engine_, build({}, {}, {}, 1).bytes), header() + hex("04 00 04 00 01 74"));
}

// The answer repeats the 15 head bytes with its own lengths, then the status text. 0x28 is 40:
// three bytes up to the sequence number, 36 counted by the inner length 0x24, and the checksum.
// Those 36 are the length byte, four control bytes, "wS" and 29 bytes of status.
TEST_P(AnswerHeader, StatusAnswerStandsBehindTheHeadLength) {
    exchange(engine_, build({}, {}, {}, 1).bytes);
    const QByteArray answer = exchange(engine_, build(host::Single, "wS", {}, 2).bytes);
    EXPECT_EQ(answer,
              header() + hex("28 00 04 00 02 24 00 01 00 01 77 53") + SmallStatus + hex("6B"));
}

// The request's data "001" must not come back: the answer keeps the head up to "wF" and puts its
// own text "000" right behind it. headLength is therefore 15 here too, the same as for a command
// without data.
TEST_P(AnswerHeader, CommandWithDataIsMirroredOnlyUpToItsData) {
    exchange(engine_, build({}, {}, {}, 1).bytes);
    const host::Frame f = build(host::Single, "wF", "001", 2);
    ASSERT_EQ(f.headLength, 15);
    // Length byte 0A: itself, the control field, "wF" and "000".
    const QByteArray expected = header() + hex("0E 00 04 00 02 0A 00 01 00 01") + "wF000";
    EXPECT_EQ(exchange(engine_, f.bytes), expected + xorChecksum(expected, expected.size()));
}

// Byte 13, counted from one, is 01 while data follows and 80 in the answer that ends the read. The
// ending answer carries no data, so a read takes one poll more than it has chunks. Data starts at
// index 14, behind the "r".
TEST_P(AnswerHeader, PollAnswersCarryTheEndMarkAtByte13) {
    exchange(engine_, build({}, {}, {}, 1).bytes);
    exchange(engine_, build(host::Command, "rN", {}, 2).bytes);
    const QByteArray first = exchange(engine_, build(host::Poll, {}, {}, 3).bytes);
    const QByteArray faults = engine_.memory().faultBlocks();
    // Two fault records of 34 bytes fit into one answer: 0x4E is 78, made of 9 bytes up to the
    // "r", 68 of data and the checksum.
    ASSERT_EQ(faults.size(), 2 * 34);
    EXPECT_EQ(first.left(14), header() + hex("4E 00 04 00 03 04 01 03 00 01") + "r");
    EXPECT_EQ(first.mid(14, 68), faults);
    EXPECT_TRUE(checkFrameChecksum(first));
    const QByteArray last = exchange(engine_, build(host::Poll, {}, {}, 4).bytes);
    EXPECT_EQ(last.chopped(1), header() + hex("0A 00 04 00 04 04 00 03 00 80") + "r");
    EXPECT_TRUE(checkFrameChecksum(last));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, AnswerHeader,
                         ::testing::Values(HeaderOrder::AA22FD, HeaderOrder::AAFD22));

// One command sent in a single frame, and the exact text expected back.
struct CommandCase {
    const char* legend;
    QByteArray command;
    QByteArray data;
    QByteArray text;  // the answer text behind the head length, checksum left out
};

class CommandAnswers : public ::testing::TestWithParam<CommandCase> {};

// The fixture is loaded anew for each case, so a command that changes the memory cannot affect the
// next one.
TEST_P(CommandAnswers, AnswerTextIsWhereTheDriverLooks) {
    CasioEmulator engine(fixture("fp500-small"));
    EXPECT_EQ(host::singleCommand(engine, GetParam().command, GetParam().data), GetParam().text);
}

// "S" and "K" answer with bare text, while the other accepted commands start with "000" and the
// refused ones give "#103". A signature record that does not exist is no refusal: it has the usual
// layout of 67 characters behind "000", with 40 zero bytes where the signature would be and zero
// digits in the rest.
INSTANTIATE_TEST_SUITE_P(
    SmallFP500, CommandAnswers,
    ::testing::Values(CommandCase{"StatusWithoutStatusField", "S", {}, SmallStatus},
                      CommandCase{"SerialNumberWithoutStatusField", "K", {}, "CAS50012345"},
                      CommandCase{"FunctionSelect", "F", "001", "000"},
                      CommandCase{"CommandY", "Y", {}, "000"},
                      CommandCase{"ReportByZ", "B", "000100010007", "000"},
                      CommandCase{"ReportByDate", "B", "0002240301240305", "000"},
                      CommandCase{"ReportOfUnknownKind", "B", "0003240301240305", "#103"},
                      CommandCase{"SignatureRecordThatDoesNotExist",
                                  "X0001",
                                  {},
                                  "000" + QByteArray(40, '\0') +
                                      "0000000000"
                                      "0000"
                                      "00000000"
                                      "0"
                                      "0000"},
                      CommandCase{"UnknownLetter", "Q", {}, "#103"},
                      CommandCase{"BlockReadLetterInASingleFrame", "I", "00010001", "#103"},
                      CommandCase{"ZWithData", "Z8", "1", "#103"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST(EngineReceive, CutsFramesFedInAnySplit) {
    // The noise holds an AA that starts no header and an FD 22 without its AA, so the engine has
    // to find the real start of a frame by itself.
    const QByteArray noise = hex("00 AA 13 FD 22");
    const QByteArray frames = build({}, {}, {}, 1).bytes + build(host::Single, "wK", {}, 2).bytes;
    for (int step : {1, 2, 3, 5, 7, 16}) {
        CasioEmulator engine(fixture("fp500-small"));
        const QByteArray stream = noise + frames;
        // Small steps cut through headers, lengths and checksums, so the engine must keep an
        // unfinished frame between calls. Nothing is taken out until the whole stream is in: 9
        // bytes answer the opening frame, then come 15 head bytes, 11 of serial number and a
        // checksum.
        for (qsizetype at = 0; at < stream.size(); at += step) engine.receive(stream.mid(at, step));
        const QByteArray out = engine.takeOutput();
        EXPECT_EQ(engine.stats().framesReceived, 2) << "step " << step;
        ASSERT_EQ(out.size(), 9 + 15 + 11 + 1) << "step " << step;
        EXPECT_EQ(out.mid(9 + 15, 11), "CAS50012345");
    }
}

// The last argument of build asks for the other header order. The answer's text is found behind
// headLength in either case.
TEST(EngineReceive, AcceptsHostFramesWithEitherHeaderOrder) {
    CasioEmulator engine(fixture("fp500-small"));
    EXPECT_EQ(exchange(engine, build({}, {}, {}, 1, true).bytes).size(), 9);
    const host::Frame k = build(host::Single, "wK", {}, 2, true);
    EXPECT_EQ(exchange(engine, k.bytes).mid(k.headLength).chopped(1), "CAS50012345");
}

TEST(EngineReceive, DropsAFrameWithAWrongChecksumAndAnswersTheNext) {
    CasioEmulator engine(fixture("fp500-small"));
    const QByteArray good = build({}, {}, {}, 1).bytes;
    QByteArray bad = good;
    // Flipping one bit of the checksum leaves the frame's length intact, so the engine can cut the
    // frame and must then reject it.
    bad[bad.size() - 1] = char(bad.back() ^ 0x01);
    EXPECT_TRUE(exchange(engine, bad).isEmpty());
    EXPECT_EQ(engine.stats().badFrames, 1);
    // A bad frame directly ahead of a good one must not take the good one with it. badFrames keeps
    // counting over both exchanges and reaches 2.
    EXPECT_EQ(exchange(engine, bad + good), hex("AA 22 FD 04 00 04 00 01 74"));
    EXPECT_EQ(engine.stats().badFrames, 2);
}

// All three frames arrive in one call and are answered in order with 9, 45 and 9 bytes. The third
// equals the first but not the frame just before it, and it gets its answer as well.
TEST(EngineReceive, AnswersEveryFrameOfABurst) {
    CasioEmulator engine(fixture("fp500-small"));
    const QByteArray out =
        exchange(engine, build({}, {}, {}, 1).bytes + build(host::Single, "wS", {}, 2).bytes +
                             build({}, {}, {}, 1).bytes);
    EXPECT_EQ(out.size(), 9 + 45 + 9);
}

// FF FF claims 65535 bytes. Waiting for them would swallow the valid frame behind, so the engine
// has to give up on this header and search on.
TEST(EngineReceive, SkipsAHeaderWithAnImpossibleLength) {
    CasioEmulator engine(fixture("fp500-small"));
    const QByteArray out = exchange(engine, hex("AA FD 22 FF FF") + build({}, {}, {}, 1).bytes);
    EXPECT_EQ(out, hex("AA 22 FD 04 00 04 00 01 74"));
}

TEST(Retransmission, GetsTheSameAnswerAndChangesNothing) {
    CasioEmulator engine(fixture("fp500-small"));
    exchange(engine, build({}, {}, {}, 1).bytes);
    const QByteArray z = build(host::Single, "wZ8", {}, 2).bytes;
    const QByteArray first = exchange(engine, z);
    EXPECT_EQ(exchange(engine, z), first);
    EXPECT_EQ(exchange(engine, z), first);
    EXPECT_EQ(engine.memory().lastZ(), 8);
    EXPECT_EQ(engine.stats().retransmissions, 2);
    // The last Z number alone would not prove that the command ran once, because a repeated "Z8"
    // makes no second record even as a new command. The command list shows it: one entry, without
    // the "w" of the frame.
    ASSERT_EQ(engine.commands().size(), 1u);
    EXPECT_EQ(engine.commands()[0].text, "Z8");
}

// The same poll again must return the same bytes and leave the read position alone. With chunks of
// 100, poll 3 gives bytes 0 to 99 both times and poll 4 gives 100 to 199; had the repeat moved on,
// poll 4 would start at 200.
TEST(Retransmission, OfAPollDoesNotSkipABlock) {
    CasioEmulator engine(fixture("fp500-small"));
    engine.setReadChunkSize(100);
    exchange(engine, build({}, {}, {}, 1).bytes);
    exchange(engine, build(host::Command, "rI", "00010007", 2).bytes);
    const QByteArray poll3 = build(host::Poll, {}, {}, 3).bytes;
    const QByteArray a = exchange(engine, poll3);
    EXPECT_EQ(exchange(engine, poll3), a);
    const QByteArray b = exchange(engine, build(host::Poll, {}, {}, 4).bytes);
    const QByteArray blocks = engine.memory().zBlocks(1, 7);
    EXPECT_EQ(a.mid(14, 100), blocks.left(100));
    EXPECT_EQ(b.mid(14, 100), blocks.mid(100, 100));
}

TEST(Retransmission, IsOnlyTheSameFrameAgain) {
    // The same command in a new transaction is a new command.
    CasioEmulator engine(fixture("fp500-small"));
    EXPECT_EQ(host::singleCommand(engine, "Y"), "000");
    EXPECT_EQ(host::singleCommand(engine, "Y"), "000");
    EXPECT_EQ(engine.commands().size(), 2u);
    EXPECT_EQ(engine.stats().retransmissions, 0);
}

// A block read in chunks of the given size, with the number and length of the records it should
// gather.
struct ChunkCase {
    int chunk;
    const char* fixture;
    QByteArray command;
    QByteArray data;
    int records;
    int recordLength;
};

class ChunkedRead : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkedRead, GathersExactlyTheRecordsAndEndsWithTheMark) {
    const ChunkCase& c = GetParam();
    CasioEmulator engine(fixture(c.fixture));
    engine.setReadChunkSize(c.chunk);
    const host::ReadResult read = host::blockRead(engine, c.command, c.data);
    EXPECT_EQ(read.commandAnswer, "000");
    EXPECT_EQ(read.data.size(), c.records * c.recordLength);
    // Rounded up: 602 bytes in chunks of 256 make (602 + 255) / 256 = 3 chunks and 4 polls. An
    // empty read makes 0 chunks and still takes one poll, which brings the end mark.
    const int chunks = int((read.data.size() + c.chunk - 1) / c.chunk);
    EXPECT_EQ(read.polls, chunks + 1);
    const FiscalMemory& m = engine.memory();
    // The data of "I" is two four-digit Z numbers, first and last, so "00050009" asks for 5 to 9.
    // The expected bytes come from the engine's own memory; the record count and length in the
    // case check the size independently.
    const QByteArray expected = c.command == "I"
                                    ? m.zBlocks(c.data.left(4).toInt(), c.data.mid(4).toInt())
                                : c.command == "L" ? m.headerBlocks()
                                                   : m.faultBlocks();
    EXPECT_EQ(read.data, expected);
}

// The ranges include one that runs past the last Z (5 to 9 gives 3 records, as the fixture ends at
// 7) and two that yield nothing, 0 to 0 and a reversed one. Chunk sizes run from a single byte,
// through exactly one record, to more than the whole read.
INSTANTIATE_TEST_SUITE_P(Reads, ChunkedRead,
                         ::testing::Values(ChunkCase{256, "fp500-small", "I", "00010007", 7, 86},
                                           ChunkCase{1, "fp500-small", "I", "00010007", 7, 86},
                                           ChunkCase{86, "fp500-small", "I", "00010007", 7, 86},
                                           ChunkCase{100, "fp500-small", "I", "00050009", 3, 86},
                                           ChunkCase{256, "fp500-small", "I", "00000000", 0, 86},
                                           ChunkCase{256, "fp500-small", "I", "00030001", 0, 86},
                                           ChunkCase{7, "fp700-small", "I", "00010005", 5, 126},
                                           ChunkCase{900, "fp700-small", "I", "00020002", 1, 126},
                                           ChunkCase{256, "fp500-small", "L", {}, 2, 152},
                                           ChunkCase{33, "fp700-small", "N", {}, 3, 34},
                                           ChunkCase{256, "fp600-fresh", "N", {}, 0, 34}));

// Chunks of 2 bytes make the read long enough to wrap: 602 bytes take 301 polls and one more for
// the end mark. The first 253 polls use 3 to 255, then counting resumes at 2, leaving out 0 and 1,
// which the opening frame uses.
TEST(ChunkedRead, MirrorsSequenceNumbersPastTheirWrap) {
    CasioEmulator engine(fixture("fp500-small"));
    engine.setReadChunkSize(2);
    exchange(engine, build({}, {}, {}, 1).bytes);
    exchange(engine, build(host::Command, "rI", "00010007", 2).bytes);
    int sequence = 2;
    int polls = 0;
    QByteArray gathered;
    for (;;) {
        sequence = sequence + 1 > 255 ? 2 : sequence + 1;
        const QByteArray reply = exchange(engine, build(host::Poll, {}, {}, sequence).bytes);
        ++polls;
        // Checked before the reply is indexed; it also ends the loop if the engine stops
        // answering. 15 bytes are the shortest poll answer, 14 of head and a checksum.
        ASSERT_GE(reply.size(), 15);
        // The cast is needed where char is signed: sequence numbers from 128 up would otherwise
        // compare as negative.
        EXPECT_EQ(std::uint8_t(reply[7]), sequence);
        if (pollAnswerEnds(reply)) break;
        gathered += pollAnswerData(reply);
    }
    EXPECT_EQ(polls, 7 * 86 / 2 + 1);
    EXPECT_EQ(gathered, engine.memory().zBlocks(1, 7));
}

// Writes a document, signs it and takes the answer apart. The positions noted beside the checks
// count from one behind the "000", so position 41 is index 43.
TEST(BlockWrite, SignsTheDocumentItCarried) {
    CasioEmulator engine(fixture("fp500-small"));
    QByteArray document;
    for (int i = 0; i < 300; ++i) document.append(char('A' + i % 26));
    EXPECT_EQ(host::blockWrite(engine, "H5", document), "000");
    const QByteArray answer = host::singleCommand(engine, "T511");
    ASSERT_EQ(answer.size(), 3 + 67);
    EXPECT_EQ(answer.left(3), "000");
    // The adjacent literals join before the +, so the hash covers the serial number, "940" and the
    // document in one run. The same 940 comes back padded to eight digits at positions 55-62.
    // SHA-1 in hex fills the 40 characters in front.
    const QByteArray expectedSignature = QCryptographicHash::hash(
                                             "CAS50012345"
                                             "940" +
                                                 document,
                                             QCryptographicHash::Sha1)
                                             .toHex()
                                             .toUpper();
    EXPECT_EQ(answer.mid(3, 40), expectedSignature);
    EXPECT_EQ(answer.mid(43, 10), "2403061015");  // positions 41-50
    EXPECT_EQ(answer.mid(53, 4), "0001");         // 51-54
    EXPECT_EQ(answer.mid(57, 8), "00000940");     // 55-62
    EXPECT_EQ(answer.mid(65, 1), "0");            // 63
    EXPECT_EQ(answer.mid(66, 4), "0001");         // 64-67
    ASSERT_EQ(engine.commands().size(), 2u);
    EXPECT_EQ(engine.commands()[0], (CasioEmulator::Command{"H5", document}));

    // The status now shows the slot digit of the last signing and one signature for the day, and
    // "X0001" reads the stored record back exactly as "T511" answered it.
    const QByteArray status = host::singleCommand(engine, "S");
    EXPECT_EQ(status.mid(5, 1), "5");
    EXPECT_EQ(status.mid(19, 6), "000001");
    EXPECT_EQ(host::singleCommand(engine, "X0001"), answer);
}

// Signing again in slot 5 returns the stored answer and adds no record; slot 6 makes a second one.
TEST(BlockWrite, SigningAgainWithTheSameSlotGetsTheSameSignature) {
    CasioEmulator engine(fixture("fp500-small"));
    host::blockWrite(engine, "H5", "first");
    const QByteArray first = host::singleCommand(engine, "T511");
    host::blockWrite(engine, "H5", "first");
    EXPECT_EQ(host::singleCommand(engine, "T511"), first);
    EXPECT_EQ(engine.memory().daySignatures.size(), 1u);
    host::blockWrite(engine, "H6", "second");
    EXPECT_NE(host::singleCommand(engine, "U611"), first);
    EXPECT_EQ(engine.memory().daySignatures.size(), 2u);
}

// The limit is exact to the minute: 24 hours after the last Z signing is refused, at 23:59 it is
// accepted. The second attempt needs no new block write, so a refusal leaves the written document
// in place.
TEST(BlockWrite, SigningIsRefusedOnceTheDayIsOver24Hours) {
    CasioEmulator engine(fixture("fp500-small"));
    engine.setClock(makeStamp(2024, 3, 6, 20, 40));  // last Z 05.03.24 20:40
    host::blockWrite(engine, "H5", "late");
    EXPECT_EQ(host::singleCommand(engine, "T511"), "#010");
    EXPECT_TRUE(engine.memory().daySignatures.empty());
    engine.setClock(makeStamp(2024, 3, 6, 20, 39));
    EXPECT_EQ(host::singleCommand(engine, "T511").left(3), "000");
}

TEST(ZReport, AddsARecordAndOpensANewDay) {
    CasioEmulator engine(fixture("fp500-small"));
    host::blockWrite(engine, "H5", "doc");
    host::singleCommand(engine, "T511");
    // Switching off and on between two Z reports counts as one disconnection, added to the
    // fixture's 2 in the next record.
    engine.setPowered(false);
    engine.setPowered(true);
    EXPECT_EQ(host::singleCommand(engine, "Z8"), "000");
    ASSERT_EQ(engine.memory().lastZ(), 8);
    const ZReportRecord z = engine.memory().zReports.back();
    EXPECT_EQ(z.stamp, makeStamp(2024, 3, 6, 10, 15));
    EXPECT_EQ(z.gpn, 1939 + 1);
    EXPECT_EQ(z.counter1, 1);
    EXPECT_EQ(z.disconnections, 2 + 1);
    EXPECT_EQ(z.signature.size(), 40);
    // Digits 1 to 4 of the status hold the last Z, digit 6 the slot of the last Z command, and the
    // day's signature count is back at zero.
    const QByteArray status = host::singleCommand(engine, "S");
    EXPECT_EQ(status.mid(1, 4), "0008");
    EXPECT_EQ(status.mid(6, 1), "8");
    EXPECT_EQ(status.mid(19, 6), "000000");
    EXPECT_EQ(host::blockRead(engine, "I", "00080008").data, engine.memory().zBlock(z));

    EXPECT_EQ(host::singleCommand(engine, "Z8"), "000");  // the same slot: made already
    EXPECT_EQ(engine.memory().lastZ(), 8);
    // A new slot makes a new record even with nothing signed since the last one, so its counter is
    // 0.
    EXPECT_EQ(host::singleCommand(engine, "Z9"), "000");
    EXPECT_EQ(engine.memory().lastZ(), 9);
    EXPECT_EQ(engine.memory().zReports.back().counter1, 0);
}

// The first status digit is the indicator and the next four are the last Z: "10000" is set with no
// Z yet, "00001" is cleared with Z 1.
TEST(ZReport, ClearsTheCmosResetIndicator) {
    CasioEmulator engine(fixture("fp600-fresh"));
    EXPECT_EQ(host::singleCommand(engine, "S").left(5), "10000");
    host::singleCommand(engine, "Z1");
    EXPECT_EQ(host::singleCommand(engine, "S").left(5), "00001");
    EXPECT_EQ(engine.memory().zReports.back().gpn, 0);
}

TEST(HeaderLines, NewLinesMakeAHeaderChangeRecord) {
    CasioEmulator engine(fixture("fp500-small"));
    QByteArray lines;
    // Looping over a QByteArray leaves out the terminating zero, which a loop over the literal
    // would include. Six letters of 24 make 144 bytes; with "000803" in front and "00" behind, the
    // block has the 152 bytes of a header record.
    for (char c : QByteArray("ABCDEF")) lines += QByteArray(24, c);
    EXPECT_EQ(host::singleCommand(engine, "M3", lines), "000");
    ASSERT_EQ(engine.memory().headerChanges.size(), 3u);
    const emu::HeaderChangeRecord h = engine.memory().headerChanges.back();
    // The change is filed under the coming Z: the fixture's last is 7.
    EXPECT_EQ(h.zNo, 8);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(FiscalMemory::headerBlock(h), "000803" + lines + "00");
    EXPECT_EQ(host::singleCommand(engine, "M3", lines), "000");  // same slot: nothing new
    EXPECT_EQ(engine.memory().headerChanges.size(), 3u);
    EXPECT_EQ(host::singleCommand(engine, "S").mid(7, 1), "3");
    EXPECT_EQ(host::blockRead(engine, "L").data.size(), 3 * 152);
}

}  // namespace

namespace {

// Host frames are traced in square brackets and the engine's answers in angle brackets. No header
// order is set here, so the answer shows the default, AA 22 FD.
TEST(Trace, ShowsBothDirectionsWhenAskedFor) {
    CasioEmulator engine(fixture("fp500-small"));
    QStringList lines;
    engine.onTrace = [&](bool fromHost, const QByteArray& frame) {
        lines << CasioEmulator::traceLine(fromHost, frame);
    };
    exchange(engine, build({}, {}, {}, 1).bytes);
    EXPECT_EQ(lines, QStringList({"[AA][FD][22][04][00][04][00][01][74]",
                                  "<AA><22><FD><04><00><04><00><01><74>"}));
}

}  // namespace
