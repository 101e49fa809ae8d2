#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "emulator/CasioEmulator.h"
#include "tests/emulator/HostFrames.h"

namespace {

using host::Build;
using host::Exchange;

FiscalMemory Fixture(const QString& name) {
    QString error;
    const auto memory = FiscalMemory::LoadBuiltIn(name, &error);
    EXPECT_TRUE(memory) << error.toStdString();
    return memory.value_or(FiscalMemory{});
}

QByteArray Hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The status answer of the small FP-500 fixture: no CMOS reset, last Z 7, slots 4 7 2, clock
// 06.03.24 10:15 without the one-hour flag, no signatures today.
const QByteArray SmallStatus =
    "0"
    "0007"
    "472"
    "2403061015"
    "0"
    "000000"
    "0000";

TEST(HostFrames, AreTheFramesTheDriverSends) {
    EXPECT_EQ(Build({}, {}, {}, 1).Bytes, Hex("AA FD 22 04 00 04 00 01 74"));
    EXPECT_EQ(Build({}, {}, {}, 1).HeadLength, 8);
    const host::Frame s = Build(host::Single, "wS", {}, 2);
    EXPECT_EQ(s.Bytes, Hex("AA FD 22 0B 00 04 00 02 07 00 01 00 01 77 53 5B"));
    EXPECT_EQ(s.HeadLength, 15);
    EXPECT_EQ(Build(host::Poll, {}, {}, 3).Bytes, Hex("AA FD 22 09 00 04 00 03 03 00 03 00 81 FA"));
}

class AnswerHeader : public ::testing::TestWithParam<HeaderOrder> {
  protected:
    void SetUp() override { engine.SetHeaderOrder(GetParam()); }
    QByteArray Header() const {
        return GetParam() == HeaderOrder::AA22FD ? Hex("AA 22 FD") : Hex("AA FD 22");
    }
    CasioEmulator engine{Fixture("fp500-small")};
};

TEST_P(AnswerHeader, OpeningFrameIsAnsweredWithItsOwnBody) {
    EXPECT_EQ(Exchange(engine, Build({}, {}, {}, 1).Bytes), Header() + Hex("04 00 04 00 01 74"));
}

TEST_P(AnswerHeader, StatusAnswerStandsBehindTheHeadLength) {
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    const QByteArray answer = Exchange(engine, Build(host::Single, "wS", {}, 2).Bytes);
    EXPECT_EQ(answer,
              Header() + Hex("28 00 04 00 02 24 00 01 00 01 77 53") + SmallStatus + Hex("6B"));
}

TEST_P(AnswerHeader, CommandWithDataIsMirroredOnlyUpToItsData) {
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    const host::Frame f = Build(host::Single, "wF", "001", 2);
    ASSERT_EQ(f.HeadLength, 15);
    // Length byte 0A: itself, the control field, "wF" and "000".
    const QByteArray expected = Header() + Hex("0E 00 04 00 02 0A 00 01 00 01") + "wF000";
    std::uint8_t x = 0;
    for (char c : expected) x ^= std::uint8_t(c);
    EXPECT_EQ(Exchange(engine, f.Bytes), expected + char(x));
}

TEST_P(AnswerHeader, PollAnswersCarryTheEndMarkAtByte13) {
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    Exchange(engine, Build(host::Command, "rN", {}, 2).Bytes);
    const QByteArray first = Exchange(engine, Build(host::Poll, {}, {}, 3).Bytes);
    const QByteArray faults = engine.Memory().FaultBlocks();
    ASSERT_EQ(faults.size(), 2 * 34);
    EXPECT_EQ(first.left(14), Header() + Hex("4E 00 04 00 03 04 01 03 00 01") + "r");
    EXPECT_EQ(first.mid(14, 68), faults);
    EXPECT_TRUE(host::ChecksumRight(first));
    const QByteArray last = Exchange(engine, Build(host::Poll, {}, {}, 4).Bytes);
    EXPECT_EQ(last.chopped(1), Header() + Hex("0A 00 04 00 04 04 00 03 00 80") + "r");
    EXPECT_TRUE(host::ChecksumRight(last));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, AnswerHeader,
                         ::testing::Values(HeaderOrder::AA22FD, HeaderOrder::AAFD22));

struct CommandCase {
    const char* legend;
    QByteArray command;
    QByteArray data;
    QByteArray text;  // the answer text behind the head length, checksum left out
};

class CommandAnswers : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandAnswers, AnswerTextIsWhereTheDriverLooks) {
    CasioEmulator engine(Fixture("fp500-small"));
    EXPECT_EQ(host::SingleCommand(engine, GetParam().command, GetParam().data), GetParam().text);
}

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
    const QByteArray noise = Hex("00 AA 13 FD 22");
    const QByteArray frames = Build({}, {}, {}, 1).Bytes + Build(host::Single, "wK", {}, 2).Bytes;
    for (int step : {1, 2, 3, 5, 7, 16}) {
        CasioEmulator engine(Fixture("fp500-small"));
        const QByteArray stream = noise + frames;
        for (qsizetype at = 0; at < stream.size(); at += step) engine.Receive(stream.mid(at, step));
        const QByteArray out = engine.TakeOutput();
        EXPECT_EQ(engine.Stats().FramesReceived, 2) << "step " << step;
        ASSERT_EQ(out.size(), 9 + 15 + 11 + 1) << "step " << step;
        EXPECT_EQ(out.mid(9 + 15, 11), "CAS50012345");
    }
}

TEST(EngineReceive, AcceptsHostFramesWithEitherHeaderOrder) {
    CasioEmulator engine(Fixture("fp500-small"));
    EXPECT_EQ(Exchange(engine, Build({}, {}, {}, 1, true).Bytes).size(), 9);
    const host::Frame k = Build(host::Single, "wK", {}, 2, true);
    EXPECT_EQ(Exchange(engine, k.Bytes).mid(k.HeadLength).chopped(1), "CAS50012345");
}

TEST(EngineReceive, DropsAFrameWithAWrongChecksumAndAnswersTheNext) {
    CasioEmulator engine(Fixture("fp500-small"));
    const QByteArray good = Build({}, {}, {}, 1).Bytes;
    QByteArray bad = good;
    bad[bad.size() - 1] = char(bad.back() ^ 0x01);
    EXPECT_TRUE(Exchange(engine, bad).isEmpty());
    EXPECT_EQ(engine.Stats().BadFrames, 1);
    EXPECT_EQ(Exchange(engine, bad + good), Hex("AA 22 FD 04 00 04 00 01 74"));
    EXPECT_EQ(engine.Stats().BadFrames, 2);
}

TEST(EngineReceive, AnswersEveryFrameOfABurst) {
    CasioEmulator engine(Fixture("fp500-small"));
    const QByteArray out =
        Exchange(engine, Build({}, {}, {}, 1).Bytes + Build(host::Single, "wS", {}, 2).Bytes +
                             Build({}, {}, {}, 1).Bytes);
    EXPECT_EQ(out.size(), 9 + 45 + 9);
}

TEST(EngineReceive, SkipsAHeaderWithAnImpossibleLength) {
    CasioEmulator engine(Fixture("fp500-small"));
    const QByteArray out = Exchange(engine, Hex("AA FD 22 FF FF") + Build({}, {}, {}, 1).Bytes);
    EXPECT_EQ(out, Hex("AA 22 FD 04 00 04 00 01 74"));
}

TEST(Retransmission, GetsTheSameAnswerAndChangesNothing) {
    CasioEmulator engine(Fixture("fp500-small"));
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    const QByteArray z = Build(host::Single, "wZ8", {}, 2).Bytes;
    const QByteArray first = Exchange(engine, z);
    EXPECT_EQ(Exchange(engine, z), first);
    EXPECT_EQ(Exchange(engine, z), first);
    EXPECT_EQ(engine.Memory().LastZ(), 8);
    EXPECT_EQ(engine.Stats().Retransmissions, 2);
    ASSERT_EQ(engine.Commands().size(), 1u);
    EXPECT_EQ(engine.Commands()[0].Text, "Z8");
}

TEST(Retransmission, OfAPollDoesNotSkipABlock) {
    CasioEmulator engine(Fixture("fp500-small"));
    engine.SetReadChunkSize(100);
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    Exchange(engine, Build(host::Command, "rI", "00010007", 2).Bytes);
    const QByteArray poll3 = Build(host::Poll, {}, {}, 3).Bytes;
    const QByteArray a = Exchange(engine, poll3);
    EXPECT_EQ(Exchange(engine, poll3), a);
    const QByteArray b = Exchange(engine, Build(host::Poll, {}, {}, 4).Bytes);
    const QByteArray blocks = engine.Memory().ZBlocks(1, 7);
    EXPECT_EQ(a.mid(14, 100), blocks.left(100));
    EXPECT_EQ(b.mid(14, 100), blocks.mid(100, 100));
}

TEST(Retransmission, IsOnlyTheSameFrameAgain) {
    // The same command in a new transaction is a new command.
    CasioEmulator engine(Fixture("fp500-small"));
    EXPECT_EQ(host::SingleCommand(engine, "Y"), "000");
    EXPECT_EQ(host::SingleCommand(engine, "Y"), "000");
    EXPECT_EQ(engine.Commands().size(), 2u);
    EXPECT_EQ(engine.Stats().Retransmissions, 0);
}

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
    CasioEmulator engine(Fixture(c.fixture));
    engine.SetReadChunkSize(c.chunk);
    const host::ReadResult read = host::BlockRead(engine, c.command, c.data);
    EXPECT_EQ(read.CommandAnswer, "000");
    EXPECT_EQ(read.Data.size(), c.records * c.recordLength);
    const int chunks = int((read.Data.size() + c.chunk - 1) / c.chunk);
    EXPECT_EQ(read.Polls, chunks + 1);
    const FiscalMemory& m = engine.Memory();
    const QByteArray expected = c.command == "I"
                                    ? m.ZBlocks(c.data.left(4).toInt(), c.data.mid(4).toInt())
                                : c.command == "L" ? m.HeaderBlocks()
                                                   : m.FaultBlocks();
    EXPECT_EQ(read.Data, expected);
}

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

TEST(ChunkedRead, MirrorsSequenceNumbersPastTheirWrap) {
    CasioEmulator engine(Fixture("fp500-small"));
    engine.SetReadChunkSize(2);
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    Exchange(engine, Build(host::Command, "rI", "00010007", 2).Bytes);
    int sequence = 2;
    int polls = 0;
    QByteArray gathered;
    for (;;) {
        sequence = sequence + 1 > 255 ? 2 : sequence + 1;
        const QByteArray reply = Exchange(engine, Build(host::Poll, {}, {}, sequence).Bytes);
        ++polls;
        ASSERT_GE(reply.size(), 15);
        EXPECT_EQ(std::uint8_t(reply[7]), sequence);
        if (std::uint8_t(reply[12]) == 0x80) break;
        gathered += reply.mid(14, reply.size() - 15);
    }
    EXPECT_EQ(polls, 7 * 86 / 2 + 1);
    EXPECT_EQ(gathered, engine.Memory().ZBlocks(1, 7));
}

TEST(BlockWrite, SignsTheDocumentItCarried) {
    CasioEmulator engine(Fixture("fp500-small"));
    QByteArray document;
    for (int i = 0; i < 300; ++i) document.append(char('A' + i % 26));
    EXPECT_EQ(host::BlockWrite(engine, "H5", document), "000");
    const QByteArray answer = host::SingleCommand(engine, "T511");
    ASSERT_EQ(answer.size(), 3 + 67);
    EXPECT_EQ(answer.left(3), "000");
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
    ASSERT_EQ(engine.Commands().size(), 2u);
    EXPECT_EQ(engine.Commands()[0], (CasioEmulator::Command{"H5", document}));

    const QByteArray status = host::SingleCommand(engine, "S");
    EXPECT_EQ(status.mid(5, 1), "5");
    EXPECT_EQ(status.mid(19, 6), "000001");
    EXPECT_EQ(host::SingleCommand(engine, "X0001"), answer);
}

TEST(BlockWrite, SigningAgainWithTheSameSlotGetsTheSameSignature) {
    CasioEmulator engine(Fixture("fp500-small"));
    host::BlockWrite(engine, "H5", "first");
    const QByteArray first = host::SingleCommand(engine, "T511");
    host::BlockWrite(engine, "H5", "first");
    EXPECT_EQ(host::SingleCommand(engine, "T511"), first);
    EXPECT_EQ(engine.Memory().DaySignatures.size(), 1u);
    host::BlockWrite(engine, "H6", "second");
    EXPECT_NE(host::SingleCommand(engine, "U611"), first);
    EXPECT_EQ(engine.Memory().DaySignatures.size(), 2u);
}

TEST(BlockWrite, SigningIsRefusedOnceTheDayIsOver24Hours) {
    CasioEmulator engine(Fixture("fp500-small"));
    engine.SetClock(MakeStamp(2024, 3, 6, 20, 40));  // last Z 05.03.24 20:40
    host::BlockWrite(engine, "H5", "late");
    EXPECT_EQ(host::SingleCommand(engine, "T511"), "#010");
    EXPECT_TRUE(engine.Memory().DaySignatures.empty());
    engine.SetClock(MakeStamp(2024, 3, 6, 20, 39));
    EXPECT_EQ(host::SingleCommand(engine, "T511").left(3), "000");
}

TEST(ZReport, AddsARecordAndOpensANewDay) {
    CasioEmulator engine(Fixture("fp500-small"));
    host::BlockWrite(engine, "H5", "doc");
    host::SingleCommand(engine, "T511");
    engine.SetPowered(false);
    engine.SetPowered(true);
    EXPECT_EQ(host::SingleCommand(engine, "Z8"), "000");
    ASSERT_EQ(engine.Memory().LastZ(), 8);
    const ZReportRecord z = engine.Memory().ZReports.back();
    EXPECT_EQ(z.Stamp, MakeStamp(2024, 3, 6, 10, 15));
    EXPECT_EQ(z.GPN, 1939 + 1);
    EXPECT_EQ(z.Counter1, 1);
    EXPECT_EQ(z.Disconnections, 2 + 1);
    EXPECT_EQ(z.Signature.size(), 40);
    const QByteArray status = host::SingleCommand(engine, "S");
    EXPECT_EQ(status.mid(1, 4), "0008");
    EXPECT_EQ(status.mid(6, 1), "8");
    EXPECT_EQ(status.mid(19, 6), "000000");
    EXPECT_EQ(host::BlockRead(engine, "I", "00080008").Data, engine.Memory().ZBlock(z));

    EXPECT_EQ(host::SingleCommand(engine, "Z8"), "000");  // the same slot: made already
    EXPECT_EQ(engine.Memory().LastZ(), 8);
    EXPECT_EQ(host::SingleCommand(engine, "Z9"), "000");
    EXPECT_EQ(engine.Memory().LastZ(), 9);
    EXPECT_EQ(engine.Memory().ZReports.back().Counter1, 0);
}

TEST(ZReport, ClearsTheCmosResetIndicator) {
    CasioEmulator engine(Fixture("fp600-fresh"));
    EXPECT_EQ(host::SingleCommand(engine, "S").left(5), "10000");
    host::SingleCommand(engine, "Z1");
    EXPECT_EQ(host::SingleCommand(engine, "S").left(5), "00001");
    EXPECT_EQ(engine.Memory().ZReports.back().GPN, 0);
}

TEST(HeaderLines, NewLinesMakeAHeaderChangeRecord) {
    CasioEmulator engine(Fixture("fp500-small"));
    QByteArray lines;
    for (char c : QByteArray("ABCDEF")) lines += QByteArray(24, c);
    EXPECT_EQ(host::SingleCommand(engine, "M3", lines), "000");
    ASSERT_EQ(engine.Memory().HeaderChanges.size(), 3u);
    const HeaderChangeRecord h = engine.Memory().HeaderChanges.back();
    EXPECT_EQ(h.ZNo, 8);
    EXPECT_EQ(h.Count, 3);
    EXPECT_EQ(FiscalMemory::HeaderBlock(h), "000803" + lines + "00");
    EXPECT_EQ(host::SingleCommand(engine, "M3", lines), "000");  // same slot: nothing new
    EXPECT_EQ(engine.Memory().HeaderChanges.size(), 3u);
    EXPECT_EQ(host::SingleCommand(engine, "S").mid(7, 1), "3");
    EXPECT_EQ(host::BlockRead(engine, "L").Data.size(), 3 * 152);
}

}  // namespace

namespace {

TEST(Trace, ShowsBothDirectionsWhenAskedFor) {
    CasioEmulator engine(Fixture("fp500-small"));
    QStringList lines;
    engine.OnTrace = [&](bool fromHost, const QByteArray& frame) {
        lines << CasioEmulator::TraceLine(fromHost, frame);
    };
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    EXPECT_EQ(lines, QStringList({"[AA][FD][22][04][00][04][00][01][74]",
                                  "<AA><22><FD><04><00><04><00><01><74>"}));
}

}  // namespace
