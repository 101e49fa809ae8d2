#include <string>

#include "casio/TCasioFP700DM.h"
#include "serial/SerialPortFactory.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

namespace {

using Event = ScriptedSerialPort::EventKind;

TEST_F(CasioTest, CreationGivesTheComponentsAndTheDefaults) {
    EXPECT_EQ(device->ComPort, port);
    EXPECT_EQ(port->parent(), device);
    ASSERT_NE(device->ProcessTimer, nullptr);
    EXPECT_EQ(device->ProcessTimer->parent(), device);
    EXPECT_EQ(device->ProcessTimer->interval(), 0) << "cuts frames as soon as the burst is handled";
    EXPECT_FALSE(device->ProcessTimer->enabled());
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(device->FComNumber, 1);
    EXPECT_EQ(device->FBaud, 38400);
    EXPECT_EQ(device->FParity, "N");
    EXPECT_EQ(device->FDataBits, 8);
    EXPECT_EQ(device->FStopBits, 1);
    EXPECT_EQ(device->FConnectionState, csNotConnected);
    EXPECT_EQ(device->FLastCommTime, 0);
}

TEST(CasioCreation, WithoutAPortTheDriverMakesOne) {
    ScriptedSerialPort* made = nullptr;
    SetSerialPortMaker([&](QObject* parent) { return made = new ScriptedSerialPort(parent); });
    auto* device = TDigitalSignDM::CreateDevice<TCasioFP700DM>(nullptr);
    SetSerialPortMaker({});
    EXPECT_EQ(device->ComPort, made);
    EXPECT_EQ(made->parent(), device);
    EXPECT_EQ(device->FBaud, 38400);
    delete device;
}

TEST_F(CasioTest, OpenPortHandsTheSettingsToThePort) {
    device->FComNumber = 7;
    device->FBaud = 9600;
    device->FDataBits = 7;
    device->FStopBits = 2;
    EXPECT_TRUE(device->OpenPort());
    EXPECT_EQ(port->portNumber(), 7);
    EXPECT_EQ(port->baudRate(), 9600);
    EXPECT_EQ(port->dataBits(), 7);
    EXPECT_EQ(port->stopBits(), 2);
    EXPECT_EQ(port->parity(), Parity::None);
}

struct ParityCase {
    std::string name;
    QByteArray letter;
    Parity before;
    Parity after;
};

class ParityTest : public CasioTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(ParityTest, TheFirstLetterChoosesTheParity) {
    port->setParity(GetParam().before);
    device->FParity = GetParam().letter;
    EXPECT_TRUE(device->OpenPort());
    EXPECT_EQ(port->parity(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, ParityTest,
    ::testing::Values(ParityCase{"LowerE", "e", Parity::None, Parity::Even},
                      ParityCase{"UpperE", "E", Parity::None, Parity::Even},
                      ParityCase{"LowerO", "o", Parity::Even, Parity::Odd},
                      ParityCase{"UpperN", "N", Parity::Odd, Parity::None},
                      ParityCase{"LowerN", "n", Parity::Even, Parity::None},
                      ParityCase{"EmptyKeeps", "", Parity::Odd, Parity::Odd},
                      ParityCase{"OtherLetterKeeps", "M", Parity::Even, Parity::Even},
                      ParityCase{"FreshPortHasNone", "x", Parity::None, Parity::None}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, APortThatCannotOpenIsTriedTwiceWithAWaitAfterEachFailure) {
    port->FailOpen(5, "No such file or directory");
    const std::uint32_t start = Ms();
    EXPECT_FALSE(device->OpenPort());
    EXPECT_EQ(port->OpenAttempts(), 2);
    EXPECT_EQ(device->FConnectionState, csPortNotOpened);
    EXPECT_GE(TicksSince(start), 2 * 9);
    EXPECT_LE(TicksSince(start), 2 * 10 + 1);
    EXPECT_EQ(port->lastOpenError(), "No such file or directory");
    EXPECT_TRUE(port->RtsChanges().empty());
}

TEST_F(CasioTest, ASecondAttemptThatOpensSucceeds) {
    port->FailOpen(1);
    const std::uint32_t start = Ms();
    EXPECT_TRUE(device->OpenPort());
    EXPECT_EQ(port->OpenAttempts(), 2);
    EXPECT_GE(TicksSince(start), 9);
    EXPECT_EQ(device->FConnectionState, csReady);
    ASSERT_EQ(port->Events().size(), 3u);
    EXPECT_EQ(port->Events()[0].kind, Event::Open);
    EXPECT_EQ(port->Events()[1].kind, Event::Rts);
    EXPECT_FALSE(port->Events()[1].on);
    EXPECT_EQ(port->Events()[2].kind, Event::Dtr);
    EXPECT_TRUE(port->Events()[2].on);
}

TEST_F(CasioTest, ConnectWithAPortThatCannotOpenFails) {
    port->FailOpen(2);
    EXPECT_EQ(device->Connect(), grFailed);
    EXPECT_EQ(device->FConnectionState, csPortNotOpened);
    EXPECT_EQ(device->FLastZ, 0);  // no initialisation ran
}

TEST_F(CasioTest, ConnectWithASilentPrinterStillSucceeds) {
    port->SetCtsFollowsRts(true);
    ScriptedPrinter printer(*port);
    printer.stayQuiet = [](const QByteArray&) { return true; };
    const std::uint32_t start = Ms();
    EXPECT_EQ(device->Connect(), grDone);
    EXPECT_GE(TicksSince(start), 36);
    EXPECT_EQ(device->FConnectionState, csNotInitialised);
    EXPECT_EQ(device->FLastZ, -1);
    // The identity command fails first, so the status command is never sent.
    for (const QByteArray& frame : port->Writes())
        EXPECT_FALSE(frame.contains("wS")) << frame.toHex(' ').toStdString();
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CasioTest, CheckConnectionWithDsrOffChangesNothing) {
    SetNowSource([] { return At(2025, 1, 2); });
    device->FLastCommTime = 5;
    device->FConnectionState = csDeviceError;
    EXPECT_FALSE(device->CheckConnection());  // the port is closed
    port->open();
    port->SetDsr(false);
    EXPECT_FALSE(device->CheckConnection());
    EXPECT_EQ(device->FLastCommTime, 5);
    EXPECT_EQ(device->FConnectionState, csDeviceError);
}

TEST_F(CasioTest, CheckConnectionReevaluatesTheFlagsWithoutACommand) {
    SetNowSource([] { return At(2025, 1, 2, 3, 4, 5); });
    port->open();
    port->ClearEvents();
    device->FConnectionState = csReady;
    device->FFiscalFlag = true;
    EXPECT_TRUE(device->CheckConnection());
    EXPECT_TRUE(port->Events().empty());
    EXPECT_EQ(device->FLastCommTime, At(2025, 1, 2, 3, 4, 5));
    EXPECT_TRUE(device->FStatusFlags[sfCmosReset]);
    EXPECT_EQ(messages.Messages(),
              (std::vector<MessageCapture::Message>{
                  {QStringLiteral("Μηδενισμός μνήμης CMOS"), MessageKind::Warning}}));
}

TEST_F(CasioTest, CheckConnectionClearsAReportedError) {
    port->open();
    device->FConnectionState = csDeviceError;
    device->FLastError = 21;
    device->FLastErrorText = QStringLiteral("Απαιτείται Initialize");
    EXPECT_TRUE(device->CheckConnection());
    EXPECT_EQ(device->FConnectionState, csReady);
    EXPECT_EQ(device->FLastError, 0);
    EXPECT_EQ(device->FLastErrorText, QString());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CasioTest, CheckConnectionInitialisesAgainAfterASilentStart) {
    for (std::uint8_t state : {std::uint8_t(csNotInitialised), std::uint8_t(4)}) {
        port->open();
        port->SetCtsFollowsRts(true);
        ScriptedPrinter printer(*port);
        printer.stayQuiet = [](const QByteArray&) { return true; };
        device->FConnectionState = state;
        EXPECT_FALSE(device->CheckConnection());
        EXPECT_EQ(device->FConnectionState, state);
    }
}

TEST_F(CasioTest, ClosePortAlwaysSucceeds) {
    EXPECT_TRUE(device->ClosePort());
    EXPECT_TRUE(device->OpenPort());
    EXPECT_TRUE(device->ClosePort());
    EXPECT_FALSE(port->isOpen());
}

}  // namespace
