/*
 * Drives the printer emulator with host frames and injects faults to see what the host would get
 * back. Tests that need a fault fill an EmulatorFaults struct and hand it over with setFaults, or
 * arm a refusal for one command with failCommand. Frames then go in through the host helpers,
 * which return the answer, empty when none came. Counters and the command log of the engine show
 * what the printer took in, even where the host heard nothing.
 */
#include <gtest/gtest.h>

#include "emulator/CasioEmulator.h"
#include "tests/emulator/HostFrames.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

using host::build;
using host::exchange;

// Gives each test its own engine on the same stored memory, so counters, armed failures and Z
// numbers never carry over. The dereference needs the fixture to load.
CasioEmulator smallPrinter() {
    return CasioEmulator(*FiscalMemory::loadBuiltIn("fp500-small"));
}

TEST(ModemLines, CtsFollowsRtsAndDsrFollowsPower) {
    CasioEmulator engine = smallPrinter();
    int changes = 0;
    engine.onModemLines = [&] { ++changes; };
    EXPECT_FALSE(engine.cts());
    EXPECT_TRUE(engine.dsr());
    engine.setRts(true);
    EXPECT_TRUE(engine.cts());
    engine.setRts(false);
    EXPECT_FALSE(engine.cts());
    // One call for each of the two RTS changes; reading cts() or dsr() adds none.
    EXPECT_EQ(changes, 2);
    // RTS stays up while the power is off, so CTS comes back at switch-on without a further
    // setRts.
    engine.setRts(true);
    engine.setPowered(false);
    EXPECT_FALSE(engine.cts());
    EXPECT_FALSE(engine.dsr());
    engine.setPowered(true);
    EXPECT_TRUE(engine.cts());
}

TEST(ModemLines, CtsNeverRisesWhenSwitchedSo) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.ctsNeverRises = true;
    engine.setFaults(faults);
    engine.setRts(true);
    EXPECT_FALSE(engine.cts());
    EXPECT_TRUE(engine.dsr());
}

TEST(Faults, APrinterSwitchedOffHearsNothing) {
    CasioEmulator engine = smallPrinter();
    // Four bytes leave the receiver in the middle of a frame. If they outlived the power cut, they
    // would spoil the next frame.
    engine.receive(build({}, {}, {}, 1).bytes.left(4));
    engine.setPowered(false);
    EXPECT_TRUE(exchange(engine, build({}, {}, {}, 1).bytes).isEmpty());
    engine.setPowered(true);
    // The half frame from before is gone too.
    EXPECT_EQ(exchange(engine, build({}, {}, {}, 1).bytes).size(), 9);
    // Only the frame sent after switching on counts, not the cut one nor the one sent while off.
    EXPECT_EQ(engine.stats().framesReceived, 1);
}

TEST(Faults, ASilentPrinterAnswersNoFrame) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.silent = true;
    engine.setFaults(faults);
    EXPECT_TRUE(host::singleCommand(engine, "K").isEmpty());
    EXPECT_FALSE(engine.hasOutput());
    // One singleCommand call costs two frames here. Both are received and counted as unanswered,
    // so silence holds back the answer, not the reception.
    EXPECT_EQ(engine.stats().framesReceived, 2);
    EXPECT_EQ(engine.stats().unanswered, 2);
    faults.silent = false;
    engine.setFaults(faults);
    EXPECT_EQ(host::singleCommand(engine, "K"), "CAS50012345");
}

TEST(Faults, OnTheWrongPortTheFunctionSelectIsNotAnswered) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.wrongPortMode = EmulatorFaults::WrongPort::Unanswered;
    engine.setFaults(faults);
    EXPECT_EQ(exchange(engine, build({}, {}, {}, 1).bytes).size(), 9);
    const QByteArray f = build(host::Single, "wF", "001", 2).bytes;
    EXPECT_TRUE(exchange(engine, f).isEmpty());
    EXPECT_TRUE(exchange(engine, f).isEmpty());  // nor when sent again
    // The frame was sent twice with the same number but is logged once, so the repeat counts as a
    // retransmission.
    EXPECT_EQ(engine.commands().size(), 1u);
    // Other commands still work; only the function select is affected.
    EXPECT_EQ(host::singleCommand(engine, "K"), "CAS50012345");
}

TEST(Faults, OnTheWrongPortTheFunctionSelectGetsTheErrorCode) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.wrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
    engine.setFaults(faults);
    // No code was set, so this is the default one. Codes are written as # and three digits, which
    // is why 21 below reads #021.
    EXPECT_EQ(host::singleCommand(engine, "F", "001"), "#123");
    faults.wrongPortCode = 21;
    engine.setFaults(faults);
    EXPECT_EQ(host::singleCommand(engine, "F", "001"), "#021");
    // The whole status text has 1+4+3+10+1+6+4 = 29 characters; a refusal would have four.
    EXPECT_EQ(host::singleCommand(engine, "S").size(), 29);
}

// The prefix is what failCommand is armed with; command and data are what the host then sends.
struct FailureCase {
    const char* legend;
    QByteArray prefix;
    QByteArray command;
    QByteArray data;
    QByteArray normal;  // the answer text once the failure is spent
};

class CommandFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CommandFailure, IsAnsweredWithTheCodeTheGivenNumberOfTimes) {
    const FailureCase& c = GetParam();
    CasioEmulator engine = smallPrinter();
    // Code 92, two times: the first two commands use the failure up and the third gets its normal
    // answer.
    engine.failCommand(c.prefix, 92, 2);
    EXPECT_EQ(host::singleCommand(engine, c.command, c.data), "#092");
    EXPECT_EQ(host::singleCommand(engine, c.command, c.data), "#092");
    EXPECT_EQ(host::singleCommand(engine, c.command, c.data), c.normal);
}

// A prefix may carry the leading direction letter or leave it out, and may reach into the data.
// All spellings must arm the same failure.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandFailure,
    ::testing::Values(FailureCase{"ByLetter", "K", "K", {}, "CAS50012345"},
                      FailureCase{"ByLetterAsTheFrameLogPrintsIt", "wK", "K", {}, "CAS50012345"},
                      FailureCase{"ByCommandAndDataAsTheFrameLogPrintsThem", "wF001", "F", "001",
                                  "000"},
                      FailureCase{"ByCommandAndData", "F001", "F", "001", "000"},
                      FailureCase{"OfAnAnswerWithoutStatusField", "S", "S", {}, SmallStatus}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST(Faults, ACommandFailureMatchesItsPrefixOnly) {
    CasioEmulator engine = smallPrinter();
    // Without a count the failure does not wear out: F002 is refused twice below and works again
    // only after clearCommandFailures.
    engine.failCommand("F002", 21);
    engine.failCommand("rF", 22);  // F is written, never read
    EXPECT_EQ(host::singleCommand(engine, "F", "001"), "000");
    EXPECT_EQ(host::singleCommand(engine, "F", "002"), "#021");
    EXPECT_EQ(host::singleCommand(engine, "F", "002"), "#021");
    engine.clearCommandFailures();
    EXPECT_EQ(host::singleCommand(engine, "F", "002"), "000");
}

TEST(Faults, ARefusedBlockReadEndsAtOnce) {
    for (const QByteArray prefix : {"I", "rI"}) {
        CasioEmulator engine = smallPrinter();
        engine.failCommand(prefix, 91);
        const host::ReadResult read = host::blockRead(engine, "I", "00010007");
        EXPECT_EQ(read.commandAnswer, "#091") << prefix.constData();
        EXPECT_TRUE(read.data.isEmpty()) << prefix.constData();
        // The code arrives with the first poll, so the host must not go on polling for data.
        EXPECT_EQ(read.polls, 1) << prefix.constData();
    }
}

TEST(Faults, ARefusedBlockWriteKeepsNoDocument) {
    CasioEmulator engine = smallPrinter();
    // The prefix H also covers H5. With a count of 1 the first write spends the failure and the
    // second is taken.
    engine.failCommand("H", 93, 1);
    EXPECT_EQ(host::blockWrite(engine, "H5", "refused"), "#093");
    EXPECT_EQ(host::blockWrite(engine, "H5", "taken"), "000");
    EXPECT_EQ(engine.commands().back().data, "taken");
}

TEST(Noise, CorruptsTheGivenShareOfAnswersWhereTheChecksumCatchesIt) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.corruptionRate = 0.3;
    faults.noiseSeed = 7;
    engine.setFaults(faults);
    const QByteArray frame = build({}, {}, {}, 1).bytes;
    int corrupted = 0;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray answer = exchange(engine, frame);
        ASSERT_EQ(answer.size(), 9);
        // The first five of the nine bytes stay intact, so noise falls on the last four, where the
        // checksum shows it.
        EXPECT_EQ(answer.left(5), host::bytes({0xAA, 0x22, 0xFD, 0x04, 0x00}));
        if (!checkFrameChecksum(answer)) ++corrupted;
    }
    // A corrupted answer that still passed the checksum would make the engine's count the larger
    // one.
    EXPECT_EQ(corrupted, engine.stats().answersCorrupted);
    // About 1000 * 0.3 = 300 are expected. The limits lie 60 away, roughly four standard
    // deviations, and the fixed seed keeps the result the same in each run.
    EXPECT_GT(corrupted, 240);
    EXPECT_LT(corrupted, 360);
}

TEST(Noise, RepeatsWithTheSameSeed) {
    auto run = [](std::uint64_t seed) {
        CasioEmulator engine = smallPrinter();
        EmulatorFaults faults;
        faults.corruptionRate = 0.5;
        faults.lossRate = 0.1;
        faults.noiseSeed = seed;
        engine.setFaults(faults);
        QByteArray all;
        // The separator keeps a lost, empty answer visible, so the position of each loss is
        // compared too.
        for (int i = 0; i < 50; ++i) all += host::singleCommand(engine, "S") + '|';
        return all;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

TEST(Noise, ALostAnswerComesWithTheRetransmission) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    faults.lossRate = 0.5;
    engine.setFaults(faults);
    exchange(engine, build({}, {}, {}, 1).bytes);
    const QByteArray z = build(host::Single, "wZ8", {}, 2).bytes;
    QByteArray answer;
    // The same frame is sent until an answer gets through. At a loss of one half, 40 misses in a
    // row are practically impossible.
    for (int attempt = 0; attempt < 40 && answer.isEmpty(); ++attempt) answer = exchange(engine, z);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(engine.memory().lastZ(), 8);
    // The Z report was made once, however many repeats it took to hear the answer.
    EXPECT_EQ(engine.commands().size(), 1u);
}

TEST(Noise, CanHitTheHeaderWhenAskedTo) {
    CasioEmulator engine = smallPrinter();
    EmulatorFaults faults;
    // Every answer is hit, so only the position is left to chance; over 200 answers some hits must
    // land in the first five bytes.
    faults.corruptionRate = 1;
    faults.corruptAnyByte = true;
    engine.setFaults(faults);
    int headerHits = 0;
    for (int i = 0; i < 200; ++i) {
        const QByteArray answer = exchange(engine, build({}, {}, {}, 1).bytes);
        if (answer.left(5) != host::bytes({0xAA, 0x22, 0xFD, 0x04, 0x00})) ++headerHits;
    }
    EXPECT_GT(headerHits, 0);
}

}  // namespace
