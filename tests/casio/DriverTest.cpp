/*
 * Runs a CasioDriver against a scripted serial port and checks the settings it hands over, how
 * opening and connecting end, and how a printer's error reaches the state and the user. A test
 * first scripts the port or the ScriptedPrinter, then calls a driver operation, then reads the
 * driver's state, the port's recorded events and the captured messages. The fixture's manual clock
 * runs the waits, so elapsed time is counted in ticks from a value of ms() taken before the call.
 * Tests about answers open the port with openLine(), which leaves the driver's own opening steps
 * out.
 */
#include <functional>
#include <string>
#include <vector>

#include "serial/SerialPortFactory.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/Fp700Driver.h"

using namespace korvalen;

namespace {

using Event = ScriptedSerialPort::EventKind;

TEST_F(CasioTest, CreationGivesTheComponentsAndTheDefaults) {
    EXPECT_EQ(device_->port(), port_);
    // The driver is the port's QObject parent, so deleting the driver deletes the port as well;
    // that is why the fixture deletes the driver alone.
    EXPECT_EQ(port_->parent(), device_);
    EXPECT_FALSE(port_->isOpen());
    EXPECT_EQ(device_->state().comNumber, 1);
    EXPECT_EQ(device_->state().baud, 38400);
    EXPECT_EQ(device_->state().parity, "N");
    EXPECT_EQ(device_->state().dataBits, 8);
    EXPECT_EQ(device_->state().stopBits, 1);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::NotConnected);
    EXPECT_EQ(device_->state().lastCommTime, 0);
}

TEST(CasioCreation, WithoutAPortTheDriverMakesOne) {
    ScriptedSerialPort* made = nullptr;
    setSerialPortMaker([&](QObject* parent) { return made = new ScriptedSerialPort(parent); });
    auto* device = new Fp700Driver(nullptr);
    // Cleared as soon as the driver exists: the maker captures a local variable of this test and
    // must not outlive it or serve later tests.
    setSerialPortMaker({});
    EXPECT_EQ(device->port(), made);
    EXPECT_EQ(made->parent(), device);
    EXPECT_EQ(device->state().baud, 38400);
    delete device;
}

TEST_F(CasioTest, OpenPortHandsTheSettingsToThePort) {
    device_->setComNumber(7);
    device_->setBaud(9600);
    device_->setDataBits(7);
    device_->setStopBits(2);
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->portNumber(), 7);
    EXPECT_EQ(port_->baudRate(), 9600);
    EXPECT_EQ(port_->dataBits(), 7);
    EXPECT_EQ(port_->stopBits(), 2);
    // No parity was set here, so this is the default letter "N" carried to the port.
    EXPECT_EQ(port_->parity(), Parity::None);
}

// The port starts with one parity and the driver is given a letter; the port's parity is read
// after openPort(). Starting from a value other than the expected one shows that the letter did
// the work: "o" turns Even into Odd, while "M" must leave Even as it was.
struct ParityCase {
    std::string name;
    QByteArray letter;
    Parity before;
    Parity after;
};

class ParityTest : public CasioTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(ParityTest, TheFirstLetterChoosesTheParity) {
    port_->setParity(GetParam().before);
    device_->setParity(GetParam().letter);
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->parity(), GetParam().after);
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
    // Five failures are scripted though two attempts are expected, so a third attempt would fail
    // too and show in the count.
    port_->failOpen(5, "No such file or directory");
    const std::uint32_t start = ms();
    EXPECT_FALSE(device_->openPort());
    EXPECT_EQ(port_->openAttempts(), 2);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::PortNotOpened);
    // Each failed attempt waits 9 ticks, and a wait ends on a tick boundary, so it can take up to
    // one tick more. Two waits therefore last between 18 and 20 ticks, and the upper bound of 21
    // leaves one to spare.
    EXPECT_GE(ticksSince(start), 2 * 9);
    EXPECT_LE(ticksSince(start), 2 * 10 + 1);
    EXPECT_EQ(port_->lastOpenError(), "No such file or directory");
    // RTS is left alone when the port never opened.
    EXPECT_TRUE(port_->rtsChanges().empty());
}

TEST_F(CasioTest, ASecondAttemptThatOpensSucceeds) {
    port_->failOpen(1);
    const std::uint32_t start = ms();
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->openAttempts(), 2);
    EXPECT_GE(ticksSince(start), 9);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::Ready);
    // Three events mean that the refused attempt recorded none. The order matters: RTS is put off
    // before DTR is raised, so opening does not claim the line.
    ASSERT_EQ(port_->events().size(), 3u);
    EXPECT_EQ(port_->events()[0].kind, Event::Open);
    EXPECT_EQ(port_->events()[1].kind, Event::Rts);
    EXPECT_FALSE(port_->events()[1].on);
    EXPECT_EQ(port_->events()[2].kind, Event::Dtr);
    EXPECT_TRUE(port_->events()[2].on);
}

TEST_F(CasioTest, ConnectWithAPortThatCannotOpenFails) {
    // Two failures use up both attempts that openPort() makes.
    port_->failOpen(2);
    const Connection connection = device_->connect();
    EXPECT_FALSE(connection.lineOpen);
    EXPECT_FALSE(connection.answered);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::PortNotOpened);
    // Zero is the value from before any initialisation; a failed initialisation leaves -1, as the
    // next test shows.
    EXPECT_EQ(device_->state().lastZ, 0);  // no initialisation ran
}

TEST_F(CasioTest, ConnectWithASilentPrinterStillSucceeds) {
    // CTS answers RTS, so the line can be claimed and the failure comes from the missing answers
    // alone.
    port_->setCtsFollowsRts(true);
    ScriptedPrinter printer(*port_);
    printer.stayQuiet = [](const QByteArray&) { return true; };
    const std::uint32_t start = ms();
    const Connection connection = device_->connect();
    EXPECT_TRUE(connection.lineOpen);
    EXPECT_FALSE(connection.answered);
    // The open port settles for 36 ticks before the first command; the unanswered repeats come on
    // top, hence only a lower bound.
    EXPECT_GE(ticksSince(start), 36);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::NotInitialised);
    EXPECT_EQ(device_->state().lastZ, -1);
    // The identity command fails first, so the status command is never sent.
    for (const QByteArray& frame : port_->writes())
        EXPECT_FALSE(frame.contains("wS")) << frame.toHex(' ').toStdString();
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(CasioTest, ClosePortClosesAnOpenPortAndLeavesAClosedOne) {
    // Closing before any open must do no harm, and the driver must still open afterwards.
    device_->closePort();
    EXPECT_TRUE(device_->openPort());
    device_->closePort();
    EXPECT_FALSE(port_->isOpen());
}

// ---- What the printer answers, read into the state by the driver's own operations ----

const QString NeedsInitialize = QStringLiteral("Απαιτείται Initialize");

TEST_F(CasioTest, AnAnswersErrorIsReadIntoTheStateAndShownOnce) {
    // A fixed time makes lastCommTime comparable exactly; the fixture's destructor takes the
    // source away again.
    setNowSource([] { return at(2025, 3, 14, 10, 30); });
    openLine();
    ScriptedPrinter printer(*port_);
    // The scripted printer is told how many data bytes follow the command text, three for
    // selecting a function.
    printer.commandDataLength = 3;
    printer.commandText = "#021";
    // Answered is done: the printer's error is the caller's to see in the state.
    EXPECT_TRUE(device_->selectFunction(1));
    EXPECT_EQ(device_->lastError(), 21);
    EXPECT_EQ(device_->state().lastErrorText, NeedsInitialize);
    EXPECT_EQ(device_->connectionState(), ConnectionState::DeviceError);
    EXPECT_EQ(device_->state().lastCommTime, at(2025, 3, 14, 10, 30));
    // The same error a second time adds no message, so the list below still holds one entry after
    // two refused commands.
    EXPECT_TRUE(device_->selectFunction(1));
    EXPECT_EQ(
        messages_.messages(),
        (std::vector<MessageCapture::Message>{{"(21) " + NeedsInitialize, MessageKind::Warning}}));

    // An answer without an error clears the code and the text and brings the state back to Ready,
    // without a message of its own.
    printer.commandText = "000";
    EXPECT_TRUE(device_->selectFunction(1));
    EXPECT_EQ(device_->lastError(), 0);
    EXPECT_EQ(device_->state().lastErrorText, QString());
    EXPECT_EQ(device_->connectionState(), ConnectionState::Ready);
    EXPECT_EQ(messages_.messages().size(), 1u);
}

struct RefusedReadCase {
    // Each read has its own result type, so the function reduces it to the DeviceFailure that all
    // cases share. The data length is 8 for the range, which sends its two ends, and 0 for the
    // lists, which send none.
    const char* name;
    std::function<DeviceFailure(CasioDriver&)> read;
    int commandDataLength;
};

class RefusedReadTest : public CasioTest, public ::testing::WithParamInterface<RefusedReadCase> {};

// A refused read has no data: polling it would find the end mark, the mark of an empty list.
TEST_P(RefusedReadTest, FailsWithThePrintersErrorWithoutPolling) {
    openLine();
    ScriptedPrinter printer(*port_);
    printer.commandDataLength = GetParam().commandDataLength;
    printer.commandText = "#103";
    // A poll answer lies ready, so a driver that polled after the refusal would get data and the
    // extra poll would show in kinds().
    printer.polls = {pollAnswer("AB")};
    const DeviceFailure failure = GetParam().read(*device_);
    EXPECT_EQ(failure.kind, DeviceFailure::Kind::PrinterError);
    EXPECT_EQ(failure.printerCode, 103);
    // Neither a poll nor a closing frame follows the refused block command.
    EXPECT_EQ(printer.kinds(), (std::vector<SentKind>{SentKind::Opening, SentKind::BlockCommand}));
    EXPECT_EQ(device_->lastError(), 103);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_TRUE(messages_.messages()[0].text.startsWith("(103) "));
    // The line is claimed once and let go once, also when the read is refused.
    EXPECT_EQ(port_->rtsChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RefusedReadTest,
    ::testing::Values(
        RefusedReadCase{"ZRange", [](CasioDriver& d) { return d.readZRange(1, 2).error(); }, 8},
        RefusedReadCase{"HeaderChanges",
                        [](CasioDriver& d) { return d.readHeaderChangeList().error(); }, 0},
        RefusedReadCase{"Faults", [](CasioDriver& d) { return d.readFaultList().error(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
