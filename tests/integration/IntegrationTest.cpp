#include <gtest/gtest.h>

#include <memory>

#include "casio/TCasioFP500DM.h"
#include "casio/TCasioFP700DM.h"
#include "common/DateTime.h"
#include "emulator/CasioEmulator.h"
#include "emulator/MemoryGenerator.h"
#include "tests/support/EmulatorLink.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"

// Whole driver operations against the emulated printer, over the scripted port.

namespace {

TDateTime Shown(const QDateTime& stamp, int hourFlag) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    const TDateTime value =
        EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), 0, 0}).value();
    return hourFlag == 2 ? value + OneHour : value;
}

// What the driver should make of the printer's records.
TZData ExpectedZ(const FiscalMemory& m) {
    TZData records;
    for (const ZReportRecord& z : m.ZReports) {
        TZRecord r;
        r.ZNo = z.ZNo;
        r.ZDate = Shown(z.Stamp, z.HourFlag);
        r.DS = z.Signature;
        if (m.Model == PrinterModel::FP700) r.DS2 = z.Signature2;
        r.GPN = z.GPN;
        r.Counter1 = z.Counter1;
        r.DisconnectionCount = z.Disconnections;
        r.Counter3 = z.Counter3;
        r.Counter4 = z.Counter4;
        records.push_back(r);
    }
    return records;
}

TMData ExpectedHeaders(const FiscalMemory& m) {
    TMData records;
    for (const HeaderChangeRecord& h : m.HeaderChanges) records.push_back({h.ZNo, h.Count});
    return records;
}

TNData ExpectedFaults(const FiscalMemory& m) {
    TNData records;
    for (const FaultRecord& f : m.Faults)
        records.push_back({f.ZNo, f.ThirdCount, f.InterventionCount, f.FaultCount});
    return records;
}

// Date-times are compared to the millisecond; everything else exactly.
void ExpectSameZ(const TZData& actual, const TZData& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        TZRecord a = actual[i];
        EXPECT_NEAR(a.ZDate, expected[i].ZDate, 1e-8) << "Z " << expected[i].ZNo;
        a.ZDate = expected[i].ZDate;
        EXPECT_EQ(a, expected[i]) << "Z " << expected[i].ZNo;
    }
}

// A driver of the given kind wired to an emulated printer.
class Rig {
  public:
    Rig(FiscalMemory memory, bool fp700) : engine(std::move(memory)) {
        port = new ScriptedSerialPort;
        link = std::make_unique<EmulatorLink>(*port, engine);
        device = fp700 ? static_cast<TCasioFP500DM*>(
                             TDigitalSignDM::CreateDevice<TCasioFP700DM>(nullptr, &messages, port))
                       : TDigitalSignDM::CreateDevice<TCasioFP500DM>(nullptr, &messages, port);
    }
    ~Rig() {
        delete device;  // frees the port too
        link.reset();
    }

    // The window's read: function select, then the three reads, each only after the last.
    bool ReadAll(TZData& z, TMData& m, TNData& n) {
        if (device->GuardedSelectFunction(1) != grDone || device->FLastError != 0) return false;
        return device->GuardedReadZRecords(1, device->FLastZ, z) == grDone &&
               device->GuardedReadHeaderChanges(m) == grDone &&
               device->GuardedReadFaultRecords(n) == grDone;
    }

    ManualTickSource clock;
    InstalledTickSource installed{clock};
    MessageCapture messages;
    CasioEmulator engine;
    ScriptedSerialPort* port = nullptr;
    std::unique_ptr<EmulatorLink> link;
    TCasioFP500DM* device = nullptr;
};

struct PrinterCase {
    const char* legend;
    const char* fixture;  // empty: a generated memory
    bool fp700;
    HeaderOrder header = HeaderOrder::AA22FD;
    int chunk = 256;
    int burst = 0;
    double corruption = 0;
    double loss = 0;
};

FiscalMemory MemoryOf(const PrinterCase& c) {
    if (*c.fixture) return *FiscalMemory::LoadBuiltIn(c.fixture);
    GeneratorOptions options;
    options.Model = c.fp700 ? PrinterModel::FP700 : PrinterModel::FP500;
    options.ZReports = 1200;
    options.Seed = 2024;
    options.FirstDay = QDate(2019, 1, 2);
    return GenerateFiscalMemory(options);
}

class WholeRead : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(WholeRead, ConnectsAndReadsTheFiscalMemoryAsItIs) {
    const PrinterCase& c = GetParam();
    const FiscalMemory memory = MemoryOf(c);
    Rig rig(memory, c.fp700);
    rig.engine.SetHeaderOrder(c.header);
    rig.engine.SetReadChunkSize(c.chunk);
    rig.link->SetBurstSize(c.burst);
    EmulatorFaults faults;
    faults.CorruptionRate = c.corruption;
    faults.LossRate = c.loss;
    faults.NoiseSeed = 11;
    rig.engine.SetFaults(faults);

    ASSERT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csReady);
    EXPECT_EQ(rig.device->FSerialNumber, memory.SerialNumber);
    EXPECT_EQ(rig.device->FLastZ, memory.LastZ());
    EXPECT_EQ(rig.device->FNextZ, memory.LastZ() + 1);
    EXPECT_NEAR(rig.device->FLastZDate, Shown(memory.Clock, memory.ClockHourFlag), 1e-8);
    if (memory.LastZ() > 0) {
        const ZReportRecord& last = memory.ZReports.back();
        EXPECT_NEAR(rig.device->FLastZRecordDate, Shown(last.Stamp, last.HourFlag), 1e-8);
    }
    EXPECT_EQ(rig.device->FZSlot, memory.ZSlot % 9 + 1);
    EXPECT_EQ(rig.device->FSignSlot, memory.SignSlot % 9 + 1);
    EXPECT_EQ(rig.device->FHeaderSlot, memory.HeaderSlot % 9 + 1);

    TZData z;
    TMData m;
    TNData n;
    ASSERT_TRUE(rig.ReadAll(z, m, n));
    ExpectSameZ(z, ExpectedZ(memory));
    EXPECT_EQ(m, ExpectedHeaders(memory));
    EXPECT_EQ(n, ExpectedFaults(memory));
    EXPECT_EQ(rig.device->FLastError, 0);
    // A CMOS reset in the status answer is announced by the next evaluated answer.
    const std::vector<MessageCapture::Message> cmosReset{
        {QStringLiteral("Μηδενισμός μνήμης CMOS"), MessageKind::Warning}};
    EXPECT_EQ(rig.messages.Messages(),
              memory.CmosReset ? cmosReset : std::vector<MessageCapture::Message>{});

    // What went over the line, retransmissions left out.
    std::vector<CasioEmulator::Command> expected{
        {"K", {}},
        {"S", {}},
        {"I", QByteArray::number(memory.LastZ()).rightJustified(4, '0').repeated(2)}};
    expected.push_back({"F", "001"});
    expected.push_back({"I", "0001" + QByteArray::number(memory.LastZ()).rightJustified(4, '0')});
    expected.push_back({"L", {}});
    expected.push_back({"N", {}});
    EXPECT_EQ(rig.engine.Commands(), expected);
    if (c.corruption > 0) {
        EXPECT_GT(rig.engine.Stats().AnswersCorrupted, 0);
        EXPECT_GT(rig.engine.Stats().Retransmissions, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, WholeRead,
    ::testing::Values(
        PrinterCase{"FP500", "fp500-small", false}, PrinterCase{"FP700", "fp700-small", true},
        PrinterCase{"FP600WithoutZReports", "fp600-fresh", false},
        PrinterCase{"FP500AnswersWithTheOtherHeaderOrder", "fp500-small", false,
                    HeaderOrder::AAFD22},
        PrinterCase{"FP700ByteByByteInOddChunks", "fp700-small", true, HeaderOrder::AA22FD, 37, 1},
        PrinterCase{"FP500OnANoisyLine", "fp500-small", false, HeaderOrder::AA22FD, 100, 7, 0.2,
                    0.05},
        PrinterCase{"FP700OnANoisyLine", "fp700-small", true, HeaderOrder::AAFD22, 50, 0, 0.25,
                    0.05},
        PrinterCase{"LargeFP500", "", false, HeaderOrder::AA22FD, 256},
        PrinterCase{"LargeFP700OnANoisyLine", "", true, HeaderOrder::AA22FD, 256, 0, 0.02}),
    [](const auto& info) { return std::string(info.param.legend); });

class Failure : public ::testing::Test {
  protected:
    Rig rig{*FiscalMemory::LoadBuiltIn("fp500-small"), false};

    void Switch(const EmulatorFaults& faults) { rig.engine.SetFaults(faults); }
};

TEST_F(Failure, ASilentPrinterLeavesTheDeviceUninitialised) {
    EmulatorFaults faults;
    faults.Silent = true;
    Switch(faults);
    EXPECT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csNotInitialised);
    EXPECT_EQ(rig.device->FLastZ, -1);
    EXPECT_EQ(rig.device->GuardedSelectFunction(1), grFailed);
    // The opening frame was sent 8 times in each of the two transactions.
    EXPECT_EQ(rig.engine.Stats().FramesReceived, 16);
    EXPECT_FALSE(rig.port->Rts());
}

TEST_F(Failure, APrinterThatNeverRaisesCtsGetsNoFrame) {
    EmulatorFaults faults;
    faults.CtsNeverRises = true;
    Switch(faults);
    EXPECT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csNotInitialised);
    EXPECT_EQ(rig.device->GuardedSelectFunction(1), grFailed);
    EXPECT_TRUE(rig.port->Writes().empty());
    EXPECT_EQ(rig.port->RtsChanges(), (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(Failure, APrinterSwitchedOffIsNotInitialised) {
    rig.engine.SetPowered(false);
    EXPECT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csNotInitialised);
    EXPECT_FALSE(rig.device->CheckConnection());  // DSR is off
    rig.engine.SetPowered(true);
    EXPECT_TRUE(rig.device->CheckConnection());
    EXPECT_EQ(rig.device->FConnectionState, csReady);
    EXPECT_EQ(rig.device->FLastZ, 7);
}

TEST_F(Failure, OnTheWrongPortTheFunctionSelectFails) {
    EmulatorFaults faults;
    faults.WrongPortMode = EmulatorFaults::WrongPort::Unanswered;
    Switch(faults);
    ASSERT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csReady);
    EXPECT_EQ(rig.device->GuardedSelectFunction(1), grFailed);
}

TEST_F(Failure, OnTheWrongPortTheErrorCodeIsRecordedWithoutAMessage) {
    EmulatorFaults faults;
    faults.WrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
    Switch(faults);
    ASSERT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->GuardedSelectFunction(1), grDone);
    EXPECT_EQ(rig.device->FLastError, 123);
    EXPECT_EQ(rig.device->FConnectionState, csDeviceError);
    EXPECT_TRUE(rig.messages.Messages().empty());
}

TEST_F(Failure, ADeviceErrorOnTheFunctionSelectIsShown) {
    rig.engine.FailCommand("F", 21);
    ASSERT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->GuardedSelectFunction(1), grDone);
    EXPECT_EQ(rig.device->FLastError, 21);
    EXPECT_EQ(rig.device->FLastErrorText, QStringLiteral("Απαιτείται Initialize"));
    EXPECT_EQ(rig.device->FConnectionState, csDeviceError);
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.messages.Messages()[0],
              (MessageCapture::Message{QStringLiteral("(21) Απαιτείται Initialize"),
                                       MessageKind::Warning}));
}

TEST_F(Failure, ADeviceErrorOnTheSerialNumberLeavesTheDeviceUninitialised) {
    rig.engine.FailCommand("K", 17);
    EXPECT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FConnectionState, csNotInitialised);
    EXPECT_TRUE(rig.device->FSerialNumber.isEmpty());
    EXPECT_EQ(rig.device->FLastError, 17);
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.messages.Messages()[0].text,
              QStringLiteral("(17) Δεν έχει ορισθεί το Serial Number του μηχανισμού"));
}

TEST_F(Failure, ARefusedZReadFails) {
    ASSERT_EQ(rig.device->Connect(), grDone);
    rig.engine.FailCommand("I", 91);
    TZData z;
    EXPECT_EQ(rig.device->GuardedReadZRecords(1, rig.device->FLastZ, z), grFailed);
    EXPECT_TRUE(z.empty());
}

TEST_F(Failure, APrinterThatFallsSilentInTheMiddleOfAReadFailsIt) {
    ASSERT_EQ(rig.device->Connect(), grDone);
    rig.engine.SetReadChunkSize(50);
    int answers = 0;
    rig.engine.OnOutput = [&] {
        if (++answers == 5) {  // opening, command, three polls
            EmulatorFaults faults;
            faults.Silent = true;
            rig.engine.SetFaults(faults);
        }
    };
    TZData z;
    EXPECT_EQ(rig.device->GuardedReadZRecords(1, rig.device->FLastZ, z), grFailed);
    EXPECT_TRUE(z.empty());
    EXPECT_FALSE(rig.port->Rts());
}

TEST(PrinterState, SigningAndAZReportChangeWhatTheDriverReadsBack) {
    Rig rig(*FiscalMemory::LoadBuiltIn("fp700-small"), true);
    ASSERT_EQ(rig.device->Connect(), grDone);
    QByteArray signature;
    std::int32_t day = 0, total = 0, nextZ = 0;
    TDateTime signedAt = 0;
    QByteArray serial;
    ASSERT_TRUE(rig.device->SignDocument("A document to sign", 0, signature, day, total, signedAt,
                                         serial, nextZ));
    ASSERT_EQ(rig.engine.Memory().DaySignatures.size(), 1u);
    EXPECT_EQ(signature, rig.engine.Memory().DaySignatures[0].Signature);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(total, rig.engine.Memory().TotalSignatures);
    EXPECT_EQ(serial, "CAS70054321");
    EXPECT_EQ(nextZ, 6);
    // Identity, status, last Z record; then the document and its signing.
    ASSERT_EQ(rig.engine.Commands().size(), 5u);
    EXPECT_EQ(rig.engine.Commands()[3], (CasioEmulator::Command{"H1", "A document to sign"}));
    EXPECT_EQ(rig.engine.Commands()[4].Text, "T111");

    QByteArray zSignature, zSignature2;
    std::int32_t zNo = 0;
    TDateTime zAt = 0;
    bool due = true;
    ASSERT_TRUE(rig.device->IssueZReport(zSignature, zSignature2, zNo, zAt, due, 4));
    EXPECT_EQ(zNo, 6);
    EXPECT_EQ(rig.device->FLastZ, 6);
    EXPECT_EQ(rig.engine.Memory().LastZ(), 6);
    EXPECT_EQ(zSignature, rig.engine.Memory().ZReports.back().Signature);
    EXPECT_EQ(zSignature2, rig.engine.Memory().ZReports.back().Signature2);
    EXPECT_NEAR(zAt, Shown(rig.engine.Memory().Clock, 2), 1e-8);

    TZData z;
    EXPECT_EQ(rig.device->GuardedReadZRecords(1, rig.device->FLastZ, z), grDone);
    ExpectSameZ(z, ExpectedZ(rig.engine.Memory()));
    EXPECT_EQ(z.back().Counter1, 1);
}

}  // namespace

namespace {

TEST(PrinterState, SignaturesOfTheDayAreCountedAtConnect) {
    FiscalMemory memory = *FiscalMemory::LoadBuiltIn("fp500-small");
    for (int i = 1; i <= 3; ++i)
        memory.DaySignatures.push_back(
            {QByteArray(40, char('A' + i)), memory.Clock, 0, i, memory.TotalSignatures + i});
    Rig rig(memory, false);
    ASSERT_EQ(rig.device->Connect(), grDone);
    EXPECT_EQ(rig.device->FDaySignatures, 3);
    EXPECT_EQ(rig.device->FSignCountAtZ, 3);
    EXPECT_EQ(rig.engine.Commands().back(), (CasioEmulator::Command{"X0001", {}}));
}

}  // namespace
