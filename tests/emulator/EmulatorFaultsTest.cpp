#include <gtest/gtest.h>

#include "emulator/CasioEmulator.h"
#include "tests/emulator/HostFrames.h"

namespace {

using host::Build;
using host::Exchange;

CasioEmulator SmallPrinter() {
    return CasioEmulator(*FiscalMemory::LoadBuiltIn("fp500-small"));
}

TEST(ModemLines, CtsFollowsRtsAndDsrFollowsPower) {
    CasioEmulator engine = SmallPrinter();
    int changes = 0;
    engine.OnModemLines = [&] { ++changes; };
    EXPECT_FALSE(engine.Cts());
    EXPECT_TRUE(engine.Dsr());
    engine.SetRts(true);
    EXPECT_TRUE(engine.Cts());
    engine.SetRts(false);
    EXPECT_FALSE(engine.Cts());
    EXPECT_EQ(changes, 2);
    engine.SetRts(true);
    engine.SetPowered(false);
    EXPECT_FALSE(engine.Cts());
    EXPECT_FALSE(engine.Dsr());
    engine.SetPowered(true);
    EXPECT_TRUE(engine.Cts());
}

TEST(ModemLines, CtsNeverRisesWhenSwitchedSo) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.CtsNeverRises = true;
    engine.SetFaults(faults);
    engine.SetRts(true);
    EXPECT_FALSE(engine.Cts());
    EXPECT_TRUE(engine.Dsr());
}

TEST(Faults, APrinterSwitchedOffHearsNothing) {
    CasioEmulator engine = SmallPrinter();
    engine.Receive(Build({}, {}, {}, 1).Bytes.left(4));
    engine.SetPowered(false);
    EXPECT_TRUE(Exchange(engine, Build({}, {}, {}, 1).Bytes).isEmpty());
    engine.SetPowered(true);
    // The half frame from before is gone too.
    EXPECT_EQ(Exchange(engine, Build({}, {}, {}, 1).Bytes).size(), 9);
    EXPECT_EQ(engine.Stats().FramesReceived, 1);
}

TEST(Faults, ASilentPrinterAnswersNoFrame) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.Silent = true;
    engine.SetFaults(faults);
    EXPECT_TRUE(host::SingleCommand(engine, "K").isEmpty());
    EXPECT_FALSE(engine.HasOutput());
    EXPECT_EQ(engine.Stats().FramesReceived, 2);
    EXPECT_EQ(engine.Stats().Unanswered, 2);
    faults.Silent = false;
    engine.SetFaults(faults);
    EXPECT_EQ(host::SingleCommand(engine, "K"), "CAS50012345");
}

TEST(Faults, OnTheWrongPortTheFunctionSelectIsNotAnswered) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.WrongPortMode = EmulatorFaults::WrongPort::Unanswered;
    engine.SetFaults(faults);
    EXPECT_EQ(Exchange(engine, Build({}, {}, {}, 1).Bytes).size(), 9);
    const QByteArray f = Build(host::Single, "wF", "001", 2).Bytes;
    EXPECT_TRUE(Exchange(engine, f).isEmpty());
    EXPECT_TRUE(Exchange(engine, f).isEmpty());  // nor when sent again
    EXPECT_EQ(engine.Commands().size(), 1u);
    EXPECT_EQ(host::SingleCommand(engine, "K"), "CAS50012345");
}

TEST(Faults, OnTheWrongPortTheFunctionSelectGetsTheErrorCode) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.WrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
    engine.SetFaults(faults);
    EXPECT_EQ(host::SingleCommand(engine, "F", "001"), "#123");
    faults.WrongPortCode = 21;
    engine.SetFaults(faults);
    EXPECT_EQ(host::SingleCommand(engine, "F", "001"), "#021");
    EXPECT_EQ(host::SingleCommand(engine, "S").size(), 29);
}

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
    CasioEmulator engine = SmallPrinter();
    engine.FailCommand(c.prefix, 92, 2);
    EXPECT_EQ(host::SingleCommand(engine, c.command, c.data), "#092");
    EXPECT_EQ(host::SingleCommand(engine, c.command, c.data), "#092");
    EXPECT_EQ(host::SingleCommand(engine, c.command, c.data), c.normal);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandFailure,
                         ::testing::Values(FailureCase{"ByLetter", "K", "K", {}, "CAS50012345"},
                                           FailureCase{"ByCommandAndData", "F001", "F", "001",
                                                       "000"},
                                           FailureCase{"OfAnAnswerWithoutStatusField",
                                                       "S",
                                                       "S",
                                                       {},
                                                       "0"
                                                       "0007"
                                                       "472"
                                                       "2403061015"
                                                       "0"
                                                       "000000"
                                                       "0000"}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST(Faults, ACommandFailureMatchesItsPrefixOnly) {
    CasioEmulator engine = SmallPrinter();
    engine.FailCommand("F002", 21);
    EXPECT_EQ(host::SingleCommand(engine, "F", "001"), "000");
    EXPECT_EQ(host::SingleCommand(engine, "F", "002"), "#021");
    EXPECT_EQ(host::SingleCommand(engine, "F", "002"), "#021");
    engine.ClearCommandFailures();
    EXPECT_EQ(host::SingleCommand(engine, "F", "002"), "000");
}

TEST(Faults, ARefusedBlockReadEndsAtOnce) {
    CasioEmulator engine = SmallPrinter();
    engine.FailCommand("I", 91);
    const host::ReadResult read = host::BlockRead(engine, "I", "00010007");
    EXPECT_EQ(read.CommandAnswer, "#091");
    EXPECT_TRUE(read.Data.isEmpty());
    EXPECT_EQ(read.Polls, 1);
}

TEST(Faults, ARefusedBlockWriteKeepsNoDocument) {
    CasioEmulator engine = SmallPrinter();
    engine.FailCommand("H", 93, 1);
    EXPECT_EQ(host::BlockWrite(engine, "H5", "refused"), "#093");
    EXPECT_EQ(host::BlockWrite(engine, "H5", "taken"), "000");
    EXPECT_EQ(engine.Commands().back().Data, "taken");
}

TEST(Noise, CorruptsTheGivenShareOfAnswersWhereTheChecksumCatchesIt) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.CorruptionRate = 0.3;
    faults.NoiseSeed = 7;
    engine.SetFaults(faults);
    const QByteArray frame = Build({}, {}, {}, 1).Bytes;
    int corrupted = 0;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray answer = Exchange(engine, frame);
        ASSERT_EQ(answer.size(), 9);
        EXPECT_EQ(answer.left(5), host::Bytes({0xAA, 0x22, 0xFD, 0x04, 0x00}));
        if (!host::ChecksumRight(answer)) ++corrupted;
    }
    EXPECT_EQ(corrupted, engine.Stats().AnswersCorrupted);
    EXPECT_GT(corrupted, 240);
    EXPECT_LT(corrupted, 360);
}

TEST(Noise, RepeatsWithTheSameSeed) {
    auto run = [](std::uint64_t seed) {
        CasioEmulator engine = SmallPrinter();
        EmulatorFaults faults;
        faults.CorruptionRate = 0.5;
        faults.LossRate = 0.1;
        faults.NoiseSeed = seed;
        engine.SetFaults(faults);
        QByteArray all;
        for (int i = 0; i < 50; ++i) all += host::SingleCommand(engine, "S") + '|';
        return all;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

TEST(Noise, ALostAnswerComesWithTheRetransmission) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.LossRate = 0.5;
    engine.SetFaults(faults);
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    const QByteArray z = Build(host::Single, "wZ8", {}, 2).Bytes;
    QByteArray answer;
    for (int attempt = 0; attempt < 40 && answer.isEmpty(); ++attempt) answer = Exchange(engine, z);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(engine.Memory().LastZ(), 8);
    EXPECT_EQ(engine.Commands().size(), 1u);
}

TEST(Noise, CanHitTheHeaderWhenAskedTo) {
    CasioEmulator engine = SmallPrinter();
    EmulatorFaults faults;
    faults.CorruptionRate = 1;
    faults.CorruptAnyByte = true;
    engine.SetFaults(faults);
    int headerHits = 0;
    for (int i = 0; i < 200; ++i) {
        const QByteArray answer = Exchange(engine, Build({}, {}, {}, 1).Bytes);
        if (answer.left(5) != host::Bytes({0xAA, 0x22, 0xFD, 0x04, 0x00})) ++headerHits;
    }
    EXPECT_GT(headerHits, 0);
}

}  // namespace
