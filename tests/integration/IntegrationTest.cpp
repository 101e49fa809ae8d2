#include <gtest/gtest.h>

#include <memory>

#include "casio/CasioDriver.h"
#include "common/DateTime.h"
#include "device/ExchangeRecorder.h"
#include "emulator/CasioEmulator.h"
#include "emulator/MemoryGenerator.h"
#include "tests/support/EmulatorLink.h"
#include "tests/support/Fp700Driver.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;
using namespace korvalen::emu;

// Whole driver operations against the emulated printer, over the scripted port.

namespace {

DateTime shown(const QDateTime& stamp, int hourFlag) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    const DateTime value =
        encodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), 0, 0}).value();
    return hourFlag == 2 ? value + OneHour : value;
}

// What the driver should make of the printer's records.
std::vector<ZRecord> expectedZ(const FiscalMemory& m) {
    std::vector<ZRecord> records;
    for (const ZReportRecord& z : m.zReports) {
        ZRecord r;
        r.zNo = z.zNo;
        r.zDate = shown(z.stamp, z.hourFlag);
        r.ds = z.signature;
        if (m.model == PrinterModel::FP700) r.ds2 = z.signature2;
        r.gpn = z.gpn;
        r.counter1 = z.counter1;
        r.disconnections = z.disconnections;
        r.counter3 = z.counter3;
        r.counter4 = z.counter4;
        records.push_back(r);
    }
    return records;
}

std::vector<korvalen::HeaderChangeRecord> expectedHeaders(const FiscalMemory& m) {
    std::vector<korvalen::HeaderChangeRecord> records;
    for (const emu::HeaderChangeRecord& h : m.headerChanges) {
        korvalen::HeaderChangeRecord record{h.zNo, h.count, {}};
        // The six lines as the block carries them, padded to 24 bytes.
        const QByteArray block = FiscalMemory::headerBlock(h);
        for (int line = 0; line < korvalen::HeaderLineCount; ++line)
            record.headerLines[std::size_t(line)] = block.mid(6 + 24 * line, 24);
        records.push_back(record);
    }
    return records;
}

std::vector<korvalen::FaultRecord> expectedFaults(const FiscalMemory& m) {
    std::vector<korvalen::FaultRecord> records;
    for (const emu::FaultRecord& f : m.faults)
        records.push_back({f.zNo, f.thirdCount, f.interventions, f.faults});
    return records;
}

// Date-times are compared to the millisecond; everything else exactly.
void expectSameZ(const std::vector<ZRecord>& actual, const std::vector<ZRecord>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ZRecord a = actual[i];
        EXPECT_NEAR(a.zDate, expected[i].zDate, 1e-8) << "Z " << expected[i].zNo;
        a.zDate = expected[i].zDate;
        EXPECT_EQ(a, expected[i]) << "Z " << expected[i].zNo;
    }
}

// A driver of the given kind wired to an emulated printer.
class Rig {
  public:
    Rig(FiscalMemory memory, bool fp700) : engine(std::move(memory)) {
        port = new ScriptedSerialPort;
        link = std::make_unique<EmulatorLink>(*port, engine);
        device = new CasioDriver(nullptr, &messages, port,
                                 fp700 ? PrinterType::CasioFp700 : PrinterType::CasioFp500);
        device->setClock(clock);
    }
    ~Rig() {
        delete device;  // frees the port too
        link.reset();
    }

    // The window's read: function select, then the three reads, each only after the last.
    bool readAll(std::vector<ZRecord>& z, std::vector<korvalen::HeaderChangeRecord>& m,
                 std::vector<korvalen::FaultRecord>& n) {
        if (!device->selectFunction(1) || device->lastError() != 0) return false;
        const auto zRead = device->readZRange(1, device->lastZ());
        const auto mRead = zRead ? device->readHeaderChangeList() : DeviceFailure{};
        const auto nRead = mRead ? device->readFaultList() : DeviceFailure{};
        if (!nRead) return false;
        z = zRead.value();
        m = mRead.value();
        n = nRead.value();
        return true;
    }

    ManualTickSource clock;
    MessageCapture messages;
    CasioEmulator engine;
    ScriptedSerialPort* port = nullptr;
    std::unique_ptr<EmulatorLink> link;
    CasioDriver* device = nullptr;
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

FiscalMemory memoryOf(const PrinterCase& c) {
    if (*c.fixture) return *FiscalMemory::loadBuiltIn(c.fixture);
    GeneratorOptions options;
    options.model = c.fp700 ? PrinterModel::FP700 : PrinterModel::FP500;
    options.zReports = 1200;
    options.seed = 2024;
    options.firstDay = QDate(2019, 1, 2);
    return generateFiscalMemory(options);
}

class WholeRead : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(WholeRead, ConnectsAndReadsTheFiscalMemoryAsItIs) {
    const PrinterCase& c = GetParam();
    const FiscalMemory memory = memoryOf(c);
    Rig rig(memory, c.fp700);
    rig.engine.setHeaderOrder(c.header);
    rig.engine.setReadChunkSize(c.chunk);
    rig.link->setBurstSize(c.burst);
    EmulatorFaults faults;
    faults.corruptionRate = c.corruption;
    faults.lossRate = c.loss;
    faults.noiseSeed = 11;
    rig.engine.setFaults(faults);

    ASSERT_TRUE(rig.device->connect().lineOpen);
    EXPECT_EQ(rig.device->state().connectionState, ConnectionState::Ready);
    EXPECT_EQ(rig.device->state().serialNumber, memory.serialNumber);
    EXPECT_EQ(rig.device->state().lastZ, memory.lastZ());
    EXPECT_EQ(rig.device->state().nextZ, memory.lastZ() + 1);
    EXPECT_NEAR(rig.device->state().lastZDate, shown(memory.clock, memory.clockHourFlag), 1e-8);

    std::vector<ZRecord> z;
    std::vector<korvalen::HeaderChangeRecord> m;
    std::vector<korvalen::FaultRecord> n;
    ASSERT_TRUE(rig.readAll(z, m, n));
    expectSameZ(z, expectedZ(memory));
    EXPECT_EQ(m, expectedHeaders(memory));
    EXPECT_EQ(n, expectedFaults(memory));
    EXPECT_EQ(rig.device->state().lastError, 0);
    // A CMOS reset in the status answer is announced by the next evaluated answer.
    const std::vector<MessageCapture::Message> cmosReset{
        {QStringLiteral("Μηδενισμός μνήμης CMOS"), MessageKind::Warning}};
    EXPECT_EQ(rig.messages.messages(),
              memory.cmosReset ? cmosReset : std::vector<MessageCapture::Message>{});

    // What went over the line, retransmissions left out.
    std::vector<CasioEmulator::Command> expected{
        {"K", {}},
        {"S", {}},
        {"I", QByteArray::number(memory.lastZ()).rightJustified(4, '0').repeated(2)}};
    expected.push_back({"F", "001"});
    expected.push_back({"I", "0001" + QByteArray::number(memory.lastZ()).rightJustified(4, '0')});
    expected.push_back({"L", {}});
    expected.push_back({"N", {}});
    EXPECT_EQ(rig.engine.commands(), expected);
    if (c.corruption > 0) {
        EXPECT_GT(rig.engine.stats().answersCorrupted, 0);
        EXPECT_GT(rig.engine.stats().retransmissions, 0);
    }

    if (memory.lastZ() > 0) {
        // The last Z report's date, which the 24-hour rule reads against the printer's clock.
        const ZReportRecord& last = memory.zReports.back();
        const auto lastZ = rig.device->readZReport(0);
        ASSERT_TRUE(lastZ);
        EXPECT_NEAR(lastZ.value().zDateTime, shown(last.stamp, last.hourFlag), 1e-8);
    }

    // The slots seeded from the status: the ones a signing, a header write and a Z report use.
    const size_t before = rig.engine.commands().size();
    rig.device->signDocument("DOCUMENT", SignClosing::U);
    rig.device->writeHeaderLines({});
    rig.device->issueZReport(ZReportGap::Issue);
    std::vector<QByteArray> slotCommands;
    for (size_t i = before; i < rig.engine.commands().size(); ++i) {
        const QByteArray& text = rig.engine.commands()[i].text;
        if (text.startsWith('H') || text.startsWith('M') || text.startsWith('Z'))
            slotCommands.push_back(text);
    }
    ASSERT_GE(slotCommands.size(), 3u);
    EXPECT_EQ(slotCommands[0], "H" + QByteArray::number(memory.signSlot % 9 + 1));
    EXPECT_EQ(slotCommands[1], "M" + QByteArray::number(memory.headerSlot % 9 + 1));
    EXPECT_EQ(slotCommands[2], "Z" + QByteArray::number(memory.zSlot % 9 + 1));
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
    Rig rig_{*FiscalMemory::loadBuiltIn("fp500-small"), false};

    void Switch(const EmulatorFaults& faults) { rig_.engine.setFaults(faults); }
};

TEST_F(Failure, ASilentPrinterLeavesTheDeviceUninitialised) {
    EmulatorFaults faults;
    faults.silent = true;
    Switch(faults);
    EXPECT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::NotInitialised);
    EXPECT_EQ(rig_.device->state().lastZ, -1);
    EXPECT_FALSE(rig_.device->selectFunction(1));
    // The opening frame was sent 8 times in each of the two transactions.
    EXPECT_EQ(rig_.engine.stats().framesReceived, 16);
    EXPECT_FALSE(rig_.port->rts());
}

TEST_F(Failure, APrinterThatNeverRaisesCtsGetsNoFrame) {
    EmulatorFaults faults;
    faults.ctsNeverRises = true;
    Switch(faults);
    EXPECT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::NotInitialised);
    EXPECT_FALSE(rig_.device->selectFunction(1));
    EXPECT_TRUE(rig_.port->writes().empty());
    EXPECT_EQ(rig_.port->rtsChanges(), (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(Failure, APrinterSwitchedOffIsNotInitialised) {
    rig_.engine.setPowered(false);
    EXPECT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::NotInitialised);
    rig_.engine.setPowered(true);
    EXPECT_TRUE(rig_.device->connect().answered);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::Ready);
    EXPECT_EQ(rig_.device->state().lastZ, 7);
}

TEST_F(Failure, OnTheWrongPortTheFunctionSelectFails) {
    EmulatorFaults faults;
    faults.wrongPortMode = EmulatorFaults::WrongPort::Unanswered;
    Switch(faults);
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::Ready);
    EXPECT_FALSE(rig_.device->selectFunction(1));
}

TEST_F(Failure, OnTheWrongPortTheErrorCodeIsRecordedWithoutAMessage) {
    EmulatorFaults faults;
    faults.wrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
    Switch(faults);
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_TRUE(rig_.device->selectFunction(1));
    EXPECT_EQ(rig_.device->state().lastError, 123);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::DeviceError);
    EXPECT_TRUE(rig_.messages.messages().empty());
}

TEST_F(Failure, ADeviceErrorOnTheFunctionSelectIsShown) {
    rig_.engine.failCommand("F", 21);
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_TRUE(rig_.device->selectFunction(1));
    EXPECT_EQ(rig_.device->state().lastError, 21);
    EXPECT_EQ(rig_.device->state().lastErrorText, QStringLiteral("Απαιτείται Initialize"));
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::DeviceError);
    ASSERT_EQ(rig_.messages.messages().size(), 1u);
    EXPECT_EQ(rig_.messages.messages()[0],
              (MessageCapture::Message{QStringLiteral("(21) Απαιτείται Initialize"),
                                       MessageKind::Warning}));
}

TEST_F(Failure, ADeviceErrorOnTheSerialNumberLeavesTheDeviceUninitialised) {
    rig_.engine.failCommand("K", 17);
    EXPECT_TRUE(rig_.device->connect().lineOpen);
    EXPECT_EQ(rig_.device->state().connectionState, ConnectionState::NotInitialised);
    EXPECT_TRUE(rig_.device->state().serialNumber.isEmpty());
    EXPECT_EQ(rig_.device->state().lastError, 17);
    ASSERT_EQ(rig_.messages.messages().size(), 1u);
    EXPECT_EQ(rig_.messages.messages()[0].text,
              QStringLiteral("(17) Δεν έχει ορισθεί το Serial Number του μηχανισμού"));
}

TEST_F(Failure, ARefusedZReadFails) {
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    rig_.engine.failCommand("I", 91);
    EXPECT_FALSE(rig_.device->readZRange(1, rig_.device->lastZ()));
}

TEST_F(Failure, APrinterThatFallsSilentInTheMiddleOfAReadFailsIt) {
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    rig_.engine.setReadChunkSize(50);
    int answers = 0;
    rig_.engine.onOutput = [&] {
        if (++answers == 5) {  // opening, command, three polls
            EmulatorFaults faults;
            faults.silent = true;
            rig_.engine.setFaults(faults);
        }
    };
    EXPECT_FALSE(rig_.device->readZRange(1, rig_.device->lastZ()));
    EXPECT_FALSE(rig_.port->rts());
}

// Counts the frames that got their answer.
class ExchangeCount : public ExchangeRecorder {
  public:
    void onTransaction(const QByteArray&, const QByteArray&) override {}
    void onExchange(const QByteArray&, const QByteArray&, int) override { ++exchanges; }
    int exchanges = 0;
};

// A poll held up on its way is sent again; the printer answers every copy once they come, and
// the copies' answers must not pass for the answers to the polls after it.
TEST_F(Failure, AFrameHeldUpOnItsWayGetsItsAnswerOnce) {
    ExchangeCount count;
    rig_.device->setRecorder(&count);
    rig_.engine.setReadChunkSize(50);
    const FiscalMemory memory = rig_.engine.memory();
    ASSERT_TRUE(rig_.device->connect().lineOpen);
    int polls = 0;
    rig_.link->holdFrame(
        [&](const QByteArray& frame) {
            return frameControl(frame) == LinkControl::Poll && ++polls == 3;
        },
        3);
    std::vector<ZRecord> z;
    std::vector<korvalen::HeaderChangeRecord> m;
    std::vector<korvalen::FaultRecord> n;
    ASSERT_TRUE(rig_.readAll(z, m, n));
    expectSameZ(z, expectedZ(memory));
    EXPECT_EQ(rig_.engine.stats().retransmissions, 2);
    // Two of the printer's answers were no frame's answer: the late copies, dropped.
    EXPECT_EQ(rig_.engine.stats().answersSent - count.exchanges, 2);
    rig_.device->setRecorder(nullptr);
}

TEST(PrinterState, SigningAndAZReportChangeWhatTheDriverReadsBack) {
    Rig rig(*FiscalMemory::loadBuiltIn("fp700-small"), true);
    ASSERT_TRUE(rig.device->connect().lineOpen);
    const auto signed_ = rig.device->signDocument("A document to sign", SignClosing::T);
    ASSERT_TRUE(signed_);
    ASSERT_EQ(rig.engine.memory().daySignatures.size(), 1u);
    EXPECT_EQ(signed_.value().signature, rig.engine.memory().daySignatures[0].signature);
    EXPECT_EQ(signed_.value().daySignatures, 1);
    EXPECT_EQ(signed_.value().totalSignatures, rig.engine.memory().totalSignatures);
    EXPECT_EQ(signed_.value().serialNumber, "CAS70054321");
    EXPECT_EQ(signed_.value().nextZ, 6);
    // Identity, status, last Z record; then the document and its signing.
    ASSERT_EQ(rig.engine.commands().size(), 5u);
    EXPECT_EQ(rig.engine.commands()[3], (CasioEmulator::Command{"H1", "A document to sign"}));
    EXPECT_EQ(rig.engine.commands()[4].text, "T111");

    const auto issued = rig.device->issueZReport(ZReportGap::Issue);
    ASSERT_TRUE(issued);
    EXPECT_FALSE(issued.value().due);
    const ZReportFields& report = issued.value().report;
    EXPECT_EQ(report.zNo, 6);
    EXPECT_EQ(rig.device->lastZ(), 6);
    EXPECT_EQ(rig.engine.memory().lastZ(), 6);
    EXPECT_EQ(report.signature, rig.engine.memory().zReports.back().signature);
    EXPECT_EQ(report.signature2, rig.engine.memory().zReports.back().signature2);
    EXPECT_NEAR(report.zDateTime, shown(rig.engine.memory().clock, 2), 1e-8);

    const auto z = rig.device->readZRange(1, rig.device->lastZ());
    ASSERT_TRUE(z);
    expectSameZ(z.value(), expectedZ(rig.engine.memory()));
    EXPECT_EQ(z.value().back().counter1, 1);
}

}  // namespace

namespace {

// The printer's other operations against the emulated printer: what each sends is what the
// printer takes, and what each gives back is what the printer holds.
TEST(PrinterState, HeaderLinesSingleReadsAndReportsAgreeWithThePrinter) {
    Rig rig(*FiscalMemory::loadBuiltIn("fp700-small"), true);
    ASSERT_TRUE(rig.device->connect().answered);
    const ZReportRecord last = rig.engine.memory().zReports.back();

    const auto z = rig.device->readZReport(0);
    ASSERT_TRUE(z);
    EXPECT_EQ(z.value().zNo, last.zNo);
    EXPECT_EQ(z.value().signature, last.signature);
    EXPECT_EQ(z.value().signature2, last.signature2);
    EXPECT_EQ(z.value().counter5, last.counter5);
    EXPECT_EQ(z.value().gpn, last.gpn);
    EXPECT_NEAR(z.value().zDateTime, shown(last.stamp, last.hourFlag), 1e-8);
    EXPECT_EQ(z.value().serialNumber, "CAS70054321");

    QByteArray lines;
    for (const char* line : {"KORVALEN", "ODOS 1", "ATHINA", "AFM 123", "DOY A", "TEL 210"})
        lines += "\r\n" + QByteArray(line) + "\r\n";
    const std::size_t changes = rig.engine.memory().headerChanges.size();
    ASSERT_TRUE(rig.device->writeHeaderLines(lines));
    EXPECT_EQ(rig.device->lastError(), 0);
    ASSERT_EQ(rig.engine.memory().headerChanges.size(), changes + 1);
    const auto headers = rig.device->readHeaderChangeList();
    ASSERT_TRUE(headers);
    ASSERT_EQ(headers.value().size(), changes + 1);
    EXPECT_EQ(headers.value().back().headerLines[0], QByteArray("KORVALEN").leftJustified(24));
    EXPECT_EQ(headers.value().back().headerLines[5], QByteArray("TEL 210").leftJustified(24));

    const auto signedDocument = rig.device->signDocument("A document to sign", SignClosing::U);
    ASSERT_TRUE(signedDocument);
    const auto readBack = rig.device->readSignature(1);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack.value().signature, signedDocument.value().signature);
    EXPECT_EQ(readBack.value().daySignatures, 1);
    EXPECT_EQ(readBack.value().totalSignatures, signedDocument.value().totalSignatures);

    EXPECT_TRUE(rig.device->printReportByZ(1, last.zNo));
    EXPECT_TRUE(rig.device->printReportByDate(shown(last.stamp, 0) - 3, shown(last.stamp, 0)));
    EXPECT_EQ(rig.device->lastError(), 0);
    const auto& commands = rig.engine.commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2].text, "B");
    EXPECT_EQ(commands[commands.size() - 2].data.left(4), "0001");
    EXPECT_EQ(commands.back().data.left(4), "0002");
}

TEST(PrinterState, SignaturesOfTheDayAreCountedAtConnect) {
    FiscalMemory memory = *FiscalMemory::loadBuiltIn("fp500-small");
    for (int i = 1; i <= 3; ++i)
        memory.daySignatures.push_back(
            {QByteArray(40, char('A' + i)), memory.clock, 0, i, memory.totalSignatures + i});
    Rig rig(memory, false);
    ASSERT_TRUE(rig.device->connect().lineOpen);
    const size_t commandsAtConnect = rig.engine.commands().size();
    EXPECT_EQ(rig.device->state().daySignatures, 3);
    EXPECT_EQ(rig.engine.commands().back(), (CasioEmulator::Command{"X0001", {}}));
    // The count taken at connection is the confirmed one: a "T" signing keeps the seeded slot.
    rig.device->signDocument("DOCUMENT", SignClosing::T);
    ASSERT_GT(rig.engine.commands().size(), commandsAtConnect);
    EXPECT_EQ(rig.engine.commands().at(commandsAtConnect).text,
              "H" + QByteArray::number(memory.signSlot % 9 + 1));
}

}  // namespace
